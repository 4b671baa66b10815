#pragma once

#include "dictation/TextInserter.h"
#include "platform/Clipboard.h"
#include "platform/SyntheticPaste.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

// A selection that holds pasted text until its previous contents come back: half a second after
// the last paste, unless somebody else wrote to it meanwhile, whose newer content then stays. One
// per selection, owned by it, so the delayed work ends with it. Main thread only.
class PendingRestoration : public QObject {
    Q_OBJECT

public:
    // The selection's own, made on first use.
    static PendingRestoration& of(platform::Clipboard& selection);

    // Writes the item to the selection. The contents it replaces are kept to come back, except
    // while our own text from an earlier paste still holds the selection: that paste's kept
    // contents, the user's, stay the ones that come back.
    void hold(const platform::Clipboard::Item& item);
    // Keeps the paste keys, with any key they bound, until the restoration is due: the window
    // they went to has handled them by then.
    void keep(std::unique_ptr<platform::PasteChord> chord);

private:
    explicit PendingRestoration(platform::Clipboard& selection);
    void restore();

    platform::Clipboard& selection_;
    QTimer due_;
    std::optional<TextInserter::Snapshot> previous_;
    // The selection's change count after our last write.
    quint64 written_ = 0;
    std::vector<std::unique_ptr<platform::PasteChord>> chords_;
};
