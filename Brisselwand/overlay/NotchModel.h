#pragma once

#include "overlay/NotchContent.h"
#include "overlay/NotchGeometry.h"

#include <QObject>
#include <QSizeF>

// The overlay's observable state. Setters notify only on a real change; bumpShakeTick always does.
class NotchModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(NotchContent content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(NotchGeometry geometry READ geometry WRITE setGeometry NOTIFY geometryChanged)
    Q_PROPERTY(float level READ level WRITE setLevel NOTIFY levelChanged)
    Q_PROPERTY(qint64 shakeTick READ shakeTick NOTIFY shakeTickChanged)
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY hoveringChanged)

public:
    explicit NotchModel(QObject* parent = nullptr);

    const NotchContent& content() const { return m_content; }
    void setContent(const NotchContent& content);

    const NotchGeometry& geometry() const { return m_geometry; }
    void setGeometry(const NotchGeometry& geometry);

    // The input level, 0 (silence) to 1 (loud).
    float level() const { return m_level; }
    void setLevel(float level);

    qint64 shakeTick() const { return m_shakeTick; }
    void bumpShakeTick();

    // True while the pointer is over the overlay.
    bool hovering() const { return m_hovering; }
    void setHovering(bool hovering);

    // The size of the overlay's body for the current content and geometry, shoulders excluded.
    QSizeF panelSize() const;
    static QSizeF panelSize(const NotchContent& content, const NotchGeometry& geometry);

signals:
    void contentChanged();
    void geometryChanged();
    void levelChanged();
    void shakeTickChanged();
    void hoveringChanged();

private:
    NotchContent m_content;
    NotchGeometry m_geometry;
    float m_level = 0;
    qint64 m_shakeTick = 0;
    bool m_hovering = false;
};
