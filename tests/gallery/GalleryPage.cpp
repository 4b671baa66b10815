/*
 * Builds one page showing every design-system component, with a header, then two equal columns of
 * titled sections, then full-width sections for the settings, tray popup and first onboarding
 * pages. Each component is wrapped as a specimen: it is re-parented into a small box with a mono
 * caption under it. Strips lay specimens side by side, and Sections stack them under an eyebrow
 * and a hairline. Components from the other gallery files carry their state in their object name,
 * which becomes the caption. Pressed and hovered looks cannot be set at construction, so closures
 * for them are stored in m_freezers and take effect only when freezeStates is called afterwards.
 */
#include "GalleryPage.h"

#include "OnboardingStates.h"
#include "OverlayStates.h"
#include "PermissionPages.h"
#include "PopupStates.h"
#include "SettingsStates.h"
#include "design/BodyText.h"
#include "design/CapsuleGlyph.h"
#include "design/DisplayTitle.h"
#include "design/Eyebrow.h"
#include "design/Geist.h"
#include "design/Grain.h"
#include "design/Hairline.h"
#include "design/Keycap.h"
#include "design/KeycapRow.h"
#include "design/ListRow.h"
#include "design/MonoToggle.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "design/SecondaryButton.h"
#include "design/SelectField.h"
#include "design/SelectFieldList.h"
#include "design/StatusDot.h"
#include "design/TextButton.h"
#include "design/ThinProgress.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <limits>
#include <memory>

namespace {

// The colour is set in a copy of the label's own palette, so only this label is tinted.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Geist::font(Geist::Face::monoRegular, 10));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::textTertiary());
    label->setPalette(palette);
    return label;
}

// A labelled component: the widget with a small caption naming its state underneath.
QWidget* specimen(QWidget* component, const QString& state, QWidget* parent) {
    // Zero margins keep the caption exactly 6 px under the component and the box no larger than
    // the pair.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Callers mostly create components with no parent; re-parenting here gives ownership to the
    // box, and through it to the section and page.
    component->setParent(box);
    // The left alignment stops the column from stretching the component to the caption's width, so
    // it keeps its own size hint.
    column->addWidget(component, 0, Qt::AlignLeft);
    column->addWidget(caption(state, box));
    return box;
}

// A row of specimens.
QWidget* strip(const QList<QWidget*>& items, QWidget* parent, Qt::Alignment align = Qt::AlignTop) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    // Each specimen is moved into the row. With the default top alignment, specimens of different
    // heights line up at their top edges.
    for (QWidget* item : items) {
        item->setParent(row);
        layout->addWidget(item, 0, align);
    }
    // The trailing stretch takes all spare width, so the specimens pack to the left at their
    // natural widths instead of spreading out.
    layout->addStretch();
    return row;
}

// A swatch of one palette colour over the page background.
class Swatch : public QWidget {
public:
    // The size is fixed at 64 × 40 so every swatch in a strip is the same size whatever the layout
    // offers.
    Swatch(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
        setFixedSize(64, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Insetting by half a pixel puts the 1 px stroke on pixel centres, so the outline is not
        // clipped at the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, m_color);
        // The outline is stroked after the fill, so it shows even for colours close to the page
        // background, such as background itself.
        painter.strokePath(shape, QPen(Palette::hairline(), 1));
    }

private:
    QColor m_color;
};

// A titled block of the page.
class Section : public QWidget {
public:
    // The eyebrow has no flag text. Widgets added later go below the hairline, 14 px apart.
    Section(const QString& title, QWidget* parent)
        : QWidget(parent)
        , m_column(new QVBoxLayout(this)) {
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(14);
        m_column->addWidget(new Eyebrow(title, std::nullopt, {}, this));
        m_column->addWidget(new Hairline(this));
    }

    // Widgets stack in the order of the calls.
    void add(QWidget* widget) {
        widget->setParent(this);
        m_column->addWidget(widget);
    }

private:
    QVBoxLayout* m_column;
};

} // namespace

