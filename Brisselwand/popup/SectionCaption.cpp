/*
 * Builds a caption row with the title at the leading edge and the trailing text pushed to the far
 * edge by a stretch. Only the trailing label is kept as a member, so only it can change later.
 */
#include "popup/SectionCaption.h"

#include "design/Geist.h"
#include "design/Palette.h"
#include "design/StyledLabel.h"

#include <QHBoxLayout>
#include <QLocale>

namespace {

StyledLabel* captionText(const QString& text) {
    return new StyledLabel(QLocale().toUpper(text), Geist::font(Geist::Face::monoRegular, 11, 0.9),
                           Palette::textSecondary());
}

} // namespace

SectionCaption::SectionCaption(const QString& title, const QString& trailing, QWidget* parent)
    : QWidget(parent)
    , trailing_(captionText(trailing)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(captionText(title));
    row->addStretch();
    row->addWidget(trailing_);
}

void SectionCaption::setTrailing(const QString& trailing) {
    // The text is upper-cased the same way as at construction, so an updated text matches the
    // first one.
    trailing_->setText(QLocale().toUpper(trailing));
}
