#include "design/ClampedText.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <QTextLayout>
#include <cmath>

namespace {

// The start of the text that `maxLines` lines of `lineWidth` pixels can show: each character
// that shows is at least a pixel wide and each line ends in at most one break. Laying out no more
// than that keeps a huge text as cheap as a short one.
QString visiblePart(const QString& text, int maxLines, qreal lineWidth) {
    if (maxLines == ClampedText::unlimited) {
        return text;
    }
    qsizetype length = maxLines * (static_cast<qsizetype>(std::ceil(lineWidth)) + 1);
    if (length >= text.size()) {
        return text;
    }
    if (text.at(length - 1).isHighSurrogate()) {
        --length;
    }
    return text.left(length);
}

} // namespace

ClampedText::ClampedText(const QString& text, const QFont& font, const QColor& color, int maxLines,
                         QWidget* parent)
    : StyledLabel(QString(), font, color, parent)
    , m_text(text)
    , m_maxLines(maxLines) {
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAccessibleName(text);
    relayOut();
}

void ClampedText::setFullText(const QString& text) {
    if (m_text != text) {
        m_text = text;
        setAccessibleName(text);
        relayOut();
    }
}

QStringList ClampedText::linesForWidth(int width) const {
    const qreal lineWidth = std::max(width, 1);
    // A line break in the text starts a new line.
    QString text = visiblePart(m_text, m_maxLines, lineWidth);
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        if (m_maxLines != unlimited && lines.size() == m_maxLines - 1) {
            // The last line allowed takes the rest of the text, cut to fit.
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, lineWidth));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int ClampedText::heightForWidth(int width) const {
    const auto count = std::max<qsizetype>(linesForWidth(width).size(), 1);
    return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * count));
}

QSize ClampedText::sizeHint() const {
    return {0, heightForWidth(width())};
}

QSize ClampedText::minimumSizeHint() const {
    return sizeHint();
}

void ClampedText::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (event->oldSize().width() != event->size().width()) {
        relayOut();
    }
}

void ClampedText::relayOut() {
    setText(linesForWidth(width()).join(u'\n'));
    updateGeometry();
}
