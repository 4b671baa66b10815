#pragma once

#include "dictation/TextInserter.h"
#include "platform/Clipboard.h"

#include <optional>

// A selection that holds pasted text until its previous contents come back, unless somebody else
// wrote to it meanwhile, whose newer content then stays. Main thread only.
class PendingRestoration {
public:
    explicit PendingRestoration(platform::Clipboard& selection) : selection_(selection) {}

    // Writes the item to the selection. The contents it replaces are kept to come back, except
    // while our own text from an earlier paste still holds the selection: that paste's kept
    // contents, the user's, stay the ones that come back.
    void hold(const platform::Clipboard::Item& item);
    // Gives the kept contents back unless somebody else wrote meanwhile; keeps nothing after.
    void restore();

private:
    platform::Clipboard& selection_;
    std::optional<TextInserter::Snapshot> previous_;
    // The selection's change count after our last write.
    quint64 written_ = 0;
};
