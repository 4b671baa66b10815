/*
 * Builds a settings section as one column with no margins or spacing: the upper-cased title label
 * in the secondary text colour, a fixed gap, then a RowList made from the given rows.
 */
#include "settings/SettingsSection.h"

#include "design/Geist.h"
#include "design/Palette.h"
#include "design/RowList.h"
#include "design/StyledLabel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr qreal titleSize = 11;
constexpr qreal titleKerning = 0.9;
constexpr int titleBottomPadding = 8;

} // namespace

SettingsSection::SettingsSection(const QString& title, const QList<QWidget*>& rows, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(new StyledLabel(
        title.toUpper(), Geist::font(Geist::Face::monoRegular, titleSize, titleKerning),
        Palette::textSecondary(), this));
    // Because the column's own spacing is zero, this 8-pixel gap is the only space between the
    // title and the first row.
    column->addSpacing(titleBottomPadding);

    column->addWidget(new RowList(rows, this));
}
