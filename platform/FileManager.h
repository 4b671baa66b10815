#pragma once

#include <QString>

namespace platform {

// Shows the file or folder at `path` selected in the user's file manager
// (org.freedesktop.FileManager1 on the session bus). When no file manager answers there, opens
// the folder that holds it instead. Returns at once; the outcome is not reported.
void revealInFileManager(const QString& path);

} // namespace platform
