/*
 * Holds the overlay's state and turns content and geometry into the size of the body. Every setter
 * goes through assign, which writes and notifies only when the new value differs, so listeners
 * such as the view's row rebuild run once per real change. The shake tick is a counter instead of
 * a flag: each call increments it and notifies, so repeated shakes each start a new swing.
 */
#include "overlay/NotchModel.h"

#include <algorithm>

namespace {

// T must support ==. changed is a pointer to one of the model's signals, called on the given
// model.
template <typename T, typename Signal>
void assign(NotchModel* model, T& field, const T& value, Signal changed) {
    if (field == value) {
        return;
    }
    field = value;
    // The signal is emitted after the write, so a slot that reads the model sees the new value.
    emit(model->*changed)();
}

// Extra width of the body beside the notch, and the body's minimum width, per content.
constexpr double activeWidthWithoutNotch = 296;
constexpr double activeExtraWidth = 176;
constexpr double doneExtraWidth = 120;
constexpr double doneMinimumWidth = 432;
constexpr double messageExtraWidth = 140;
constexpr double messageMinimumWidth = 464;
constexpr double rowHeight = 52;
constexpr double rowHeightWithSubtitle = 64;

} // namespace

NotchModel::NotchModel(QObject* parent) : QObject(parent) {}

void NotchModel::setContent(const NotchContent& content) {
    assign(this, m_content, content, &NotchModel::contentChanged);
}

void NotchModel::setGeometry(const NotchGeometry& geometry) {
    assign(this, m_geometry, geometry, &NotchModel::geometryChanged);
}

void NotchModel::setLevel(float level) {
    assign(this, m_level, level, &NotchModel::levelChanged);
}

void NotchModel::bumpShakeTick() {
    ++m_shakeTick;
    emit shakeTickChanged();
}

void NotchModel::setHovering(bool hovering) {
    assign(this, m_hovering, hovering, &NotchModel::hoveringChanged);
}

QSizeF NotchModel::panelSize() const {
    return panelSize(m_content, m_geometry);
}

QSizeF NotchModel::panelSize(const NotchContent& content, const NotchGeometry& geometry) {
    const double n = geometry.notchWidth;
    const double h = geometry.bandHeight;
    if (content.is<NotchContent::Recording>() || content.is<NotchContent::Transcribing>()) {
        // Recording and transcribing take only the band: a notch 200 wide gives 376, and without a
        // notch the width is 296 whatever notchWidth holds.
        return {geometry.hasNotch ? n + activeExtraWidth : activeWidthWithoutNotch, h};
    }
    if (content.is<NotchContent::Done>()) {
        // With a notch 200 wide this gives max(320, 432) = 432 wide and 34 + 52 = 86 tall with the
        // default band.
        return {std::max(n + doneExtraWidth, doneMinimumWidth), h + rowHeight};
    }
    if (const auto* message = content.as<NotchContent::Message>()) {
        // Any subtitle that is present, even an empty one, picks the taller row.
        const bool twoLines = message->message.subtitle.has_value();
        return {std::max(n + messageExtraWidth, messageMinimumWidth),
                h + (twoLines ? rowHeightWithSubtitle : rowHeight)};
    }
    // Hidden: only the notch's width and the band; without a notch the width is 0.
    return {n, h};
}
