/*
 * Builds the settings screen as one horizontal row: a fixed-width sidebar of tab buttons with "Run
 * setup again" at its foot, a one-pixel hairline divider, and a content column with the header
 * above the current tab. A click on a sidebar row only asks the router for that tab. The router's
 * tabChanged signal then updates every row's highlight and calls showTab, which sets the header
 * texts and replaces the tab widget in the column. The permissions row's dot follows the manager's
 * two change signals. The constructor applies the router's current tab once at the end, because no
 * signal fires for the starting value.
 */
#include "settings/SettingsView.h"

#include "core/AppSettings.h"
#include "core/HistoryStore.h"
#include "core/ModelManager.h"
#include "core/PermissionsManager.h"
#include "design/ContinuousShape.h"
#include "design/Eyebrow.h"
#include "design/Geist.h"
#include "design/Palette.h"
#include "design/StyledLabel.h"
#include "design/SymbolIcon.h"
#include "design/TextButton.h"
#include "dictation/InputDevice.h"
#include "resources/StringTable.h"
#include "settings/AboutTab.h"
#include "settings/GeneralTab.h"
#include "settings/ModelsTab.h"
#include "settings/PermissionsTab.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int sidebarWidth = 220;
constexpr int sidebarTop = 64;
constexpr int sidebarSide = 12;
constexpr int sidebarBottom = 24;
constexpr int sidebarSpacing = 4;
constexpr int rowHeight = 36;
constexpr int rowPadding = 12;
constexpr int symbolFrame = 16;
constexpr qreal symbolSize = 13;
constexpr int symbolTitleSpacing = 12;
constexpr qreal rowTextSize = 13;
constexpr qreal rowCornerRadius = 10;
constexpr qreal dotSize = 8;
constexpr int setupButtonPadding = 8;
constexpr int contentPadding = 48;
constexpr int eyebrowBottom = 16;
constexpr qreal titleSize = 40;
constexpr qreal titleKerning = -1.2;
constexpr int subtitleTop = 8;
constexpr qreal subtitleSize = 13;
constexpr int tabTop = 32;

// sidebarTitle and subtitle are lookup keys that are localized where they are used, while
// headerTitle is already final text; this lets About show the product name without a lookup.
struct TabTexts {
    const char* sidebarTitle;
    const char* symbol;
    QString headerTitle;
    const char* subtitle;
};

// Each tab gets a fixed set of texts, and symbol is the name handed to SymbolIcon::paint.
TabTexts textsOf(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return {"General", "slider.horizontal.3", StringTable::localized("General"),
                "How you start dictation and what happens to the text."};
    case SettingsTab::models:
        return {"Models", "waveform", StringTable::localized("Models"),
                "Every model runs on this Mac. Only the active one stays in memory."};
    case SettingsTab::permissions:
        return {"Permissions", "lock", StringTable::localized("Permissions"),
                "Brisselwand needs only these two. Checked every few seconds."};
    case SettingsTab::about:
        // The product's name reads the same in every language.
        return {"About", "info.circle", QStringLiteral("Brisselwand"),
                "Local dictation for macOS."};
    }
    return {};
}

// Any state other than granted counts as missing, for either of the two permissions.
bool permissionsMissing(const PermissionsManager& permissions) {
    return permissions.microphone() != MicrophoneState::granted ||
           permissions.accessibility() != AccessibilityState::granted;
}

