/*
 * Compares the selection's change count with the count after our write. A new hold therefore keeps
 * the first saved contents, and restore leaves others' writes alone.
 */
#include "dictation/PendingRestoration.h"

void PendingRestoration::hold(const platform::Clipboard::Item& item) {
    if (!previous_ || selection_.changeCount() != written_) {
        previous_ = TextInserter::snapshot(selection_);
    }
    selection_.write({item});
    written_ = selection_.changeCount();
}

void PendingRestoration::restore() {
    if (previous_ && selection_.changeCount() == written_) {
        TextInserter::restore(*previous_, selection_);
    }
    previous_.reset();
}
