/*
 * Builds the transcribing row: an elapsed time on the left, a gap at least as wide as the notch,
 * and a one-line caption on the right. A one-pixel shimmer line is placed by hand, outside the
 * layout, near the bottom of the band. The caption shows the content's note when there is one, or
 * else a localized default. Later content updates both the start time and the caption.
 */
#include "overlay/TranscribingRow.h"

#include "design/Geist.h"
#include "design/Palette.h"
#include "overlay/ElapsedText.h"
#include "overlay/NotchGeometry.h"
#include "overlay/OneLineText.h"
#include "overlay/RowInsets.h"
#include "overlay/Shimmer.h"
#include "resources/StringTable.h"

#include <QHBoxLayout>
#include <cmath>

namespace {

constexpr int shimmerInset = 24;
constexpr int shimmerHeight = 1;
constexpr int shimmerBottomSpace = 5;
constexpr qreal captionSize = 12;

// value_or evaluates the localized fallback even when a note is present.
QString captionFor(const NotchContent::Transcribing& transcribing) {
    return transcribing.note.value_or(StringTable::localized("transcribing"));
}

} // namespace

TranscribingRow::TranscribingRow(const NotchContent::Transcribing& transcribing,
                                 const NotchGeometry& geometry, OverlayClock& clock,
                                 QWidget* parent)
    : NotchRow(parent)
    , m_elapsed(new ElapsedText(transcribing.start, true, this, clock))
    , m_caption(new OneLineText(captionFor(transcribing),
                                Geist::font(Geist::Face::monoRegular, captionSize),
                                Palette::textSecondary(), this))
    , m_shimmer(new Shimmer(this, clock))
    , m_bandHeight(geometry.bandHeight) {
    // The whole row ignores the mouse, so clicks reach whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int inset = bandRowInset(geometry);
    auto* captionRow = new QHBoxLayout(this);
    captionRow->setContentsMargins(inset, 0, inset, 0);
    captionRow->setSpacing(bandRowSpacing);
    captionRow->addWidget(m_elapsed, 0, Qt::AlignVCenter);
    captionRow->addSpacerItem(new QSpacerItem(static_cast<int>(std::ceil(geometry.notchWidth)), 0,
                                              QSizePolicy::Expanding, QSizePolicy::Minimum));
    captionRow->addWidget(m_caption, 0, Qt::AlignVCenter);
}

void TranscribingRow::apply(const NotchContent& content) {
    if (const auto* transcribing = content.as<NotchContent::Transcribing>()) {
        m_elapsed->setStart(transcribing->start);
        m_caption->setText(captionFor(*transcribing));
    }
}

void TranscribingRow::resizeEvent(QResizeEvent* event) {
    NotchRow::resizeEvent(event);
    // The caption row fills the row, which is exactly as high as the band.
    const int band = static_cast<int>(std::round(m_bandHeight));
    // The shimmer sits 24 px in from each side, and its one-pixel line ends 5 px above the rounded
    // band height; for example, a 32 px band puts it at y = 26.
    m_shimmer->setGeometry(shimmerInset, band - shimmerBottomSpace - shimmerHeight,
                           width() - 2 * shimmerInset, shimmerHeight);
}
