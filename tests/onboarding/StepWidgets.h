#pragma once

// Finding what an onboarding page shows, the way a user reads it: buttons and texts by what they
// say.
#include "design/Palette.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QWidget>
#include <algorithm>

namespace onboardingtest {

// The visible widgets of type T under root whose text is `text`.
template <class T> QList<T*> withText(const QWidget& root, const QString& text) {
    QList<T*> found;
    for (T* widget : root.findChildren<T*>()) {
        if (widget->text() == text && widget->isVisibleTo(&root)) {
            found.append(widget);
        }
    }
    return found;
}

inline QAbstractButton* button(const QWidget& root, const QString& text) {
    const QList<QAbstractButton*> found = withText<QAbstractButton>(root, text);
    return found.isEmpty() ? nullptr : found.first();
}

inline bool shows(const QWidget& root, const QString& text) {
    return !withText<QLabel>(root, text).isEmpty();
}

// The texts of every visible label under root, in a stable order, for failure messages.
inline QStringList texts(const QWidget& root) {
    QStringList all;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&root)) {
            all.append(label->text());
        }
    }
    return all;
}

// The labels of the visible buttons under root, left to right as laid out.
inline QStringList buttons(const QWidget& root) {
    QStringList all;
    for (const QAbstractButton* b : root.findChildren<QAbstractButton*>()) {
        if (b->isVisibleTo(&root) && !b->text().isEmpty()) {
            all.append(b->text());
        }
    }
    return all;
}

// What screen readers hear of the visible widgets under root: every accessible name.
inline QStringList spokenTexts(const QWidget& root) {
    QStringList all;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root)) {
            continue;
        }
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget)) {
            const QString name = accessible->text(QAccessible::Name);
            if (!name.isEmpty()) {
                all.append(name);
            }
        }
    }
    return all;
}

// Whether a screen reader hears text somewhere under root (titles read both lines as one).
inline bool says(const QWidget& root, const QString& text) {
    const QStringList all = spokenTexts(root);
    return std::any_of(all.begin(), all.end(),
                       [&](const QString& name) { return name.contains(text); });
}

// Renders a page on the window's dark background into <build>/screenshots/<name>.png, for review.
inline void keepScreenshot(QWidget& page, const QString& name) {
    const QString folder = QStringLiteral(BRISSELWAND_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    QPixmap shot(page.size());
    shot.fill(Palette::background());
    page.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    shot.save(folder + u'/' + name + QStringLiteral(".png"));
}

} // namespace onboardingtest
