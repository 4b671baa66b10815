#pragma once

#include "design/ListRow.h"

// One setting in a settings section: a list row at least 52 high with the setting's title, an
// optional detail line and its control at the trailing edge. Controls that choose no font of
// their own get "Geist-Medium" 14.
class SettingsRow : public ListRow {
    Q_OBJECT

public:
    // Texts are already looked up.
    SettingsRow(const QString& title, std::optional<QString> detail,
                const QList<QWidget*>& accessory, QWidget* parent = nullptr);
};
