#include "dictation/PendingRestoration.h"

namespace {

constexpr int restoreDelayMs = 500;

} // namespace

PendingRestoration& PendingRestoration::of(platform::Clipboard& selection) {
    if (auto* const existing =
            selection.findChild<PendingRestoration*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    return *new PendingRestoration(selection);
}

PendingRestoration::PendingRestoration(platform::Clipboard& selection)
    : QObject(&selection)
    , selection_(selection) {
    due_.setSingleShot(true);
    due_.setInterval(restoreDelayMs);
    connect(&due_, &QTimer::timeout, this, &PendingRestoration::restore);
}

void PendingRestoration::hold(const platform::Clipboard::Item& item) {
    if (!previous_ || selection_.changeCount() != written_) {
        previous_ = TextInserter::snapshot(selection_);
    }
    selection_.write({item});
    written_ = selection_.changeCount();
    due_.start();
}

void PendingRestoration::keep(std::unique_ptr<platform::PasteChord> chord) {
    chords_.push_back(std::move(chord));
}

void PendingRestoration::restore() {
    if (previous_ && selection_.changeCount() == written_) {
        TextInserter::restore(*previous_, selection_);
    }
    previous_.reset();
    chords_.clear();
}
