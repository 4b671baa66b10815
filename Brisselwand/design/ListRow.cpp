#include "design/ListRow.h"

#include "design/Geist.h"
#include "design/Hairline.h"
#include "design/Palette.h"
#include "design/StyledLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int itemSpacing = 16;
constexpr int verticalMargin = 12;
constexpr int numberColumnWidth = 32;
constexpr qreal numberFontSize = 11;
constexpr qreal numberLetterSpacing = 0.6;
constexpr qreal titleFontSize = 15;
constexpr qreal detailFontSize = 13;

} // namespace

ListRow::ListRow(std::optional<QString> number, const QString& title, std::optional<QString> detail,
                 qreal minHeight, const QList<QWidget*>& accessories, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Hairline(this));

    auto* content = new QWidget(this);
    content->setMinimumHeight(std::max(0, static_cast<int>(std::ceil(minHeight)) - 1));
    column->addWidget(content);

    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, verticalMargin, 0, verticalMargin);
    line->setSpacing(itemSpacing);

    if (number) {
        QLabel* numberLabel = new StyledLabel(
            *number, Geist::font(Geist::Face::monoRegular, numberFontSize, numberLetterSpacing),
            Palette::textSecondary(), content);
        numberLabel->setFixedWidth(numberColumnWidth);
        numberLabel->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        line->addWidget(numberLabel, 0, Qt::AlignVCenter);
    }

    // Title and detail are one block without spacing, centred in a row taller than they are:
    // the block keeps the height its lines need.
    m_texts = new QWidget(content);
    auto* texts = new QVBoxLayout(m_texts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    m_title = new StyledLabel(title, Geist::font(Geist::Face::medium, titleFontSize),
                              Palette::text(), m_texts);
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    if (detail) {
        m_detail = new StyledLabel(*detail, Geist::font(Geist::Face::regular, detailFontSize),
                                   Palette::textSecondary(), m_texts);
        m_detail->setWordWrap(true);
        texts->addWidget(m_detail);
    }
    // The texts take the width first; the accessories keep their natural size at the end. The
    // flexible gap between them never closes below its own spacing on both sides.
    line->addWidget(m_texts, 1, Qt::AlignVCenter);
    if (!accessories.isEmpty()) {
        line->addSpacing(itemSpacing);
    }
    for (QWidget* accessory : accessories) {
        line->addWidget(accessory, 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void ListRow::keepTextsOnOneLine() {
    m_title->setWordWrap(false);
    if (m_detail != nullptr) {
        m_detail->setWordWrap(false);
    }
    // No wider than the lines need: the texts no longer take the width first.
    m_texts->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}
