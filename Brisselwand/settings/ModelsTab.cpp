/*
 * Builds the models page: one row per catalogue model, whose accessory holds status-dependent
 * controls and the model's size, then a memory-and-disk section. ModelsTab keeps one
 * StatusControls per row in catalogue order. Whenever the manager reports new statuses or the
 * selected model changes, updateRows hands each one its status. StatusControls rebuilds its
 * widgets only when the ControlsShape differs; otherwise it just moves the progress bar. The disk
 * figure is measured on a worker thread at construction, after a deletion and whenever some
 * model's status kind changes, and a counter drops any answer that a newer request has overtaken.
 */
#include "settings/ModelsTab.h"

#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "design/Geist.h"
#include "design/ListRow.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "design/RowList.h"
#include "design/SecondaryButton.h"
#include "design/StatusDot.h"
#include "design/StyledLabel.h"
#include "design/TextButton.h"
#include "design/ThinProgress.h"
#include "platform/FileManager.h"
#include "resources/StringTable.h"
#include "settings/AccessoryBox.h"
#include "settings/OffMainThread.h"
#include "settings/SettingControls.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsSection.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Gap between the model list and the memory section in the tab's column.
constexpr int partSpacing = 32;
constexpr qreal modelRowHeight = 64;
constexpr int accessorySpacing = 12;
constexpr int inUseSpacing = 8;
constexpr qreal textSize = 13;
constexpr int sizeColumnWidth = 64;
constexpr int progressWidth = 96;
constexpr qreal dotSize = 8;
constexpr qreal textButtonHeight = 28;

// A fixed status word ("Setting up…", "In use", "Paused", "Not enough space") in the regular face
// at textSize.
QLabel* stateLabel(const QString& content, const QColor& color) {
    return new StyledLabel(content, Geist::font(Geist::Face::regular, textSize), color);
}

// A failure's own message on one line. It takes all the room the row leaves beside the model's
// texts; a message longer than that is cut with an ellipsis on screen and read in full by screen
// readers and the tooltip.
class MessageLabel : public StyledLabel {
public:
    // simplified() collapses line breaks and runs of spaces, so the stored text stays on one line;
    // the tooltip and accessible name get the message unaltered. The Expanding policy lets the
    // label take whatever width the row leaves over.
    explicit MessageLabel(const QString& message)
        : StyledLabel(QString(), Geist::font(Geist::Face::regular, textSize), Palette::amber())
        , message_(message.simplified()) {
        setToolTip(message);
        setAccessibleName(message);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setText(message_);
    }

    // Whole pixels enough for the whole message: the ellipsis comes as soon as the text is a
    // fraction of a pixel wider than the label.
    QSize sizeHint() const override {
        // A floating-point advance of, say, 211.3 px becomes 212, so a label given its hint width
        // shows the message whole.
        return {static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(message_))),
                StyledLabel::sizeHint().height()};
    }
    // The label may shrink to the width of a lone ellipsis, so a long message gives way before the
    // buttons beside it do.
    QSize minimumSizeHint() const override {
        return {fontMetrics().horizontalAdvance(QStringLiteral("…")),
                StyledLabel::minimumSizeHint().height()};
    }

protected:
    // The base class handles the resize first, so width() already holds the new size when the text
    // is elided.
    void resizeEvent(QResizeEvent* event) override {
        StyledLabel::resizeEvent(event);
        // The text is always elided from the full message_ rather than the current text, so
        // widening the label again restores words that a narrower size had cut.
        setText(fontMetrics().elidedText(message_, Qt::ElideRight, width()));
    }

private:
    QString message_;
};

// Which controls a status calls for; a change of it rebuilds the controls, anything else (a
// download's progress) updates them in place.
struct ControlsShape {
    // The status case alone decides most of the controls.
    ModelStatus::Case kind;
    // Set only for a ready model that is also selected, so a selected model that is still
    // downloading has the same shape as an unselected one.
    bool inUse;
    int failure; // 0 none, 1 network, 2 no space, 3 other
    QString message;
    bool operator==(const ControlsShape&) const = default;
};

// The download's progress is left out of the shape, so a new fraction never compares unequal.
// Example: a selected ready model gives {ready, true, 0, ""}; once deselected it gives {ready,
// false, 0, ""}, and "In use" gives way to Delete and Use.
ControlsShape shapeOf(const ModelStatus& status, bool inUse) {
    ControlsShape shape{status.kind(), status.is(ModelStatus::Case::ready) && inUse, 0, {}};
    if (const std::optional<DownloadFailure> failure = status.failure()) {
        if (failure->asNetwork()) {
            shape.failure = 1;
        } else if (failure->asNoSpace()) {
            shape.failure = 2;
        } else {
            shape.failure = 3;
            // Only this kind carries its text, so a changed message rebuilds the MessageLabel.
            shape.message = failure->asOther()->message;
        }
    }
    return shape;
}

// The status part of a model row's accessory.
class StatusControls : public AccessoryBox {
public:
    StatusControls(const ModelDefinition& model, ModelManager& models, ModelsTab& tab)
        : AccessoryBox(accessorySpacing)
        , model_(model)
        , models_(models)
        , tab_(tab) {}

