/*
 * Answers questions about memory and disk through POSIX sysconf and lstat and Qt's QStorageInfo.
 * The functions share no state, and a failed read or a negative figure becomes 0 or an empty
 * optional, never an error.
 */
#include "platform/SystemResources.h"

#include <QFile>
#include <QStorageInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::uint64_t physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 when it cannot tell; 0 then stands for unknown.
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    // Widened before multiplying: 4,194,304 pages of 4096 bytes make 16 GiB.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::optional<std::int64_t> availableBytes(const QString& path) {
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady() || storage.bytesAvailable() < 0) {
        return std::nullopt;
    }
    return storage.bytesAvailable();
}

std::optional<QString> volumeName(const QString& path) {
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady()) {
        return std::nullopt;
    }
    const QString name = storage.name();
    // An empty label also becomes nothing, so callers check only one case.
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

std::optional<std::int64_t> allocatedBytes(const QString& path) {
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    // POSIX counts st_blocks in 512-byte units whatever the file system's block size.
    return static_cast<std::int64_t>(info.st_blocks) * 512;
}

} // namespace platform
