#pragma once

#include "design/WidthBoundText.h"

#include <QString>
#include <array>

// The large, light two-line title of a page, the second line dimmer. Rather than wrap or cut, it
// steps down through four sizes (1, 0.85, 0.72 and 0.6 of its size) to the first whose lines fit
// the width it is given, and keeps the smallest when none does. Without a second line it is one
// line high.
class DisplayTitle : public WidthBoundText {
    Q_OBJECT
public:
    static constexpr std::array candidateScales{1.0, 0.85, 0.72, 0.6};

    DisplayTitle(const QString& line1, const QString& line2, qreal size,
                 Qt::Alignment alignment = Qt::AlignLeading, QWidget* parent = nullptr);

    // The font size shown at a given width.
    qreal fontSizeForWidth(qreal width) const;
    // The width both lines need at a font size.
    qreal naturalWidth(qreal fontSize) const;

    int heightForWidth(int width) const override;
    // As wide as the smallest size needs: a layout short of room never cuts the title.
    QSize minimumSizeHint() const override;

protected:
    int preferredTextWidth() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    static QFont lineFont(qreal fontSize);
    int heightAt(qreal fontSize) const;

    QString m_line1;
    QString m_line2;
    qreal m_size;
    Qt::Alignment m_alignment;
};
