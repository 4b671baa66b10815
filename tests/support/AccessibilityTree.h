#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace testsupport {

// One object of an application's accessibility tree as assistive technology reads it.
struct AccessibleNode {
    QList<int> path; // child indexes from the application object
    QString role;    // AT-SPI role name: "push button", "label", "check box", ...
    QString name;
    QString description;
    QStringList states; // "showing", "enabled", "focused", "checked", ...
    QStringList actions;
    QRect extents; // on the screen
    std::optional<QString> text;
    std::optional<double> value; // of a value object, such as a progress bar

    bool has(const QString& state) const { return states.contains(state); }
};

// Another process's user interface read over AT-SPI (the accessibility bus that tools/test
// starts): what a screen reader finds, and pressing controls the way it would. The application
// must run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 (AppProcess sets it).
class AccessibilityTree {
public:
    explicit AccessibilityTree(qint64 pid) : pid_(pid) {}

    // Every object, depth first; empty when the application is not (yet) registered.
    QList<AccessibleNode> snapshot() const;

    // Objects showing on screen with the given role (empty: any) and name.
    QList<AccessibleNode> showing(const QString& role, const QString& name) const;

    // Waits until an object with that role and name shows; the first such object.
    std::optional<AccessibleNode>
    waitForShowing(const QString& role, const QString& name,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    // The `nth` object with that role and name performs its first action (a button's press).
    bool press(const QString& role, const QString& name, int nth = 0) const;

    // Replaces the contents of an editable text with that role and name.
    bool setText(const QString& role, const QString& name, const QString& text) const;

    // The tree as indented lines (role, name, states), for failure messages.
    static QString describe(const QList<AccessibleNode>& nodes);

private:
    qint64 pid_;
};

} // namespace testsupport
