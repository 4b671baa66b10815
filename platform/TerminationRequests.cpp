#include "platform/TerminationRequests.h"

#include <QtGlobal>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The pipe's write end, for the handler: a handler may only make async-signal-safe calls and
// touch lock-free atomics, so this is all it knows.
std::atomic<int> handlerPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int number) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(number);
    // The pipe never blocks the handler: when it is full, enough requests are waiting already.
    [[maybe_unused]] const ssize_t written = ::write(handlerPipe.load(), &byte, 1);
    errno = savedErrno;
}

bool isIgnored(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

} // namespace

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent) {
    Q_ASSERT(handlerPipe.load() == -1);
    if (::pipe2(pipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        // The signals keep their default action: the process still ends, as it did before.
        qWarning("Cannot watch for signals to end: %s", std::strerror(errno));
        return;
    }
    handlerPipe.store(pipe_[1]);
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationRequests::readRequests);

    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        sigaction(handledSignals.at(i), nullptr, &previous_.at(i));
        if (!isIgnored(previous_.at(i))) {
            sigaction(handledSignals.at(i), &action, nullptr);
        }
    }
}

TerminationRequests::~TerminationRequests() {
    if (notifier_ == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        sigaction(handledSignals.at(i), &previous_.at(i), nullptr);
    }
    handlerPipe.store(-1);
    notifier_.reset();
    for (const int end : pipe_) {
        ::close(end);
    }
}

void TerminationRequests::readRequests() {
    std::array<unsigned char, 16> numbers{};
    ssize_t count = 0;
    while ((count = ::read(pipe_[0], numbers.data(), numbers.size())) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            emit requested(numbers.at(static_cast<std::size_t>(i)));
        }
    }
}

} // namespace platform
