#pragma once

#include <QString>
#include <QtGlobal>
#include <variant>

namespace platform {

// Starts `program` as a process of its own that outlives this one, with this process's
// environment less its launch tokens (they were meant for this process's window). The started
// process's id, or the reason it could not start.
std::variant<qint64, QString> startDetached(const QString& program);

// Whether the process with this id still runs (a process that ended and waits to be reaped
// does not).
bool isProcessRunning(qint64 pid);

} // namespace platform