// One tab in the sidebar: its symbol and title on a rounded highlight while selected; the whole
// row takes the click. The permissions row can carry the amber dot.
class SidebarRow : public QAbstractButton {
public:
    SidebarRow(SettingsTab tab, QWidget* parent)
        : QAbstractButton(parent)
        , tab_(tab)
        , texts_(textsOf(tab)) {
        setText(StringTable::localized(texts_.sidebarTitle));
        setFont(Geist::font(Geist::Face::medium, rowTextSize));
        setFixedHeight(rowHeight);
        // Expanding lets the row fill the sidebar's width less its side margins, so the highlight
        // is 220 - 2 × 12 = 196 pixels wide.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

    SettingsTab tab() const { return tab_; }

    // The router decides which row is selected; a plain button that is not toggled by clicks.
    bool isSelected() const { return selected_; }
    // The description is rebuilt and the row repainted only on a real change, so the router can
    // call this for every row on each tab change at little cost.
    void setSelected(bool selected) {
        if (selected_ != selected) {
            selected_ = selected;
            describe();
            update();
        }
    }

    void setDotShown(bool shown) {
        if (dotShown_ != shown) {
            dotShown_ = shown;
            describe();
            update();
        }
    }
    bool isDotShown() const { return dotShown_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        if (selected_) {
            painter.fillPath(ContinuousShape::outline(box, rowCornerRadius),
                             withOpacity(Qt::white, 0.06));
        }
        const QColor color = selected_ ? Palette::text() : Palette::textSecondary();
        // The 13-point glyph is centred in a 16-pixel frame: 12 + (16 - 13) / 2 = 13.5. The
        // division is done in qreal, so the half pixel is kept.
        const qreal symbolLeft = rowPadding + (symbolFrame - symbolSize) / 2;
        SymbolIcon::paint(painter,
                          QRectF(symbolLeft, (height() - symbolSize) / 2, symbolSize, symbolSize),
                          QString::fromLatin1(texts_.symbol), color);
        // The text starts at 12 + 16 + 12 = 40 and ends 12 pixels before the trailing edge, so a
        // 196-wide row gives it 144 pixels.
        const qreal textLeft = rowPadding + symbolFrame + symbolTitleSpacing;
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(QRectF(textLeft, 0, width() - textLeft - rowPadding, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
        if (dotShown_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::amber());
            // On a 196 × 36 row the dot sits at x = 196 - 12 - 8 = 176 and y = (36 - 8) / 2 = 14.
            painter.drawEllipse(
                QRectF(width() - rowPadding - dotSize, (height() - dotSize) / 2, dotSize, dotSize));
        }
    }

private:
    SettingsTab tab_;
    TabTexts texts_;
    // Screen readers hear what the highlight and the dot say.
    void describe() {
        QStringList words;
        if (selected_) {
            words.append(StringTable::localized("Selected"));
        }
        if (dotShown_) {
            words.append(StringTable::localized("Needs attention"));
        }
        // With neither state set the description is empty. With both set it reads as the two
        // localized words joined by ", ", selection first.
        setAccessibleDescription(words.join(QStringLiteral(", ")));
    }

    bool selected_ = false;
    bool dotShown_ = false;
};

// The view of a tab with the view state it takes when it is created.
QWidget* makeTab(SettingsTab tab, AppRouter& router) {
    // Each call builds a new widget that has no parent, taking its shared models from their
    // singletons; showTab gives it its parent. A value outside the enum yields an empty QWidget.
    switch (tab) {
    case SettingsTab::general:
        return new GeneralTab(AppSettings::shared(), HistoryStore::shared(), InputDevice::all());
    case SettingsTab::models:
        return new ModelsTab(ModelManager::shared(), AppSettings::shared());
    case SettingsTab::permissions:
        return new PermissionsTab(PermissionsManager::shared(), router);
    case SettingsTab::about:
        return new AboutTab;
    }
    return new QWidget;
}

} // namespace

// Title and subtitle start empty; the showTab call at the end of the constructor fills them.
SettingsView::SettingsView(AppRouter& router, PermissionsManager& permissions, QWidget* parent)
    : QWidget(parent)
    , router_(router)
    , title_(new StyledLabel(QString(), Geist::font(Geist::Face::light, titleSize, titleKerning),
                             Palette::text(), this))
    , subtitle_(new StyledLabel(QString(), Geist::font(Geist::Face::regular, subtitleSize),
                                Palette::textSecondary(), this))
    , column_(new QVBoxLayout) {
    auto* screen = new QHBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->setSpacing(0);

    // The sidebar.
    auto* sidebar = new QWidget(this);
    sidebar->setFixedWidth(sidebarWidth);
    auto* rows = new QVBoxLayout(sidebar);
    rows->setContentsMargins(sidebarSide, sidebarTop, sidebarSide, sidebarBottom);
    rows->setSpacing(sidebarSpacing);
    QList<SidebarRow*> sidebarRows;
    // Rows are appended in allSettingsTabs order, and each row's object name is the tab's raw
    // value.
    for (const SettingsTab tab : allSettingsTabs) {
        auto* row = new SidebarRow(tab, sidebar);
        row->setObjectName(rawValue(tab));
        rows->addWidget(row);
        sidebarRows.append(row);
        // Clicking the row that is already selected changes nothing, since setTab ignores an
        // unchanged tab and so emits no tabChanged.
        connect(row, &QAbstractButton::clicked, this, [this, tab] { router_.setTab(tab); });
    }
    // The stretch pushes the setup button down to the sidebar's foot, just above its 24-pixel
    // bottom margin.
    rows->addStretch(1);
    auto* setupAgain =
        new TextButton(StringTable::localized("Run setup again"), {false, rowHeight}, sidebar);
    auto* setupLine = new QHBoxLayout;
    setupLine->setContentsMargins(setupButtonPadding, 0, setupButtonPadding, 0);
    setupLine->addWidget(setupAgain);
    setupLine->addStretch(1);
    rows->addLayout(setupLine);
    connect(setupAgain, &QAbstractButton::clicked, this, &SettingsView::runSetupAgain);
    screen->addWidget(sidebar);

    // The divider.
    auto* divider = new QWidget(this);
    divider->setFixedWidth(1);
    // The palette's Window role is filled only because auto-fill is on; that is what makes this
    // bare widget paint as a hairline.
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, Palette::hairline());
    divider->setPalette(dividerPalette);
    screen->addWidget(divider);