    // shape_ starts empty, so the first call always builds controls.
    void show(const ModelStatus& status, bool inUse) {
        const ControlsShape shape = shapeOf(status, inUse);
        if (shape_ == shape) {
            // progress_ is set only while the current shape is a download, so only a downloading
            // status has its fraction read here.
            if (progress_ != nullptr) {
                progress_->setFraction(status.progress()->fraction);
            }
            return;
        }
        shape_ = shape;
        // Cleared first: controlsFor sets it again only when it builds a download's bar, and no
        // other shape has a bar to update.
        progress_ = nullptr;
        setWidgets(controlsFor(status, shape));
    }

private:
    // Each button's handler calls the manager or the tab with model_; the outcome comes back as a
    // new status through updateRows, not by changing these widgets here.
    QList<QWidget*> controlsFor(const ModelStatus& status, const ControlsShape& shape) {
        switch (status.kind()) {
        case ModelStatus::Case::notDownloaded:
            return {primary(StringTable::localized("Download"))};
        case ModelStatus::Case::downloading: {
            progress_ = new ThinProgress(status.progress()->fraction, Palette::text());
            progress_->setFixedWidth(progressWidth);
            // The model's name lets a screen reader tell which download the bar belongs to.
            progress_->setAccessibleName(model_.name);
            auto* cancel =
                new TextButton(StringTable::localized("Cancel"), {false, textButtonHeight});
            connect(cancel, &QAbstractButton::clicked, this,
                    [this] { models_.cancelDownload(model_.id); });
            return {progress_, cancel};
        }
        case ModelStatus::Case::preparing:
            return {stateLabel(StringTable::localized("Setting up…"), Palette::textSecondary())};
        case ModelStatus::Case::ready:
            // The selected model shows only the dot and the word, with no Delete or Use button.
            if (shape.inUse) {
                auto* inUseMark = new QWidget;
                auto* line = new QHBoxLayout(inUseMark);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(inUseSpacing);
                line->addWidget(new StatusDot(Palette::green(), false, dotSize));
                line->addWidget(
                    stateLabel(StringTable::localized("In use"), Palette::textSecondary()));
                return {inUseMark};
            } else {
                auto* remove =
                    new TextButton(StringTable::localized("Delete"), {true, textButtonHeight});
                connect(remove, &QAbstractButton::clicked, this,
                        [this] { models_.deleteModel(model_.id); });
                auto* use = new SecondaryButton(StringTable::localized("Use"), ButtonSize::small);
                connect(use, &QAbstractButton::clicked, this, [this] { tab_.useModel(model_); });
                return {remove, use};
            }
        case ModelStatus::Case::failed:
            // Resume calls the same download as the Download button.
            if (shape.failure == 1) {
                // A network failure can pick up where it stopped.
                return {stateLabel(StringTable::localized("Paused"), Palette::amber()),
                        primary(StringTable::localized("Resume"))};
            }
            // With no space, a fixed word is shown; for any other failure, the failure's own
            // message is shown. Both come with a Retry button that downloads again.
            return {shape.failure == 2
                        ? stateLabel(StringTable::localized("Not enough space"), Palette::amber())
                        : new MessageLabel(shape.message),
                    secondaryDownload(StringTable::localized("Retry"))};
        }
        // Reached only for a kind outside the listed cases; the accessory is then empty.
        return {};
    }

    // Shared by Download and Resume; it starts model_'s download.
    QWidget* primary(const QString& title) {
        auto* button =
            new PrimaryButton(title, {ButtonSize::small, std::nullopt, std::nullopt, false});
        connect(button, &QAbstractButton::clicked, this, [this] { models_.download(model_.id); });
        return button;
    }

    // Retry's button: the same action in the secondary style.
    QWidget* secondaryDownload(const QString& title) {
        auto* button = new SecondaryButton(title, ButtonSize::small);
        connect(button, &QAbstractButton::clicked, this, [this] { models_.download(model_.id); });
        return button;
    }

    // Held by value; the button handlers read its id through this.
    ModelDefinition model_;
    ModelManager& models_;
    ModelsTab& tab_;
    std::optional<ControlsShape> shape_;
    ThinProgress* progress_ = nullptr;
};

// The monospaced face, right alignment and a 64 px minimum width line up sizes of different
// lengths in one column across the rows.
QWidget* sizeLabel(double sizeMB) {
    QLabel* size =
        new StyledLabel(sizeText(sizeMB), Geist::font(Geist::Face::monoRegular, textSize),
                        Palette::textSecondary());
    size->setMinimumWidth(sizeColumnWidth);
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return size;
}

// A model row's accessory: the status controls, then the size, 12 apart.
QWidget* modelAccessory(QWidget* controls, QWidget* size) {
    auto* accessory = new AccessoryBox(accessorySpacing);
    accessory->setWidgets({controls, size});
    return accessory;
}

// Fills the sentence's %@ with sizeText's rendering of mb, or with an ellipsis while mb is empty.
QString diskTitle(std::optional<double> mb) {
    // Until the first measurement arrives the figure stays blank rather than a wrong 0.
    return StringTable::format("Models take %@ on disk",
                               {mb ? sizeText(*mb) : QStringLiteral("…")});
}

} // namespace

