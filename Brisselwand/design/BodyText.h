#pragma once

#include "design/WidthBoundText.h"

#include <QString>

// A paragraph of secondary text with generous line spacing, wrapped to the width it is given
// and as tall as its lines need.
class BodyText : public WidthBoundText {
    Q_OBJECT
public:
    BodyText(const QString& text, qreal size, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);

    // How the lines sit in the width: leading (the default) or centred.
    void setAlignment(Qt::Alignment alignment);

    // Extra space between lines, on top of the font's own line height.
    qreal lineGap() const;

    int heightForWidth(int width) const override;

protected:
    int preferredTextWidth() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out at width, hands the finished layout to draw and returns its height.
    template <typename Draw> qreal layOut(qreal width, Draw&& draw) const;

    QString m_text;
    qreal m_size;
    Qt::Alignment m_alignment = Qt::AlignLeading;
};
