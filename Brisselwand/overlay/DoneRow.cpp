/*
 * A notch row showing a green checkmark and the delivered text. It sits below a blank spacer as
 * tall as the geometry's band height, rounded to whole pixels, and mouse events pass through it.
 * apply replaces only the text, and only when the new content is a Done.
 */
#include "overlay/DoneRow.h"

#include "design/Geist.h"
#include "design/Palette.h"
#include "overlay/NotchGeometry.h"
#include "overlay/OneLineText.h"
#include "overlay/SymbolView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {
constexpr int sideInset = 24;
constexpr int spacing = 12;
constexpr qreal symbolSize = 13;
constexpr qreal textSize = 13;
} // namespace

DoneRow::DoneRow(const NotchContent::Done& done, const NotchGeometry& geometry, QWidget* parent)
    : NotchRow(parent)
    , m_text(new OneLineText(done.text, Geist::font(Geist::Face::regular, textSize),
                             Palette::text(), this)) {
    // Clicks pass through the row to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The band stays black and empty around the camera notch.
    column->addSpacing(static_cast<int>(std::round(geometry.bandHeight)));

    auto* line = new QHBoxLayout;
    line->setContentsMargins(sideInset, 0, sideInset, 0);
    line->setSpacing(spacing);
    line->addWidget(new SymbolView(QStringLiteral("checkmark"), symbolSize, Palette::green(),
                                   symbolSize, Geist::Face::semiBold, this),
                    0, Qt::AlignVCenter);
    line->addWidget(m_text, 0, Qt::AlignVCenter);
    // The trailing stretch keeps the checkmark and the text at the left inset instead of spreading
    // them across the row.
    line->addStretch(1);
    column->addLayout(line, 1);
}

void DoneRow::apply(const NotchContent& content) {
    // Content of any other kind leaves the row as it is.
    if (const auto* done = content.as<NotchContent::Done>()) {
        m_text->setText(done->text);
    }
}
