#pragma once

#include "dictation/PendingRestoration.h"
#include "platform/Clipboard.h"
#include "platform/SyntheticPaste.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>
#include <vector>

// Pastes texts into the focused window one after another, each through the clipboard, and gives
// the selections their previous contents back half a second after the last paste.
//
// X11 keeps no copy of a selection: the window that pastes asks our event loop for the text, so
// each step waits for the requests that the step before brought:
// - the paste keys go once that window has asked what the new clipboard holds and has its answer
//   (GTK drops a paste asked for while that question is open), or after a short settle when it
//   does not ask;
// - the next text replaces the clipboard, and the previous contents come back, only once that
//   window has fetched the text, or after a cap for a window that never pastes.
// Clipboard managers fetch every new clipboard at once: only the requests of the process whose
// window got the keys count. Owned by the clipboard, so the delayed work ends with it. Main thread
// only.
class PasteQueue : public QObject {
    Q_OBJECT

public:
    struct Paste {
        platform::Clipboard::Item item;
        // Made when the paste was asked for, with any key it bound.
        std::unique_ptr<platform::PasteChord> chord;
        // xterm and terminals like it paste the primary selection: it holds the text too.
        bool primaryToo = false;
        // The process whose window gets the keys; 0 when unknown, and every process counts.
        long target = 0;
    };

    // The clipboard's own, made on first use.
    static PasteQueue& shared();

    // Writes the text at once when nothing is being pasted, else after the pastes before it.
    void add(Paste paste);

private:
    enum class Stage { idle, settling, pasted };

    PasteQueue(platform::Clipboard& clipboard, platform::Clipboard& primary);
    void writeNext();
    void postKeys();
    void onServed(long process, bool forContents);
    void onTimeout();
    bool pastesHere() const;
    void restore();

    PendingRestoration clipboard_;
    PendingRestoration primary_;
    std::deque<Paste> waiting_;
    Stage stage_ = Stage::idle;
    // The paste being settled or fetched.
    long target_ = 0;
    std::unique_ptr<platform::PasteChord> settling_;
    bool fetched_ = false;
    QDeadlineTimer restoreDue_;
    QDeadlineTimer fetchCap_;
    QTimer timer_;
    // Posted paste keys, kept with any key they bound until the restoration: the windows they
    // went to have handled them by then.
    std::vector<std::unique_ptr<platform::PasteChord>> posted_;
};
