#include "dictation/PasteQueue.h"

#include <QCoreApplication>

namespace {

using std::chrono::milliseconds;

// Enough for a window on a busy machine to ask what a new clipboard holds, short beside a
// dictation's transcription.
constexpr milliseconds settleLimit(150);
constexpr milliseconds restoreDelay(500);
// A window slower than this to fetch the text is taken to never paste.
constexpr milliseconds fetchLimit(3000);

} // namespace

PasteQueue& PasteQueue::shared() {
    platform::Clipboard& clipboard = platform::Clipboard::shared();
    if (auto* const existing =
            clipboard.findChild<PasteQueue*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    return *new PasteQueue(clipboard, platform::Clipboard::primarySelection());
}

PasteQueue::PasteQueue(platform::Clipboard& clipboard, platform::Clipboard& primary)
    : QObject(&clipboard)
    , clipboard_(clipboard)
    , primary_(primary) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PasteQueue::onTimeout);
    connect(&clipboard, &platform::Clipboard::served, this, &PasteQueue::onServed);
    connect(&primary, &platform::Clipboard::served, this, &PasteQueue::onServed);
}

void PasteQueue::add(Paste paste) {
    waiting_.push_back(std::move(paste));
    if (stage_ == Stage::idle || (stage_ == Stage::pasted && fetched_)) {
        writeNext();
    }
}

void PasteQueue::writeNext() {
    Paste paste = std::move(waiting_.front());
    waiting_.pop_front();
    clipboard_.hold(paste.item);
    if (paste.primaryToo) {
        primary_.hold(paste.item);
    }
    target_ = paste.target;
    settling_ = std::move(paste.chord);
    stage_ = Stage::settling;
    timer_.start(settleLimit);
}

void PasteQueue::postKeys() {
    settling_->post();
    posted_.push_back(std::move(settling_));
    stage_ = Stage::pasted;
    fetched_ = false;
    restoreDue_.setRemainingTime(restoreDelay);
    fetchCap_.setRemainingTime(fetchLimit);
    timer_.start(restoreDelay);
}

void PasteQueue::onServed(long process, bool forContents) {
    if (target_ != 0 && process != target_) {
        return;
    }
    if (stage_ == Stage::settling) {
        postKeys();
    } else if (stage_ == Stage::pasted && forContents && !fetched_) {
        fetched_ = true;
        if (!waiting_.empty()) {
            writeNext();
        } else if (restoreDue_.hasExpired()) {
            restore();
        }
    }
}

void PasteQueue::onTimeout() {
    if (stage_ == Stage::settling) {
        postKeys();
    } else if (!fetched_ && !fetchCap_.hasExpired() && !pastesHere()) {
        timer_.start(std::chrono::ceil<milliseconds>(fetchCap_.remainingTimeAsDuration()));
    } else if (!waiting_.empty()) {
        writeNext();
    } else {
        restore();
    }
}

// A window of this application reads the clipboard from within, with no request to be seen: it
// has pasted once our event loop handled the keys, well before the restoration is due.
bool PasteQueue::pastesHere() const {
    return target_ == QCoreApplication::applicationPid();
}

void PasteQueue::restore() {
    clipboard_.restore();
    primary_.restore();
    posted_.clear();
    stage_ = Stage::idle;
}
