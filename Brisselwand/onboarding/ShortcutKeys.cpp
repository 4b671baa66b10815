/*
 * Turns the shortcut's keys into localised labels, one per key, and joins them with plus signs for
 * running text.
 */
#include "onboarding/ShortcutKeys.h"

#include "dictation/HotkeyManager.h"
#include "resources/StringTable.h"

QStringList shortcutKeycapLabels() {
    QStringList labels;
    for (const QString& key : shortcutKeycaps()) {
        labels.append(StringTable::localized(key.toUtf8().constData()));
    }
    return labels;
}

QString shortcutKeysText() {
    return shortcutKeycapLabels().join(u'+');
}
