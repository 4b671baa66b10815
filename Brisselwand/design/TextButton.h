#pragma once

#include <QAbstractButton>

struct TextButtonStyle {
    bool destructive = false; // the label in red, in every state
    qreal height = 36;        // exact height of the button
};

// A plain text button without box for light actions ("Later", "Back", "Delete"). It brightens
// while the pointer is over it or it is pressed; a destructive one stays red.
class TextButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TextButton(const QString& text, TextButtonStyle style = {}, QWidget* parent = nullptr);

    // A short hint drawn after the label, 8 apart, in small monospaced type (a key combination
    // such as "Ctrl+,"); shown verbatim. Empty: the label alone.
    const QString& hint() const { return m_hint; }
    void setHint(const QString& hint);

    bool isHovering() const { return m_hovering; }
    QColor labelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    TextButtonStyle m_style;
    QString m_hint;
    bool m_hovering = false;
};
