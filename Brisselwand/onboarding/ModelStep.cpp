/*
 * Builds the model step's page and keeps it in line with the model manager. The manager's
 * statusesChanged signal and the user's actions all go through scheduleRedraw, which merges them
 * on a zero-interval single-shot timer. redraw then compares a Shape (marked id, status case,
 * failed status, ready models) with the last one built. If the shape changed, rebuild replaces the
 * whole StepScaffold; if not, only the progress labels and bars held in QPointers are updated.
 * rebuild chooses, for the marked model's status case, the left-column texts, the notch items, the
 * right panel and the buttons. Every button action is queued to run after the click that started
 * it.
 */
#include "onboarding/ModelStep.h"

#include "core/AppSettings.h"
#include "core/ModelDefinition.h"
#include "core/ModelManager.h"
#include "core/Percent.h"
#include "core/SystemSettings.h"
#include "design/Geist.h"
#include "design/Hairline.h"
#include "design/ListRow.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "design/SecondaryButton.h"
#include "design/StatusDot.h"
#include "design/TextButton.h"
#include "design/ThinProgress.h"
#include "onboarding/ModelList.h"
#include "onboarding/StepNavigation.h"
#include "onboarding/StepText.h"
#include "overlay/SymbolView.h"
#include "platform/SystemResources.h"
#include "resources/StringTable.h"
#include "shell/StepScaffold.h"
#include "shell/WindowNotch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int rowMinHeight = 64;
constexpr int barTopPadding = 24;
constexpr int lineTopPadding = 12;
constexpr int closingTopPadding = 16;
constexpr int notchBarWidth = 96;
constexpr qreal notchSymbolSize = 12;
// A download needs this many times a model's size free (the model manager's own test).
constexpr double downloadSpaceFactor = 1.4;

// Small is found in the catalogue by this id; if the catalogue has no such model, Small is never
// offered.
const QString smallId = QStringLiteral("small");

// Content with space above it. The space is a wrapper's: a bar of fixed height would lose its
// own margins.
QWidget* padded(QWidget* content, int top) {
    auto* wrapper = new QWidget;
    auto* column = new QVBoxLayout(wrapper);
    column->setContentsMargins(0, top, 0, 0);
    column->setSpacing(0);
    column->addWidget(content);
    return wrapper;
}

// A left and a right text across the panel, in the small monospaced face.
QWidget* progressLine(const QString& left, const QString& right, QLabel** leftLabel = nullptr,
                      QLabel** rightLabel = nullptr) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, lineTopPadding, 0, 0);
    QLabel* leading =
        styledText(left, Geist::font(Geist::Face::monoRegular, 13), Palette::textSecondary());
    QLabel* trailing =
        styledText(right, Geist::font(Geist::Face::monoRegular, 13), Palette::textSecondary());
    row->addWidget(leading);
    row->addStretch();
    row->addWidget(trailing);
    // Both out-parameters are optional. The downloading panel asks for both labels so that
    // showProgress can rewrite them in place; the other panels pass nothing.
    if (leftLabel) {
        *leftLabel = leading;
    }
    if (rightLabel) {
        *rightLabel = trailing;
    }
    return line;
}

QWidget* pausedBadge() {
    auto* badge = new QWidget;
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new StatusDot(Palette::amber(), false, 8, badge), 0, Qt::AlignVCenter);
    row->addWidget(styledText(StringTable::localized("Paused"),
                              Geist::font(Geist::Face::monoRegular, 13), Palette::amber()));
    return badge;
}

QLabel* closingText(const QString& text) {
    QLabel* label =
        styledText(text, Geist::font(Geist::Face::regular, 13), Palette::textSecondary());
    // Wrapping lets the long closing sentences break within the panel's width.
    label->setWordWrap(true);
    label->setContentsMargins(0, closingTopPadding, 0, 0);
    return label;
}

QLabel* fitLabel(bool fits) {
    return styledText(fits ? StringTable::localized("Fits") : StringTable::localized("Doesn’t fit"),
                      Geist::font(Geist::Face::monoRegular, 13),
                      fits ? Palette::green() : Palette::amber());
}

// A reported share as the bars and figures show it: within 0 to 1, and 0 when it is no number.
double shownFraction(double fraction) {
    // Examples: NaN gives 0, 1.3 gives 1, and -0.1 gives 0.
    return std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
}

