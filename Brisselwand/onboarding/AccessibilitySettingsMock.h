#pragma once

#include "core/PermissionsManager.h"

#include <QWidget>

// A picture of the application's row in the desktop's accessibility list: the app's glyph and
// name, an "old copy" tag while the trust is stale, and its switch, drawn on unless trust is
// missing. Decoration only: it takes no input and screen readers skip it.
class AccessibilitySettingsMock : public QWidget {
    Q_OBJECT

public:
    explicit AccessibilitySettingsMock(AccessibilityState state, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AccessibilityState m_state;
    QWidget* m_glyph;
};
