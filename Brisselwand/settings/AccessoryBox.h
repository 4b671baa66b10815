#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;

// A row of controls that are replaced as a whole when the state they show changes. The old
// controls are hidden at once and deleted only later, since the change often comes from a click
// on one of them. Given more room than the controls ask for, it keeps them at its trailing edge,
// unless one of them expands to take the room.
class AccessoryBox : public QWidget {
    Q_OBJECT

public:
    explicit AccessoryBox(int spacing, QWidget* parent = nullptr);

    void setWidgets(const QList<QWidget*>& widgets);

private:
    QHBoxLayout* layout_;
};
