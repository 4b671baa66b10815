/*
 * Builds the footer: a hairline, then Settings on the left and Quit on the right. Both are text
 * buttons with a shown hint and a keyboard shortcut. A click opens the settings window through the
 * popup, or asks the popup's services to quit.
 */
#include "popup/PopupFooter.h"

#include "design/Hairline.h"
#include "design/TextButton.h"
#include "popup/PopupView.h"
#include "resources/StringTable.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr qreal buttonHeight = 28;

TextButton* footerButton(const QString& title, const QString& hint, const QKeySequence& keys) {
    auto* button = new TextButton(title, {false, buttonHeight});
    button->setHint(hint);
    // The button's shortcut triggers the same clicked signal as a mouse click, so both reach the
    // connections made in the constructor.
    button->setShortcut(keys);
    return button;
}

} // namespace

PopupFooter::PopupFooter(PopupView& popup)
    : settings_(footerButton(StringTable::localized("Settings…"), StringTable::localized("⌘,"),
                             QKeySequence(Qt::CTRL | Qt::Key_Comma)))
    , quit_(footerButton(StringTable::localized("Quit"), StringTable::localized("⌘Q"),
                         QKeySequence(Qt::CTRL | Qt::Key_Q))) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Hairline);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 12, 0, 0);
    row->addWidget(settings_);
    row->addStretch();
    row->addWidget(quit_);
    column->addLayout(row);

    connect(settings_, &QAbstractButton::clicked, &popup, &PopupView::showSettingsWindow);
    // The popup is the connection's context, so the connection ends when the popup is destroyed.
    connect(quit_, &QAbstractButton::clicked, &popup, [&popup] { popup.services().quit(); });
}
