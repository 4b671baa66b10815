/*
 * Replaces Qt's accessible interface for the application object with one whose children are
 * recomputed from the top-level windows on every call. The factory is installed once and matches
 * only QCoreApplication::instance(). childCount, indexOfChild and child all read from windows(),
 * so their indexes agree with one another as long as the window list does not change between
 * calls.
 */
#include "design/AccessiblePopups.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <mutex>

namespace {

// The application as accessibility clients see it: its windows as Qt lists them, and the popup
// windows that are open as well.
class ApplicationAccessible final : public QAccessibleApplication {
public:
    int childCount() const override { return static_cast<int>(windows().size()); }

    int indexOfChild(const QAccessibleInterface* child) const override {
        // indexOf yields -1 for an object that is not listed, which is the same answer a null
        // child gets.
        return child ? static_cast<int>(windows().indexOf(child->object())) : -1;
    }

    QAccessibleInterface* child(int index) const override {
        const QObjectList list = windows();
        return index >= 0 && index < list.size()
                   ? QAccessible::queryAccessibleInterface(list[index])
                   : nullptr;
    }

private:
    // Desktop windows are always skipped, and popups are skipped only while hidden, so a visible
    // popup is listed alongside ordinary windows. A window whose accessible root has no object is
    // left out.
    static QObjectList windows() {
        QObjectList list;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            const Qt::WindowType type = window->type();
            if (type == Qt::Desktop || (type == Qt::Popup && !window->isVisible())) {
                continue;
            }
            if (QAccessibleInterface* root = window->accessibleRoot(); root && root->object()) {
                list.append(root->object());
            }
        }
        return list;
    }
};

QAccessibleInterface* applicationFactory(const QString&, QObject* object) {
    return object && object == QCoreApplication::instance() ? new ApplicationAccessible : nullptr;
}

} // namespace

void exposePopupsToAccessibility() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(applicationFactory); });
}
