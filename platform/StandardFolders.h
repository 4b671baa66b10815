#pragma once

#include <QString>

// Where the application keeps its files, after the XDG base directory conventions.
namespace platform {

// The per-user folder for application data ($XDG_DATA_HOME, by default ~/.local/share); the
// application keeps its own "Brisselwand" folder below it.
QString applicationSupportFolder();

// The per-user configuration folder ($XDG_CONFIG_HOME, by default ~/.config).
QString configurationFolder();

// The user's documents folder (XDG user dirs; by default ~/Documents).
QString documentsFolder();

} // namespace platform