// Grain is created as a child of the page but is not added to any layout.
GalleryPage::GalleryPage(QWidget* parent) : DeepBackground({0.3, 0.0}, parent) {
    new Grain(this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(48, 40, 48, 48);
    page->setSpacing(36);
    // The columns layout is created without a parent and is adopted by the page layout when it is
    // added below the header.
    auto* columns = new QHBoxLayout;
    columns->setSpacing(56);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    // Both columns get stretch 1, so they split the width equally, with 56 px between them.
    for (QVBoxLayout* column : {left, right}) {
        column->setSpacing(36);
        columns->addLayout(column, 1);
    }

    // Header
    auto* header = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(12);
    headerColumn->addWidget(
        new Eyebrow(QStringLiteral("Design system"), QStringLiteral("gallery"), Palette::green()));
    headerColumn->addWidget(new DisplayTitle(QStringLiteral("Every component,"),
                                             QStringLiteral("in every state."), 40));
    // The header is added before the columns, so it sits above them. The sections added to the
    // page later run full width below the columns.
    page->addWidget(header);
    page->addLayout(columns);

    // Palette
    auto* palette = new Section(QStringLiteral("Palette"), this);
    // Ten named colours. The loop below splits them into two strips.
    const QList<std::pair<QString, QColor>> colours{{"background", Palette::background()},
                                                    {"surface", Palette::surface()},
                                                    {"text", Palette::text()},
                                                    {"textSecondary", Palette::textSecondary()},
                                                    {"textTertiary", Palette::textTertiary()},
                                                    {"hairline", Palette::hairline()},
                                                    {"border", Palette::border()},
                                                    {"red", Palette::red()},
                                                    {"green", Palette::green()},
                                                    {"amber", Palette::amber()}};
    QList<QWidget*> firstRow;
    QList<QWidget*> secondRow;
    // The ternary sends specimens to the first row until it holds five, so the ten colours make
    // two rows of five.
    for (const auto& [name, colour] : colours) {
        (firstRow.size() < 5 ? firstRow : secondRow)
            .append(specimen(new Swatch(colour, nullptr), name, palette));
    }
    palette->add(strip(firstRow, palette));
    palette->add(strip(secondRow, palette));
    left->addWidget(palette);

    // Fonts
    auto* fonts = new Section(QStringLiteral("Geist faces"), this);
    // Each face gets one label with its PostScript name and the same sample text with modifier
    // symbols, at 15 pt.
    for (const Geist::Face face : Geist::allFaces) {
        auto* sample = new QLabel(QStringLiteral("%1  —  Speak, and it is written. ⌘ ⌥ ⇧ ⌃ ↵")
                                      .arg(Geist::postScriptName(face)),
                                  fonts);
        sample->setFont(Geist::font(face, 15));
        QPalette colours = sample->palette();
        colours.setColor(QPalette::WindowText, Palette::text());
        sample->setPalette(colours);
        fonts->add(sample);
    }
    right->addWidget(fonts);

    // Text styles
    auto* text = new Section(QStringLiteral("Text styles"), this);
    // One plain eyebrow and two with flags, in green and amber.
    text->add(strip(
        {specimen(new Eyebrow(QStringLiteral("Settings")), "Eyebrow", text),
         specimen(new Eyebrow(QStringLiteral("Model"), QStringLiteral("ready"), Palette::green()),
                  "Eyebrow with flag", text),
         specimen(new Eyebrow(QStringLiteral("Accessibility"), QStringLiteral("paused"),
                              Palette::amber()),
                  "amber flag", text)},
        text));
    // The widths run from roomy down to narrow, showing how the title's font size shrinks.
    for (const int width : {420, 300, 230, 150}) {
        auto* title = new DisplayTitle(QStringLiteral("Dictate anywhere."),
                                       QStringLiteral("Right where you type."), 40);
        // Offered less than its smallest size needs, the title keeps that size and overflows.
        title->setFixedWidth(std::max(width, title->minimumSizeHint().width()));
        // The size is asked for at the offered width, not the fixed width set above, so the
        // caption reports what the title picks for that offer. Format 'g' with precision 3 drops
        // trailing zeros, so a size of 40.0 shows as "40".
        const qreal size = title->fontSizeForWidth(width);
        text->add(specimen(
            title, QStringLiteral("DisplayTitle 40 in %1 px → %2").arg(width).arg(size, 0, 'g', 3),
            text));
    }
    auto* centred = new DisplayTitle(QStringLiteral("Centred"), QStringLiteral("second line"), 28,
                                     Qt::AlignHCenter);
    centred->setFixedWidth(420);
    text->add(specimen(centred, "DisplayTitle 28, centred", text));
    // The fixed 420 px width makes the paragraph wrap.
    auto* body = new BodyText(QStringLiteral("Press the shortcut in any app and speak. Your words "
                                             "are transcribed on this machine and pasted where "
                                             "the cursor is. Nothing leaves the computer."),
                              15);
    body->setFixedWidth(420);
    text->add(specimen(body, "BodyText 15", text));
    left->addWidget(text);

    // Buttons
    auto* buttons = new Section(QStringLiteral("Buttons"), this);
    // Each button is made without a parent and enabled or disabled at once. A pressed look is only
    // queued as a freezer, because setDown takes effect only when freezeStates runs it.
    const auto primary = [&](PrimaryButtonStyle style, const QString& state, bool enabled,
                             bool pressed) {
        auto* button = new PrimaryButton(QStringLiteral("Continue"), style);
        button->setEnabled(enabled);
        if (pressed) {
            // The closure keeps the raw pointer. The button ends up a descendant of this page, so
            // it lives as long as m_freezers does.
            m_freezers.append([button] { button->setDown(true); });
        }
        return specimen(button, state, buttons);
    };
    // Positional fields. The caption "large ↵ 200" names what this style shows.
    const PrimaryButtonStyle large{ButtonSize::large, QStringLiteral("↵"), 200, false};
    buttons->add(
        strip({primary(large, "large ↵ 200", true, false), primary(large, "pressed", true, true),
               primary(large, "disabled", false, false)},
              buttons));
    // Designated initializers leave every other style field at its default.
    buttons->add(strip({primary({.size = ButtonSize::medium}, "medium", true, false),
                        primary({.size = ButtonSize::small}, "small", true, false),
                        primary({.size = ButtonSize::small}, "small pressed", true, true),
                        primary({.size = ButtonSize::small}, "small disabled", false, false)},
                       buttons));
    auto* filled = new PrimaryButton(QStringLiteral("Download model"),
                                     {.size = ButtonSize::medium, .fill = true});
    buttons->add(specimen(filled, "medium, fill", buttons));
    // There is no disabled secondary variant. The pressed state uses the same queued setDown as
    // the primary buttons.
    const auto secondary = [&](ButtonSize size, const QString& state, bool pressed) {
        auto* button = new SecondaryButton(QStringLiteral("Open Settings"), size);
        if (pressed) {
            m_freezers.append([button] { button->setDown(true); });
        }
        return specimen(button, state, buttons);
    };
    buttons->add(strip({secondary(ButtonSize::large, "secondary large", false),
                        secondary(ButtonSize::medium, "medium", false),
                        secondary(ButtonSize::medium, "pressed", true),
                        secondary(ButtonSize::small, "small", false)},
                       buttons));
    // A hover cannot be set directly, so the freezer sends the button a synthetic enter event at
    // (2, 2). sendEvent delivers it at once, when freezeStates runs.
    const auto textButton = [&](const QString& label, TextButtonStyle style, const QString& state,
                                bool hovered) {
        auto* button = new TextButton(label, style);
        if (hovered) {
            m_freezers.append([button] {
                QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
                QCoreApplication::sendEvent(button, &enter);
            });
        }
        return specimen(button, state, buttons);
    };
    buttons->add(strip({textButton("Later", {}, "text", false),
                        textButton("Later", {}, "text hovered", true),
                        textButton("Delete", {true, 36}, "destructive", false),
                        textButton("Delete", {true, 36}, "destructive hovered", true),
                        textButton("Quit", {false, 28}, "height 28", false)},
                       buttons));
    right->addWidget(buttons);

    // Keys and toggles
    auto* keys = new Section(QStringLiteral("Keycaps and toggles"), this);
    keys->add(strip({specimen(new Keycap(QStringLiteral("⌘")), "Keycap ⌘", keys),
                     specimen(new Keycap(QStringLiteral("Space")), "Space", keys),
                     specimen(new KeycapRow({"⌃", "⌥", "⇧", "⌘", "↵"}), "symbols", keys),
                     specimen(new KeycapRow({"Ctrl", "Shift", "Space"}), "KeycapRow", keys)},
                    keys));
    // Only a labelled toggle gets a 260 px minimum width. With an empty label it stays at 0,
    // leaving just the switch at its own size.
    const auto toggle = [&](bool on, const QString& label, const QString& state) {
        auto* control = new MonoToggle(label);
        control->setChecked(on);
        control->setMinimumWidth(label.isEmpty() ? 0 : 260);
        return specimen(control, state, keys);
    };
    keys->add(strip({toggle(false, {}, "off"), toggle(true, {}, "on"),
                     toggle(true, QStringLiteral("Play sounds"), "with label, on")},
                    keys));
    right->addWidget(keys);

    // Select fields
    auto* selects = new Section(QStringLiteral("Select field"), this);
    // The shared pointer is captured by value into every field's getter and setter, so all three
    // fields read and write one value that outlives this constructor. It starts at "en", which the
    // open list below shows as checked.
    auto language = std::make_shared<QString>(QStringLiteral("en"));
    const std::vector<SelectField<QString>::Option> languages{
        {"auto", "Detect automatically"}, {"en", "English"}, {"de", "German"}, {"fr", "French"}};
    const auto select = [&](ButtonSize size, qreal minWidth, qreal maxWidth, const QString& state) {
        auto* field = new SelectField<QString>(
            languages, [language] { return *language; },
            [language](const QString& value) { *language = value; }, minWidth, maxWidth, size);
        // Both the field and its specimen are returned, because the medium field is needed again
        // after it is wrapped.
        return std::pair{field, specimen(field, state, selects)};
    };
    // Only this field is kept. Its list is shown standing alone beside it.
    const auto [openField, openSpecimen] =
        select(ButtonSize::medium, 148, 220, "medium 148–220, list open");
    selects->add(strip({select(ButtonSize::large, 180, 260, "large").second, openSpecimen,
                        select(ButtonSize::small, 120, 160, "small").second},
                       selects));
    // The list is built from the medium field and fixed to its size hint so it does not stretch in
    // the strip.
    auto* list = new SelectFieldList(*openField, selects);
    list->setFixedSize(list->sizeHint());
    // A single option whose label is longer than the 220 px maximum. The getter always returns 1,
    // so that option is current and the setter ignores choices.
    auto* longField = new SelectField<int>(
        {{1, QStringLiteral("Large v3 Turbo (compact) — 574 MB, recommended")}}, [] { return 1; },
        [](const int&) {}, 148, 220);
    // The getter returns 0, which matches neither key 1 nor 2, so the field shows the no-match
    // state.
    auto* none = new SelectField<int>(
        {{1, "One"}, {2, "Two"}}, [] { return 0; }, [](const int&) {}, 148, 220);
    selects->add(strip({specimen(list, "its list, English checked", selects),
                        specimen(longField, "long label, truncated", selects),
                        specimen(none, "no matching value", selects)},
                       selects));
    right->addWidget(selects);

    // Rows, dots and bars
    auto* rows = new Section(QStringLiteral("Rows, dots and bars"), this);
    // The toggle is passed to the row as its trailing widget.
    auto* rowToggle = new MonoToggle;
    rowToggle->setChecked(true);
    rows->add(new ListRow(QStringLiteral("01"), QStringLiteral("Launch at login"),
                          QStringLiteral("Start when you log in, quietly in the tray."), 52,
                          {rowToggle}));
    // Both nullopt arguments leave out the number and the detail line.
    rows->add(new ListRow(std::nullopt, QStringLiteral("Large v3 Turbo"), std::nullopt, 52,
                          {new SecondaryButton(QStringLiteral("Download"), ButtonSize::small)}));
    // The title is long enough to wrap to a second line, and the row carries two trailing widgets.
    rows->add(new ListRow(QStringLiteral("02"),
                          QStringLiteral("A much longer title that needs more room than the row "
                                         "has, so it wraps onto a second line"),
                          QStringLiteral("and a detail line"), 52,
                          {new StatusDot(Palette::green(), false, 8),
                           new TextButton(QStringLiteral("Delete"), {true, 28})}));
    // Bottom alignment sets dots and glyphs of different heights on one common bottom line.
    rows->add(strip({specimen(new StatusDot(Palette::red(), true, 10), "red, pulsing", rows),
                     specimen(new StatusDot(Palette::green(), false, 10), "green", rows),
                     specimen(new StatusDot(Palette::amber(), false, 10), "amber", rows),
                     specimen(new StatusDot(Palette::textTertiary(), false, 6), "6 px", rows),
                     specimen(new CapsuleGlyph(Palette::text()), "CapsuleGlyph", rows),
                     specimen(new CapsuleGlyph(Palette::green()), "green", rows)},
                    rows, Qt::AlignBottom));
    // A grid puts the captions in column 0 and the bars in column 1. Column 1's stretch gives the
    // bars all the remaining width.
    auto* bars = new QWidget(rows);
    auto* barGrid = new QGridLayout(bars);
    barGrid->setContentsMargins(0, 0, 0, 0);
    barGrid->setHorizontalSpacing(16);
    barGrid->setVerticalSpacing(10);
    // Besides 0 and 0.5, the list holds out-of-range values (1.3, −0.2) and NaN, to show what
    // ThinProgress draws for each. The labels use a real minus sign.
    const QList<std::pair<double, QString>> fractions{
        {0, "0"},
        {0.5, "0.5"},
        {1.3, "1.3"},
        {-0.2, "−0.2"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"}};
    for (int i = 0; i < fractions.size(); ++i) {
        barGrid->addWidget(
            caption(QStringLiteral("ThinProgress %1").arg(fractions[i].second), bars), i, 0);
        barGrid->addWidget(
            new ThinProgress(fractions[i].first, i == 1 ? Palette::green() : Palette::text(), bars),
            i, 1, Qt::AlignVCenter);
    }
    barGrid->setColumnStretch(1, 1);
    rows->add(bars);
    left->addWidget(rows);

    // The notch overlay
    const auto overlaySection = [this](const QString& title, const QList<QWidget*>& states) {
        auto* section = new Section(title, this);
        for (QWidget* state : states) {
            section->add(specimen(state, state->objectName(), section));
        }
        return section;
    };
    // The short band states go in the left column; the taller overlay states and the onboarding
    // rows go in the right.
    left->addWidget(overlaySection(QStringLiteral("Notch overlay"), overlayBandStates()));
    right->addWidget(
        overlaySection(QStringLiteral("Notch overlay, taller states"), overlayTallStates()));
    right->addWidget(overlaySection(QStringLiteral("Onboarding model list and practice field"),
                                    onboardingStates()));

    // The stretches pack each column's sections to the top, so the shorter column leaves space at
    // its bottom instead of spreading out.
    left->addStretch();
    right->addStretch();

    // The settings screen, one tab after the other across the page.
    auto* settings = new Section(QStringLiteral("Settings"), this);
    for (QWidget* state : settingsStates()) {
        settings->add(specimen(state, state->objectName(), settings));
    }
    page->addWidget(settings);

    // All popup states share one strip, side by side.
    auto* popups = new Section(QStringLiteral("Tray popup"), this);
    QList<QWidget*> popupSpecimens;
    for (QWidget* state : popupStates()) {
        popupSpecimens << specimen(state, state->objectName(), popups);
    }
    popups->add(strip(popupSpecimens, popups));
    page->addWidget(popups);

    // The first onboarding pages at their full size, two to a row
    auto* onboarding = new Section(QStringLiteral("Onboarding, first pages"), this);
    const QList<QWidget*> pages = welcomeAndPermissionPages();
    // mid(first, 2) takes up to two pages per row. Eight pages give rows starting at 0, 2, 4 and
    // 6; an odd count would leave one page alone in the last row.
    for (qsizetype first = 0; first < pages.size(); first += 2) {
        QList<QWidget*> row;
        for (QWidget* state : pages.mid(first, 2)) {
            row << specimen(state, state->objectName(), onboarding);
        }
        onboarding->add(strip(row, onboarding));
    }
    page->addWidget(onboarding);
}

// The closures run in the order they were queued, each a pressed button or a hover event. Nothing
// stops a second call, which would repeat them.
void GalleryPage::freezeStates() {
    for (const auto& freeze : m_freezers) {
        freeze();
    }
}
