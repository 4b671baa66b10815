#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Figures about the machine and its disks.
namespace platform {

// The installed physical memory in bytes.
std::uint64_t physicalMemoryBytes();

// The space available to this user on the volume holding `path`, in bytes; nothing when the
// volume gives no figure.
std::optional<std::int64_t> availableBytes(const QString& path);

// The label of the volume holding `path`; nothing when the volume has none or cannot be read.
// A mount point is no name: callers fall back to words of their own.
std::optional<QString> volumeName(const QString& path);

// The space the file at `path` occupies on disk (its allocated blocks, not its length), without
// following a symbolic link; nothing when it cannot be read.
std::optional<std::int64_t> allocatedBytes(const QString& path);

} // namespace platform
