#pragma once

#include "overlay/OverlayClock.h"

#include <QDateTime>
#include <QWidget>
#include <memory>

// Minutes and seconds since a start time ("0:00", "1:05", "62:05"). A running one advances on
// every whole second after the start; a frozen one shows the time from the start to the moment
// it came on screen and keeps that value.
class ElapsedText : public QWidget {
    Q_OBJECT

public:
    ElapsedText(QDateTime start, bool frozen, QWidget* parent = nullptr,
                OverlayClock& clock = OverlayClock::system());
    ~ElapsedText() override;

    void setStart(const QDateTime& start);
    // The text as drawn now.
    QString text() const;
    // The text for the whole seconds from start to reference; a negative span shows 0:00.
    static QString format(const QDateTime& start, const QDateTime& reference);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleTick();
    void tick();

    QDateTime m_start;
    bool m_frozen;
    OverlayClock& m_clock;
    QDateTime m_frozenAt;
    QString m_shownText;
    std::unique_ptr<ScheduledWork> m_nextTick;
};