// statusControls_ is filled in the same order as ModelDefinition::all(), which updateRows relies
// on when it indexes both by position.
ModelsTab::ModelsTab(ModelManager& models, AppSettings& settings, QWidget* parent)
    : QWidget(parent)
    , models_(models)
    , settings_(settings) {
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(partSpacing);

    QList<QWidget*> rows;
    for (const ModelDefinition& model : ModelDefinition::all()) {
        auto* controls = new StatusControls(model, models_, *this);
        statusControls_.append(controls);
        auto* row = new ListRow(std::nullopt, model.name, model.detail(), modelRowHeight,
                                {modelAccessory(controls, sizeLabel(model.sizeMB))});
        row->setObjectName(model.id);
        // The catalogue's short texts keep their lines; a failure message takes the room left.
        row->keepTextsOnOneLine();
        rows.append(row);
    }
    body->addWidget(new RowList(rows, this));
    body->addWidget(memorySection());
    body->addStretch(1);

    // Both signals run the same refresh: a status change and a change of selection can each alter
    // the controls.
    connect(&models_, &ModelManager::statusesChanged, this, &ModelsTab::updateRows);
    connect(&settings_, &AppSettings::selectedModelIdChanged, this, &ModelsTab::updateRows);
    connect(&models_, &ModelManager::modelDeleted, this, &ModelsTab::measureDiskUsage);
    // On this first pass kinds_ is empty, so any model not in notDownloaded already starts a
    // measurement; the call below then starts another, and only that newer one is shown.
    updateRows();
    measureDiskUsage();
}

// diskRow_ is kept so showDiskUsage can retitle it; it starts with the blank figure.
QWidget* ModelsTab::memorySection() {
    using SettingControls::bind;
    const QString unloadTitle = StringTable::localized("Free memory when idle");
    auto* reveal =
        new TextButton(StringTable::localized("Show in Finder"), {false, textButtonHeight});
    connect(reveal, &QAbstractButton::clicked, this, &ModelsTab::revealModelsFolder);
    diskRow_ = new SettingsRow(diskTitle(std::nullopt), std::nullopt, {reveal});
    return new SettingsSection(
        StringTable::localized("Memory and disk"),
        {
            new SettingsRow(
                unloadTitle,
                StringTable::localized("The next dictation starts a couple of seconds slower"),
                {SettingControls::select<qint64>({{10, StringTable::localized("After 10 min")},
                                                  {30, StringTable::localized("After 30 min")},
                                                  {0, StringTable::localized("Never")}},
                                                 bind(settings_, &AppSettings::unloadAfterMinutes,
                                                      &AppSettings::setUnloadAfterMinutes,
                                                      &AppSettings::unloadAfterMinutesChanged),
                                                 unloadTitle)}),
            diskRow_,
        },
        this);
}

void ModelsTab::updateRows() {
    bool kindChanged = false;
    const QList<ModelDefinition>& catalogue = ModelDefinition::all();
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        const ModelDefinition& model = catalogue[i];
        const ModelStatus status = models_.status(model.id);
        // The cast holds because the constructor put only StatusControls into statusControls_.
        static_cast<StatusControls*>(statusControls_[i])
            ->show(status, settings_.selectedModelId() == model.id);
        // A model not yet recorded counts as notDownloaded. Example: on the first update a ready
        // model reads notDownloaded, differs from ready, is recorded and sets kindChanged.
        if (kinds_.value(model.id, ModelStatus::Case::notDownloaded) != status.kind()) {
            kinds_.insert(model.id, status.kind());
            kindChanged = true;
        }
    }
    // Progress reports come many times a second and leave the disk figure alone; a new kind of
    // status (a download begun, finished or cancelled) measures again.
    if (kindChanged) {
        measureDiskUsage();
    }
}

// Example: if request 1 is still running when request 2 starts, measurement_ is 2, and answer 1 is
// dropped whether it arrives before or after answer 2.
void ModelsTab::measureDiskUsage() {
    const quint64 measurement = ++measurement_;
    // The manager lives for the whole process and only reads its folder here.
    const ModelManager* models = &models_;
    // The result reaches the main thread only while this tab still exists.
    runOffMainThread<double>(
        *this, [models] { return models->diskUsageMB(); },
        [this, measurement](const double& mb) {
            if (measurement == measurement_) {
                showDiskUsage(mb);
            }
        });
}

// The stored figure backs diskUsageShown(), which is why it is set before the signal.
void ModelsTab::showDiskUsage(double mb) {
    diskUsage_ = mb;
    diskRow_->titleLabel()->setText(diskTitle(mb));
    emit diskUsageShownChanged();
}

void ModelsTab::useModel(const ModelDefinition& model) {
    // The setting's change signal then runs updateRows, which moves the "In use" mark.
    settings_.setSelectedModelId(model.id);
}

void ModelsTab::revealModelsFolder() {
    // Opens the manager's base folder in the platform's file manager.
    platform::revealInFileManager(models_.baseURL());
}
