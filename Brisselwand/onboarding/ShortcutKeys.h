#pragma once

#include <QString>
#include <QStringList>

// The toggle shortcut's keycap labels as this desktop names the keys ("Ctrl", "Shift", "Space"),
// read from the shortcut facility now; empty when no shortcut is set.
QStringList shortcutKeycapLabels();

// The same keys as one text for a sentence ("Ctrl+Shift+Space"). The labels are words here, not
// single symbols, so they are joined with a plus.
QString shortcutKeysText();
