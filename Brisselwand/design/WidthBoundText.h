#pragma once

#include <QWidget>

// Text whose height depends on the width it is given (a title that steps down in size, a
// paragraph that wraps). The height reaches layouts through sizeHint, asked again after every
// change of width: Qt's own height-for-width pass is not reliable through nested layouts.
class WidthBoundText : public QWidget {
    Q_OBJECT
public:
    // The height the text needs at width.
    int heightForWidth(int width) const override = 0;

    // The preferred width, with the height the current width needs.
    QSize sizeHint() const override;
    // No least width; the height the current width needs.
    QSize minimumSizeHint() const override;

protected:
    explicit WidthBoundText(QWidget* parent);

    virtual int preferredTextWidth() const = 0;

    void resizeEvent(QResizeEvent* event) override;
};
