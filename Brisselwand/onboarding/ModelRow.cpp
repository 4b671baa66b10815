/*
 * Builds one selectable model row as a checkable, auto-exclusive button. Its child widgets are
 * only laid out and made transparent to the mouse, so the button itself takes every click. Top to
 * bottom sits a hairline, then a line with the radio dot, the name with an optional tag, the
 * detail text and, at the right end, the state text. Both a click and a switch to checked emit
 * picked with the id stored at construction.
 */
#include "onboarding/ModelRow.h"

#include "design/Geist.h"
#include "design/Hairline.h"
#include "design/Palette.h"
#include "onboarding/RadioDot.h"
#include "onboarding/StepText.h"
#include "onboarding/Tag.h"
#include "resources/StringTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int itemSpacing = 16;
constexpr int nameSpacing = 8;
constexpr int verticalPadding = 12;
// With the hairline on top, a row is at least 64 high.
constexpr int minContentHeight = 63;

} // namespace

ModelRow::ModelRow(const ModelDefinition& model, bool marked, bool recommended,
                   const ModelStatus& status, QWidget* parent)
    : QAbstractButton(parent)
    , m_modelId(model.id) {
    setText(model.name);
    setCheckable(true);
    // Auto-exclusive works among sibling buttons of one parent; ModelList gives every row the same
    // parent, so checking one row unchecks the others.
    setAutoExclusive(true);
    // This runs before the connections below are made, so the initial mark emits no picked.
    setChecked(marked);
    setCursor(Qt::PointingHandCursor);
    // The texts inside draw in the window's colours, not in a button's.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    setFocusPolicy(Qt::TabFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Hairline(this));

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    line->setSpacing(itemSpacing);
    column->addLayout(line);
    // The dot receives the mark as it stood at construction.
    line->addWidget(new RadioDot(marked, this), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(nameSpacing);
    nameLine->addWidget(
        styledText(model.name, Geist::font(Geist::Face::medium, 15), Palette::text()));
    if (recommended) {
        nameLine->addWidget(
            new Tag(StringTable::localized("Recommended"), Palette::textSecondary(), this));
    }
    nameLine->addStretch();
    texts->addLayout(nameLine);
    texts->addWidget(styledText(model.detail(), Geist::font(Geist::Face::regular, 13),
                                Palette::textSecondary()));
    line->addLayout(texts, 1);

    const bool ready = status.is(ModelStatus::Case::ready);
    // A ready model shows the localized "on this Mac" in green; any other status shows the
    // download size in the secondary colour.
    m_state = styledText(ready ? StringTable::localized("on this Mac") : sizeText(model.sizeMB),
                         Geist::font(Geist::Face::monoRegular, 13),
                         ready ? Palette::green() : Palette::textSecondary());
    line->addWidget(m_state, 0, Qt::AlignVCenter);

    // The texts are part of the button: clicks anywhere in the row reach it.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // A mouse click that checks a row fires both clicked and toggled, so picked can arrive twice;
    // ModelStep's pick only marks and schedules a redraw, so the repeat changes nothing.
    connect(this, &QAbstractButton::clicked, this, [this] { emit picked(m_modelId); });
    // Assistive technology toggles rather than clicks.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (on) {
            emit picked(m_modelId);
        }
    });
    // 63 for the content plus 1 for the hairline gives the 64-pixel minimum.
    setMinimumHeight(minContentHeight + 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QString ModelRow::stateText() const {
    // Set in the constructor for every row, so never null here.
    return m_state->text();
}

QSize ModelRow::sizeHint() const {
    // The layout's own hint, raised to at least 64 high to match the minimum height.
    return layout()->sizeHint().expandedTo({0, minContentHeight + 1});
}

// QAbstractButton declares paintEvent pure virtual, so an override is needed even though it draws
// nothing.
void ModelRow::paintEvent(QPaintEvent*) {
    // Plain: the row's own items are all there is to see.
}
