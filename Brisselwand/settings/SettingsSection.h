#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// A titled group of settings: the title in small upper-case monospaced letters, the rows, and a
// hairline that closes the last row.
class SettingsSection : public QWidget {
    Q_OBJECT

public:
    // `title` is already looked up; it is shown upper-cased.
    SettingsSection(const QString& title, const QList<QWidget*>& rows, QWidget* parent = nullptr);
};
