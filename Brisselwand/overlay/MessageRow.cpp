/*
 * Builds the message row below the empty band: a horizontal line holding the symbol in its tone's
 * colour, the title with an optional subtitle under it, a stretch, and the button of an optional
 * action. The constructor adds a fixed spacer the height of the band to a vertical column and then
 * builds the line. apply rebuilds only the line for a later message, so the column, its spacer and
 * the row widget itself stay in place. A press of the button passes the action captured when that
 * line was built to onAction.
 */
#include "overlay/MessageRow.h"

#include "design/Geist.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "overlay/NotchGeometry.h"
#include "overlay/OneLineText.h"
#include "overlay/SymbolView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {
constexpr int leadingInset = 24;
constexpr int trailingInset = 16;
constexpr int spacing = 12;
constexpr int lineSpacing = 2;
constexpr qreal symbolSize = 14;
constexpr qreal symbolBox = 16;
constexpr qreal titleSize = 13;
constexpr qreal subtitleSize = 12;
} // namespace

MessageRow::MessageRow(const NotchMessage& message, const NotchGeometry& geometry,
                       std::function<void(NotchAction)> onAction, QWidget* parent)
    : NotchRow(parent)
    , m_onAction(std::move(onAction))
    , m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The band stays black and empty around the camera notch.
    m_column->addSpacing(static_cast<int>(std::round(geometry.bandHeight)));
    build(message);
}

QColor MessageRow::toneColor(NotchTone tone) {
    switch (tone) {
    case NotchTone::warn:
        return Palette::amber();
    case NotchTone::muted:
        return Palette::textSecondary();
    case NotchTone::ok:
        return Palette::green();
    }
    // Reached only if tone holds a value outside the three named cases; it falls back to the
    // warning colour.
    return Palette::amber();
}

void MessageRow::apply(const NotchContent& content) {
    // Content of any other case is ignored; the view calls apply only when the new content has the
    // same case as the row.
    if (const auto* message = content.as<NotchContent::Message>()) {
        build(message->message);
    }
}

void MessageRow::build(const NotchMessage& message) {
    // Deleting the old line also deletes its symbol, texts and button, which are its children. The
    // optional pointers are cleared here because this message may have no subtitle or action. On
    // the first call m_line is null and the delete does nothing.
    delete m_line;
    m_button = nullptr;
    m_subtitle = nullptr;
    m_line = new QWidget(this);
    auto* line = new QHBoxLayout(m_line);
    line->setContentsMargins(leadingInset, 0, trailingInset, 0);
    line->setSpacing(spacing);

    m_symbol = new SymbolView(symbolName(message.icon), symbolSize, toneColor(message.tone),
                              symbolBox, Geist::Face::medium, m_line);
    line->addWidget(m_symbol, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(lineSpacing);
    m_title = new OneLineText(message.title, Geist::font(Geist::Face::medium, titleSize),
                              Palette::text(), m_line);
    texts->addWidget(m_title);
    if (message.subtitle) {
        m_subtitle =
            new OneLineText(*message.subtitle, Geist::font(Geist::Face::regular, subtitleSize),
                            Palette::textSecondary(), m_line);
        texts->addWidget(m_subtitle);
    }
    line->addLayout(texts);
    line->setAlignment(texts, Qt::AlignVCenter);
    // The stretch pushes the button, if any, to the trailing edge.
    line->addStretch(1);

    if (message.action) {
        const NotchAction action = *message.action;
        m_button = new PrimaryButton(::title(action), {ButtonSize::small, {}, {}, false}, m_line);
        m_button->setFocusPolicy(Qt::NoFocus);
        // The action is captured by value, so the click reports the action this button was built
        // for. An empty onAction turns the click into a no-op.
        connect(m_button, &QAbstractButton::clicked, this, [this, action] {
            if (m_onAction) {
                m_onAction(action);
            }
        });
        line->addWidget(m_button, 0, Qt::AlignVCenter);
    }
    // Stretch factor 1 gives the line all the column's height below the band spacer, so its
    // vertically centred parts sit in the middle of that space.
    m_column->addWidget(m_line, 1);
    // A child added to a widget that is already shown stays hidden until it is shown itself, and a
    // rebuild happens while the row is on screen.
    m_line->show();
}