    // The content column.
    column_->setContentsMargins(contentPadding, contentPadding, contentPadding, 0);
    column_->setSpacing(0);
    column_->addWidget(new Eyebrow(StringTable::localized("Settings"), std::nullopt, {}, this), 0,
                       Qt::AlignLeft);
    column_->addSpacing(eyebrowBottom);
    column_->addWidget(title_);
    column_->addSpacing(subtitleTop);
    column_->addWidget(subtitle_);
    column_->addSpacing(tabTop);
    // After the eyebrow, title, subtitle and their three spacings the count is 6, so the tab goes
    // at index 6, just before the stretch. The index stays valid because showTab removes the old
    // tab before it inserts the new one.
    tabIndex_ = column_->count();
    column_->addStretch(1);
    // The column does not scroll: a tab taller than the room left for it runs into the bottom
    // padding instead of being squeezed, and the header stays where it is on every tab.
    column_->addSpacerItem(
        new QSpacerItem(0, contentPadding, QSizePolicy::Minimum, QSizePolicy::Preferred));
    screen->addLayout(column_, 1);

    const auto updateSelection = [this, sidebarRows] {
        for (SidebarRow* row : sidebarRows) {
            row->setSelected(row->tab() == router_.tab());
        }
    };
    // This reads the permissions row by the enum's integer value, so it needs allSettingsTabs to
    // list the tabs in enum order. Because the lambda keeps a reference to permissions, the
    // manager must outlive this view.
    const auto updateDot = [sidebarRows, &permissions] {
        sidebarRows[static_cast<int>(SettingsTab::permissions)]->setDotShown(
            permissionsMissing(permissions));
    };
    // The highlight is updated before the new tab is built. Both follow the signal's tab, which is
    // also router_.tab() by the time the signal arrives.
    connect(&router, &AppRouter::tabChanged, this, [this, updateSelection](SettingsTab tab) {
        updateSelection();
        showTab(tab);
    });
    connect(&permissions, &PermissionsManager::microphoneChanged, this, updateDot);
    connect(&permissions, &PermissionsManager::accessibilityChanged, this, updateDot);
    updateSelection();
    updateDot();
    showTab(router.tab());
}

void SettingsView::showTab(SettingsTab tab) {
    const TabTexts texts = textsOf(tab);
    title_->setText(texts.headerTitle);
    subtitle_->setText(StringTable::localized(texts.subtitle));
    // content_ is a QPointer, so it is null before the first tab and also if the tab widget was
    // destroyed elsewhere.
    if (content_ != nullptr) {
        // A tab can change from a click inside the old tab: it goes once that handler returned.
        content_->hide();
        column_->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = makeTab(tab, router_);
    // Parenting the tab to the view at once means it has an owner before the layout places it.
    content_->setParent(this);
    column_->insertWidget(tabIndex_, content_);
    content_->show();
}

void SettingsView::runSetupAgain() {
    // The router's settings tab is left unchanged, so returning to settings without naming a tab
    // shows the same one.
    router_.showOnboarding(OnboardingStep::welcome);
}
