#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Writing and setting aside the small files the application keeps (preferences, history).
namespace platform {

// Writes the bytes to a temporary file beside `path` and renames it over `path`, so a crash or a
// full disk leaves either the old file or the new one, never half of one. Creates missing parent
// folders. Returns nothing on success, else what went wrong (the old file is then untouched).
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& contents);

// Renames a file that could not be read or decoded to a unique sibling name with the suffix
// ".damaged-<UTC time>", so that writing a fresh file does not destroy what the user had.
// Returns the new path, or an empty string when nothing was moved.
QString moveAside(const QString& path);

} // namespace platform
