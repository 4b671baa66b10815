#pragma once

#include <QString>

namespace platform {

// Plays a named system sound from the desktop's sound theme, without waiting for it: "Tink" is
// the theme's "message", "Pop" its "complete". A sound the theme lacks plays nothing.
void playSystemSound(const QString& name);

} // namespace platform
