/*
 * Lays out the first page from top to bottom: the title and a centred sentence, an expanding gap
 * of at least 32 px, a hairline, and then a row with three numbered points beside Get started,
 * both aligned to the bottom. Clicking Get started calls the navigation's nextStep. The notch is a
 * child widget built from static mock content and is not part of the layout; resizeEvent recentres
 * it on the top edge after every resize.
 */
#include "onboarding/WelcomeStep.h"

#include "design/AccessibleText.h"
#include "design/BodyText.h"
#include "design/DisplayTitle.h"
#include "design/Geist.h"
#include "design/Hairline.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "design/StatusDot.h"
#include "onboarding/StepNavigation.h"
#include "onboarding/StepText.h"
#include "overlay/LevelBars.h"
#include "resources/StringTable.h"
#include "shell/StepScaffold.h"
#include "shell/WindowNotch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// clang-format off
constexpr char welcomeSentence[] = "Press a shortcut in any app, say it, and the words land where your cursor is. Everything happens on this Mac.";
// clang-format on

constexpr int sidePadding = 64;
constexpr int topPadding = 140;
constexpr int bottomPadding = 48;
constexpr int titleSpacing = 24;
constexpr qreal titleSize = 72;
constexpr qreal bodySize = 16;
constexpr int bodyMaxWidth = 464;
constexpr int minimumGapAboveRow = 32;
constexpr int rowTopPadding = 32;
constexpr int rowSpacing = 32;
constexpr int pointSpacing = 4;
constexpr int numberBottomPadding = 8;
constexpr float mockLevel = 0.75f;
constexpr int dotSpacing = 8;
constexpr qreal dotSize = 8;

} // namespace

// The button is created in the initializer list without a parent and is reparented further down,
// before it joins the row.
WelcomeStep::WelcomeStep(StepNavigation& navigation, QWidget* parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_getStarted(makeMainButton(StringTable::localized("Get started"))) {
    auto* const page = new QVBoxLayout(this);
    page->setContentsMargins(sidePadding, topPadding, sidePadding, bottomPadding);
    page->setSpacing(0);

    auto* const titles = new QVBoxLayout;
    titles->setSpacing(titleSpacing);
    const QString line1 = StringTable::localized("Speak.");
    const QString line2 = StringTable::localized("It types itself.");
    auto* const title = new DisplayTitle(line1, line2, titleSize, Qt::AlignHCenter, this);
    // The two title lines are joined with a newline so the accessible text reads as two lines.
    exposeAsText(*title, line1 + QLatin1Char('\n') + line2);
    titles->addWidget(title);
    const QString sentence = StringTable::localized(welcomeSentence);
    auto* const body = new BodyText(sentence, bodySize, this);
    body->setAlignment(Qt::AlignHCenter);
    body->setMaximumWidth(bodyMaxWidth);
    exposeAsText(*body, sentence);
    // As wide as the page allows up to the limit, the rest shared by equal gaps on both sides: a
    // layout alignment would hold it at the narrower width a paragraph prefers.
    auto* const bodyRow = new QHBoxLayout;
    bodyRow->setSpacing(0);
    bodyRow->addStretch();
    // The body gets stretch 1 between two plain stretches, so it grows up to its 464 px limit
    // before the side gaps grow. On an 800 px page with 64 px margins, 672 px remain: the body
    // takes 464 and each gap takes 104.
    bodyRow->addWidget(body, 1);
    bodyRow->addStretch();
    titles->addLayout(bodyRow);
    page->addLayout(titles);

    // The expanding spacer pushes the hairline and the row to the bottom, but never leaves less
    // than 32 px above them.
    page->addSpacerItem(
        new QSpacerItem(0, minimumGapAboveRow, QSizePolicy::Minimum, QSizePolicy::Expanding));
    page->addWidget(new Hairline(this));

    auto* const row = new QHBoxLayout;
    row->setContentsMargins(0, rowTopPadding, 0, 0);
    row->setSpacing(rowSpacing);
    // The points take stretch 1 and the button 0, so the button keeps its preferred width while
    // the points share the rest.
    row->addWidget(numberedPoints(), 1, Qt::AlignBottom);
    m_getStarted->setParent(this);
    row->addWidget(m_getStarted, 0, Qt::AlignBottom);
    page->addLayout(row);
    connect(m_getStarted, &QAbstractButton::clicked, this, &WelcomeStep::getStarted);

    // The notch lies over the page, not in its flow.
    m_notch = new WindowNotch(mockNotch(), this);
    // Raised above its siblings so the notch is painted over any page content it overlaps.
    m_notch->raise();
}

// The three points share the width; a text that wraps lengthens its own column downwards, so
// the numbers and titles stay on one line across.
QWidget* WelcomeStep::numberedPoints() {
    // Equal stretch factors give each point the same width, and top alignment keeps the numbers
    // level when one detail wraps onto more lines.
    auto* const points = new QWidget(this);
    auto* const row = new QHBoxLayout(points);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rowSpacing);
    row->addWidget(numberedPoint(QStringLiteral("01"), StringTable::localized("Any app"),
                                 StringTable::localized("Wherever there is a cursor")),
                   1, Qt::AlignTop);
    row->addWidget(numberedPoint(QStringLiteral("02"), StringTable::localized("Offline"),
                                 StringTable::localized("Your voice never leaves the Mac")),
                   1, Qt::AlignTop);
    row->addWidget(numberedPoint(QStringLiteral("03"), StringTable::localized("Any language"),
                                 StringTable::localized("Detected on its own")),
                   1, Qt::AlignTop);
    return points;
}

QWidget* WelcomeStep::numberedPoint(const QString& number, const QString& title,
                                    const QString& text) {
    // Each point is a column of the number, an extra gap, the title and the detail. Only the
    // detail wraps.
    auto* const point = new QWidget(this);
    auto* const column = new QVBoxLayout(point);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(pointSpacing);
    column->addWidget(styledText(number, Geist::font(Geist::Face::monoRegular, 11, 0.6),
                                 Palette::textSecondary()));
    column->addSpacing(numberBottomPadding);
    column->addWidget(styledText(title, Geist::font(Geist::Face::medium, 15), Palette::text()));
    QLabel* const detail =
        styledText(text, Geist::font(Geist::Face::regular, 13), Palette::textSecondary());
    detail->setWordWrap(true);
    column->addWidget(detail);
    return point;
}

// A dictation in progress: nothing here listens to the microphone and the time never moves.
QList<QWidget*> WelcomeStep::mockNotch() {
    // The time is a fixed string, not a running clock.
    auto* const recording = new QWidget;
    auto* const row = new QHBoxLayout(recording);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(dotSpacing);
    row->addWidget(new StatusDot(Palette::red(), true, dotSize), 0, Qt::AlignVCenter);
    auto* const time = new QLabel(StringTable::localized("0:04"));
    time->setTextFormat(Qt::PlainText);
    row->addWidget(time, 0, Qt::AlignVCenter);

    auto* const bars = new LevelBars;
    // The level is set once. The bars still move because LevelBars redraws on its clock while
    // shown and its heights depend on the time.
    bars->setLevel(mockLevel);
    return {recording, WindowNotch::spacer(), bars};
}

// Advances to the next step through the shared navigation.
void WelcomeStep::getStarted() {
    m_navigation.nextStep();
}

void WelcomeStep::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Centres the notch horizontally on the top edge; a 900 px page with a 300 px notch puts it at
    // x = 300.
    m_notch->move((width() - m_notch->width()) / 2, 0);
}