// Whole megabytes cut toward zero. The product is nudged by a part in a trillion so that binary
// rounding (0.5 × 574 coming out as 286.99…) does not cost a megabyte.
qint64 wholeMB(double mb) {
    // Example: 0.29 × 100 comes out as 28.999999999999996; nudged it becomes about 29.00000000003,
    // and truncating gives 29 instead of 28.
    return static_cast<qint64>(std::trunc(mb * (1 + 1e-12)));
}

QString amountText(const DownloadProgress& progress, double sizeMB) {
    // The left figure is the clamped share times the manager's reported total; the right figure is
    // the catalogue size. Example: share 0.5 of totalMB 1200 with sizeMB 1200.7 gives "600 / 1200
    // MB".
    return QString::number(wholeMB(shownFraction(progress.fraction) * progress.totalMB)) +
           QStringLiteral(" / ") + QString::number(wholeMB(sizeMB)) + QStringLiteral(" MB");
}

} // namespace

ModelStep::ModelStep(StepNavigation& navigation, ModelManager& models, AppSettings& settings,
                     QWidget* parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_models(models)
    , m_settings(settings)
    , m_picked(settings.selectedModelId()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Zero-interval single-shot: status changes within one event-loop turn all restart this timer,
    // which leads to a single redraw after the current handler has returned.
    m_redraw.setSingleShot(true);
    m_redraw.setInterval(0);
    connect(&m_redraw, &QTimer::timeout, this, &ModelStep::redraw);
    connect(&m_models, &ModelManager::statusesChanged, this, &ModelStep::scheduleRedraw);
    // The first build runs at once: m_page is still null, so there is no old page or clicked
    // button to outlive.
    rebuild();
}

ModelStep::ModelStep(StepNavigation& navigation, QWidget* parent)
    : ModelStep(navigation, ModelManager::shared(), AppSettings::shared(), parent) {}

QString ModelStep::memoryText(std::uint64_t physicalMemoryBytes) {
    // Rounded to the nearest whole gibibyte. Example: 17179869184 bytes is exactly 16, giving "16
    // GB"; 8.4e9 bytes is about 7.82, giving "8 GB".
    const auto gibibytes = static_cast<qint64>(
        std::round(static_cast<double>(physicalMemoryBytes) / std::pow(2.0, 30)));
    return StringTable::format("%@ GB", {QString::number(gibibytes)});
}

QString ModelStep::percentText(double fraction) {
    return QString::number(wholePercent(fraction)) + u'%';
}

void ModelStep::pick(const QString& id) {
    // Only the mark changes. The stored selection stays as it was until a download, Use Small or
    // Continue writes it.
    m_picked = id;
    scheduleRedraw();
}

void ModelStep::startDownload(const QString& id) {
    // The selection is written before the download starts, so it stays stored even if the user
    // leaves the step while the download runs.
    m_settings.setSelectedModelId(id);
    m_models.download(id);
    scheduleRedraw();
}

void ModelStep::downloadPicked() {
    startDownload(m_picked);
}

void ModelStep::useSmall() {
    m_picked = smallId;
    // Small becomes the marked model whichever branch follows, so the page then describes Small.
    const ModelStatus status = m_models.status(smallId);
    if (status.is(ModelStatus::Case::ready) || status.is(ModelStatus::Case::downloading) ||
        status.is(ModelStatus::Case::preparing)) {
        // Already on this computer or on its way: a new download would throw away what arrived.
        m_settings.setSelectedModelId(smallId);
        scheduleRedraw();
        return;
    }
    startDownload(smallId);
}

void ModelStep::cancelDownload() {
    // Acts on the marked model. The redraw then shows whatever status the manager reports for it
    // afterwards.
    m_models.cancelDownload(m_picked);
    scheduleRedraw();
}

void ModelStep::openStorageSettings() {
    openSettings(QLatin1String(SettingsLink::storage));
}

void ModelStep::useAndContinue() {
    // Unlike the Continue on the downloading page, this one stores the selection before moving on.
    m_settings.setSelectedModelId(m_picked);
    m_navigation.nextStep();
}

ModelStep::Shape ModelStep::currentShape() const {
    const ModelStatus status = m_models.status(m_picked);
    // failure holds the whole status only in the failed case, so two failures that differ in any
    // detail are different shapes and the panel is rebuilt.
    Shape shape{m_picked, status.kind(), std::nullopt, {}};
    if (status.is(ModelStatus::Case::failed)) {
        shape.failure = status;
    }
    // Every catalogue model counts, not just the marked one, because each list row shows its own
    // ready state. A model turning ready anywhere changes the shape.
    for (const ModelDefinition& model : ModelDefinition::all()) {
        if (m_models.status(model.id).is(ModelStatus::Case::ready)) {
            shape.readyModels.append(model.id);
        }
    }
    return shape;
}

void ModelStep::scheduleRedraw() {
    // Starting an active single-shot timer restarts it, so calls made before it fires still give
    // one redraw.
    m_redraw.start();
}

void ModelStep::redraw() {
    // Any change in what decides the layout rebuilds the whole page.
    if (currentShape() != m_shape) {
        rebuild();
        return;
    }
    // Same shape: only the download figures can have moved, so the kept labels and bars are
    // rewritten. A status without progress leaves them untouched.
    if (const std::optional<DownloadProgress> progress = m_models.status(m_picked).progress()) {
        showProgress(*progress);
    }
}

void ModelStep::showProgress(const DownloadProgress& progress) {
    // Uses the same fallback to the recommended definition as rebuild, so the amount shows the
    // same size as the built page.
    const ModelDefinition definition =
        ModelDefinition::find(m_picked).value_or(ModelDefinition::recommended());
    // Each target is a QPointer. It is null on pages that never set it, such as the preparing or
    // failed pages, and it also reads as null once its widget has been deleted.
    if (m_notchPercent) {
        m_notchPercent->setText(percentText(progress.fraction));
    }
    if (m_notchBar) {
        m_notchBar->setFraction(shownFraction(progress.fraction));
    }
    if (m_panelBar) {
        m_panelBar->setFraction(shownFraction(progress.fraction));
    }
    if (m_progressAmount) {
        m_progressAmount->setText(amountText(progress, definition.sizeMB));
    }
    if (m_progressPercent) {
        m_progressPercent->setText(percentText(progress.fraction));
    }
}

void ModelStep::rebuild() {
    // Recorded first, so the next redraw compares against this very build.
    m_shape = currentShape();
    // Cleared because the old page is about to be replaced; only the downloading case sets them
    // again below.
    m_notchPercent = nullptr;
    m_notchBar = nullptr;
    m_panelBar = nullptr;
    m_progressAmount = nullptr;
    m_progressPercent = nullptr;
    const ModelStatus status = m_models.status(m_picked);
    // The texts of a model outside the catalogue come from the recommended one.
    const ModelDefinition definition =
        ModelDefinition::find(m_picked).value_or(ModelDefinition::recommended());
    const std::optional<DownloadFailure> failure = status.failure();
    const std::optional<DownloadFailure::NoSpace> noSpace =
        failure ? failure->asNoSpace() : std::nullopt;
    // Small as the way out of a full disk: another model than the one that did not fit, and
    // whether it fits is measured, not promised. A Small already on disk needs no space at all.
    const std::optional<ModelDefinition> small = ModelDefinition::find(smallId);
    // Example: a no-space failure for a model other than Small, with 3000 MB free and a Small of
    // 2000 MB. Since 2000 × 1.4 = 2800 ≤ 3000, Small is offered and fits. With 2500 MB free it is
    // offered but marked as not fitting, unless Small is already ready.
    const bool smallOffered = noSpace && small && small->id != definition.id;
    const bool smallFits = smallOffered && (m_models.status(smallId).is(ModelStatus::Case::ready) ||
                                            noSpace->freeMB >= small->sizeMB * downloadSpaceFactor);

    StepScaffoldSlots content;
    content.eyebrow = StringTable::localized("Model");
    // Queued, so the page holding the back control is not torn down while its click is still being
    // handled.
    content.onBack = [this] {
        QMetaObject::invokeMethod(
            this, [this] { m_navigation.previousStep(); }, Qt::QueuedConnection);
    };

    // The left column.
    switch (status.kind()) {
    case ModelStatus::Case::notDownloaded:
    case ModelStatus::Case::ready:
        content.title1 = StringTable::localized("Pick a model.");
        content.title2 = StringTable::localized("It runs locally.");
        content.bodyText = StringTable::format(
            "Picked for this Mac with %@ of memory. You can switch any time in Settings.",
            {memoryText(platform::physicalMemoryBytes())});
        break;
    case ModelStatus::Case::downloading:
    case ModelStatus::Case::preparing:
        content.title1 = StringTable::localized("Downloading.");
        content.title2 = StringTable::localized("Only this once.");
        content.bodyText =
            StringTable::localized("After this Brisselwand never needs the internet.");
        break;
    case ModelStatus::Case::failed:
        // A full disk and any other failure get different flags and texts. The second title
        // appears only when Small is offered and measured to fit.
        if (noSpace) {
            content.flag = StringTable::localized("no space");
            content.title1 = StringTable::localized("Not enough space") + u'.';
            if (smallFits) {
                content.title2 = StringTable::localized("Small still fits.");
            }
            content.bodyText = StringTable::localized(
                "Free up some space on the disk, or start with Small and switch later.");
        } else {
            content.flag = StringTable::localized("stopped");
            content.title1 = StringTable::localized("Download stopped.");
            content.title2 = StringTable::localized("What arrived is kept.");
            content.bodyText = StringTable::localized(
                "Resume picks up where it stopped. If it repeats, check Wi‑Fi or a VPN.");
        }
        break;
    }

    // The notch: the download symbol with a leading text, a gap, a trailing item.
    auto* leading = new QWidget;
    auto* leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    leadingRow->setSpacing(8);
    leadingRow->addWidget(new SymbolView(QStringLiteral("arrow.down.to.line"), notchSymbolSize,
                                         Palette::text(), notchSymbolSize, Geist::Face::regular,
                                         leading));
    // Starts as the model's name. Downloading replaces it with the percentage and preparing with
    // the setup text; the other cases keep the name.
    QLabel* leadingText = stateWord(definition.name, Palette::text());
    leadingRow->addWidget(leadingText);
    QWidget* trailing = nullptr;
    const std::optional<DownloadProgress> progress = status.progress();
    switch (status.kind()) {
    case ModelStatus::Case::notDownloaded:
        trailing = stateWord(sizeText(definition.sizeMB), Palette::textSecondary());
        break;
    case ModelStatus::Case::downloading: {
        // This label and the bar below are kept so that showProgress can update them without a
        // rebuild.
        leadingText->setText(percentText(progress->fraction));
        m_notchPercent = leadingText;
        auto* bar = new ThinProgress(shownFraction(progress->fraction), Palette::text());
        bar->setFixedWidth(notchBarWidth);
        m_notchBar = bar;
        trailing = bar;
        break;
    }
    case ModelStatus::Case::preparing:
        // Lowercased so the notch shows the setup text in the same casing as the other notch
        // words.
        leadingText->setText(StringTable::localized("Setting up…").toLower());
        trailing = stateWord(sizeText(definition.sizeMB), Palette::textSecondary());
        break;
    case ModelStatus::Case::ready:
        trailing = stateWord(StringTable::localized("ready"), Palette::green());
        break;
    case ModelStatus::Case::failed:
        // A full disk shows the free space reported by the failure; any other failure shows a
        // lowercased "paused".
        trailing = noSpace
                       ? stateWord(StringTable::format("%@ free", {sizeText(noSpace->freeMB)}),
                                   Palette::amber())
                       : stateWord(StringTable::localized("Paused").toLower(), Palette::amber());
        break;
    }
    // The spacer sits between the two items, pushing the trailing item to the far end of the
    // notch.
    content.notch = {leading, WindowNotch::spacer(), trailing};

    // The right-hand panel.
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Puts the marked model's name and detail on top, with optional accessories, followed by a
    // hairline. The downloading, preparing and stopped panels use it.
    const auto modelHeader = [&](const QList<QWidget*>& accessories) {
        column->addWidget(new ListRow(std::nullopt, definition.name, definition.detail(),
                                      rowMinHeight, accessories, panel));
        column->addWidget(new Hairline(panel));
    };
    switch (status.kind()) {
    case ModelStatus::Case::notDownloaded:
    case ModelStatus::Case::ready:
        // Clicks in the list go through pick, which only marks and schedules a redraw. The changed
        // shape then rebuilds the page, with the new row marked and the texts and buttons
        // following that model's status.
        column->addWidget(new ModelList(
            m_picked, m_models, [this](const QString& id) { pick(id); }, panel));
        break;
    case ModelStatus::Case::downloading: {
        modelHeader({});
        // The panel bar and both labels of the progress line are kept for in-place updates.
        auto* bar = new ThinProgress(shownFraction(progress->fraction), Palette::text(), panel);
        m_panelBar = bar;
        column->addWidget(padded(bar, barTopPadding));
        QLabel* amount = nullptr;
        QLabel* percent = nullptr;
        column->addWidget(progressLine(amountText(*progress, definition.sizeMB),
                                       percentText(progress->fraction), &amount, &percent));
        m_progressAmount = amount;
        m_progressPercent = percent;
        column->addWidget(
            closingText(StringTable::localized("Go on with setup — the download keeps running.")));
        break;
    }
    case ModelStatus::Case::preparing:
        modelHeader({});
        // Preparing has no share to show, so the bar is drawn full at 1.
        column->addWidget(padded(new ThinProgress(1, Palette::text(), panel), barTopPadding));
        column->addWidget(
            progressLine(StringTable::localized("Setting up for this Mac…"), QString()));
        // One literal: the whole text is the key of the string table.
        // clang-format off
        column->addWidget(closingText(StringTable::localized("macOS compiles the model for this Mac once — up to two minutes. Go on with setup meanwhile.")));
        // clang-format on
        break;
    case ModelStatus::Case::failed:
        if (noSpace) {
            // The needed figure comes from the failure, not from the catalogue size.
            column->addWidget(new ListRow(std::nullopt, definition.name,
                                          StringTable::format("Needs %@ to download and set up",
                                                              {sizeText(noSpace->neededMB)}),
                                          rowMinHeight, {fitLabel(false)}, panel));
            // Small's row shows its own size next to its detail, and fits or not as measured
            // above.
            if (smallOffered) {
                column->addWidget(
                    new ListRow(std::nullopt, small->name,
                                small->detail() + QStringLiteral(" · ") + sizeText(small->sizeMB),
                                rowMinHeight, {fitLabel(smallFits)}, panel));
            }
            column->addWidget(new Hairline(panel));
            column->addWidget(ModelList::freeSpaceLine(noSpace->freeMB, m_models));
        } else {
            // A network failure carries the share that had arrived, and the bar and percentage
            // show it. Any other failure shows an empty bar at 0 and its own message.
            const std::optional<DownloadFailure::Network> network = failure->asNetwork();
            const double arrived = network ? network->downloadedFraction : 0;
            modelHeader({pausedBadge()});
            column->addWidget(
                padded(new ThinProgress(arrived, Palette::amber(), panel), barTopPadding));
            column->addWidget(progressLine(StringTable::localized("Paused"), percentText(arrived)));
            column->addWidget(closingText(network
                                              ? StringTable::localized("The connection dropped.")
                                              : failure->asOther()->message));
        }
        break;
    }
    column->addStretch();
    content.right = panel;

    // The buttons: at most one secondary action, then exactly one main button. Their actions
    // run after the click is handled, since most of them replace the page holding the button.
    const auto button = [this](QAbstractButton* made, auto action) {
        // Queued: for example, a Use Small click leads to a page rebuild that deletes this button,
        // and the queue lets that happen only after the click's handling has returned.
        connect(made, &QAbstractButton::clicked, this, action, Qt::QueuedConnection);
        return made;
    };
    switch (status.kind()) {
    case ModelStatus::Case::notDownloaded:
        // Download stores the marked model as selected and starts it.
        content.trailing = {button(makeMainButton(StringTable::localized("Download")),
                                   [this] { downloadPicked(); })};
        break;
    case ModelStatus::Case::ready:
        content.trailing = {button(makeMainButton(StringTable::localized("Continue")),
                                   [this] { useAndContinue(); })};
        break;
    case ModelStatus::Case::downloading:
    case ModelStatus::Case::preparing:
        // Cancel comes first, as the secondary action; Continue is the main button.
        content.trailing = {
            button(new TextButton(StringTable::localized("Cancel"), {false, 36}),
                   [this] { cancelDownload(); }),
            // Goes on only; the download keeps running and nothing is stored.
            button(makeMainButton(StringTable::localized("Continue")),
                   [this] { m_navigation.nextStep(); }),
        };
        break;
    case ModelStatus::Case::failed:
        if (noSpace) {
            content.trailing = {
                button(
                    new SecondaryButton(StringTable::localized("Open Storage"), ButtonSize::medium),
                    [this] { openStorageSettings(); }),
                button(makeMainButton(StringTable::localized("Use Small")), [this] { useSmall(); }),
            };
        } else {
            // Choose another cancels the stopped download of the marked model; Resume starts the
            // same model's download again.
            content.trailing = {
                button(new SecondaryButton(StringTable::localized("Choose another"),
                                           ButtonSize::medium),
                       [this] { cancelDownload(); }),
                button(makeMainButton(StringTable::localized("Resume")),
                       [this] { downloadPicked(); }),
            };
        }
        break;
    }

    // The page receives the content by move; every widget built above becomes part of it.
    auto* page = new StepScaffold(std::move(content), this);
    if (m_page) {
        // The new page takes the old page's place in the layout. The old page is hidden at once
        // and deleted only after control returns to the event loop.
        layout()->replaceWidget(m_page, page);
        m_page->hide();
        m_page->deleteLater();
        // A child created under a widget that is already shown stays hidden until shown.
        page->show();
    } else {
        layout()->addWidget(page);
    }
    m_page = page;
}
