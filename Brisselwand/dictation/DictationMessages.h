#pragma once

#include "core/ModelDefinition.h"
#include "overlay/NotchMessage.h"

// The overlay messages of a dictation, numbered in the order the user can meet them. Each
// carries its own duration, which is also its auto-hide delay.
namespace DictationMessages {

NotchMessage microphoneOff();                       // 1: access denied
NotchMessage microphoneBusy();                      // 2: the recorder did not start
NotchMessage stillDownloading(double fraction);     // 3: the selected model downloads
NotchMessage gettingReady();                        // 4: the selected model is being prepared
NotchMessage downloadFirst(const ModelDefinition&); // 5: the selected model is missing
NotchMessage couldntTranscribe();                   // 6: kept for a retry
NotchMessage didntCatchThat();                      // 7: nothing heard
NotchMessage microphoneDisconnected();              // 8: typed what came before the loss
NotchMessage copiedOnly();                          // 9: not allowed to type
NotchMessage passwordFieldSkipped();                // 10: secure input

} // namespace DictationMessages
