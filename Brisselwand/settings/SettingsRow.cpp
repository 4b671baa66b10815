#include "settings/SettingsRow.h"

#include "design/Geist.h"

namespace {

constexpr qreal minHeight = 52;
constexpr qreal defaultFontSize = 14;

} // namespace

SettingsRow::SettingsRow(const QString& title, std::optional<QString> detail,
                         const QList<QWidget*>& accessory, QWidget* parent)
    : ListRow(std::nullopt, title, std::move(detail), minHeight, accessory, parent) {
    // The list row's own texts keep their fonts; the accessory inherits this one.
    setFont(Geist::font(Geist::Face::medium, defaultFontSize));
}
