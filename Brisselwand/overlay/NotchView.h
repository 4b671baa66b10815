#pragma once

#include "overlay/NotchMessage.h"
#include "overlay/NotchModel.h"

#include <QDateTime>
#include <QPainterPath>
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QWidget>
#include <functional>

class NotchRow;
class OverlayClock;

// The overlay's root view: the black body hanging from the top edge of the screen with the row
// for the current content, drawn from a NotchModel. It turns the pointer into the model's hover
// state, a click on the recording row and the press of a message's button.
//
// Content changes move with a damped spring (response 0.35 s, damping 0.8): the body grows or
// shrinks to its new size, its bottom radius morphs, the old row fades out and the new one in.
// Hiding is immediate. A shake swings the view sideways over 0.35 s.
class NotchView : public QWidget {
    Q_OBJECT

public:
    NotchView(NotchModel& model, OverlayClock& clock, std::function<void()> onTapRecording,
              std::function<void(NotchAction)> onAction, QWidget* parent = nullptr);
    ~NotchView() override;

    // The bottom corner radius of the outline for a content on a screen.
    static double cornerRadius(const NotchContent& content, const NotchGeometry& geometry);

    // The outline as drawn at the clock's present moment, in the view's coordinates.
    QPainterPath outline() const;
    // The outline's frame size (body and shoulders) and bottom radius at the present moment.
    QSizeF displayedFrameSize() const;
    double displayedRadius() const;
    // The row of the current content; none while hidden.
    NotchRow* row() const { return m_row; }

    // Brings every running transition to the clock's present moment (a frame timer calls it
    // while anything moves).
    void refresh();

signals:
    // The drawn outline changed size or place.
    void outlineChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Shape {
        QSizeF frame;
        double radius = 0;
    };

    void contentChanged();
    void geometryChanged();
    void shakeTickChanged();
    void replaceRow(const NotchContent& content);
    static void discard(QWidget* row);
    void dropRows();
    NotchRow* makeRow(const NotchContent& content);
    Shape targetShape() const;
    double secondsSince(const QDateTime& moment) const;
    double springProgress() const;
    double shakeValue() const;
    void placeRows();
    void startFrameTimer();

    NotchModel& m_model;
    OverlayClock& m_clock;
    std::function<void()> m_onTapRecording;
    std::function<void(NotchAction)> m_onAction;

    Shape m_from;
    Shape m_to;
    QDateTime m_transitionStart;
    QDateTime m_fadeStart;
    double m_shakeFrom = 0;
    double m_shakeTo = 0;
    QDateTime m_shakeStart;

    NotchRow* m_row = nullptr;
    std::size_t m_rowCase = 0;
    QPointer<NotchRow> m_outgoingRow;
    QTimer m_frameTimer;
};
