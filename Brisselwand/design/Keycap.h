#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// One keyboard key drawn as an outlined box with its symbol inside ("⌘", "Space"); no fill of its
// own, the surface behind shows through. The label is shown verbatim.
class Keycap : public QWidget {
    Q_OBJECT
public:
    // How a key cap is drawn; the primary button draws its keycap hint with its own look.
    struct Look {
        QFont font;
        QColor text;
        qreal cornerRadius;
        QColor outline;
    };

    explicit Keycap(const QString& label, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Draws label centred in box under a 1-pixel rounded outline inside box.
    static void paint(QPainter& painter, const QRectF& box, const QString& label, const Look& look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static Look look();

    QString m_label;
};
