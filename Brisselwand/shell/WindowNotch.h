#pragma once

#include <QWidget>

// The small black notch that hangs from the top edge of the main window on the install and
// onboarding pages: 360 × 44, the overlay's outline with a soft shadow below, and a row of items
// 24 apart, centred in its middle 288 points. Everything inside is drawn in the notch's monospaced
// face and light text colour unless it sets its own. Screen readers meet it as one text that reads
// its contents in order.
class WindowNotch : public QWidget {
    Q_OBJECT

public:
    static constexpr int shapeWidth = 360;
    static constexpr int shapeHeight = 44;
    static constexpr int contentWidth = 288;
    static constexpr int contentSpacing = 24;

    // Takes ownership of the items; an empty list makes an empty notch.
    explicit WindowNotch(const QList<QWidget*>& items, QWidget* parent = nullptr);

    // A flexible gap for the item row that takes what the other items leave (at least nothing).
    static QWidget* spacer();

    // The texts of the content's visible parts in order, as screen readers hear them.
    QString spokenText() const;

    QSize sizeHint() const override { return {shapeWidth, shapeHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
