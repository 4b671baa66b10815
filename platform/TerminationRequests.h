#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <array>
#include <memory>
#include <signal.h>

namespace platform {

// The requests to end that reach a process as signals: SIGTERM from the session's logout or
// shutdown and from `kill`, SIGINT from Ctrl+C in the terminal that started it, SIGHUP when that
// terminal goes away. Their default action ends the process on the spot, so nothing still queued
// (a file being written on another thread) lands. While this object lives they are reported from
// the event loop instead, and the application can end in order. A signal ignored when the object
// is made (as under nohup) stays ignored. One object at a time.
class TerminationRequests : public QObject {
    Q_OBJECT

public:
    explicit TerminationRequests(QObject* parent = nullptr);
    // Gives each signal back the handling it had before.
    ~TerminationRequests() override;

signals:
    // One of the signals arrived: `signal` is its number.
    void requested(int signal);

private:
    static constexpr std::array<int, 3> handledSignals{SIGTERM, SIGINT, SIGHUP};

    void readRequests();

    // The pipe from the signal handler to the event loop: read end, write end.
    std::array<int, 2> pipe_{-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    std::array<struct sigaction, handledSignals.size()> previous_{};
};

} // namespace platform
