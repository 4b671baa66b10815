#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

// A text kept to one line: when the space it is given is too narrow, it is cut at its end with an
// ellipsis. It asks for its full width and can shrink to nothing.
class OneLineText : public QWidget {
    Q_OBJECT

public:
    OneLineText(const QString& text, const QFont& font, const QColor& color,
                QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // The text as drawn in the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
};
