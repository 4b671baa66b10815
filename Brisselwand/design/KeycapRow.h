#pragma once

#include <QStringList>
#include <QWidget>

// A key combination: one Keycap per label, in order, 4 apart. An empty list draws nothing and
// takes no space.
class KeycapRow : public QWidget {
    Q_OBJECT
public:
    explicit KeycapRow(const QStringList& keys, QWidget* parent = nullptr);

    const QStringList& keys() const { return m_keys; }

private:
    QStringList m_keys;
};
