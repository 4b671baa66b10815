// The model step as a user meets it: the model list, downloads from a loopback hub (progress,
// going on while it runs, a dropped connection and its resumption, cancelling), a full disk, and
// what a click stores.
#include "onboarding/ModelStep.h"

#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "core/TranscriptionService.h"
#include "design/DisplayTitle.h"
#include "design/Eyebrow.h"
#include "design/Rendering.h"
#include "onboarding/ModelRow.h"
#include "onboarding/RadioDot.h"
#include "onboarding/StepNavigation.h"
#include "onboarding/StepWidgets.h"
#include "platform/PreferencesStore.h"
#include "platform/SystemResources.h"
#include "resources/StringTable.h"
#include "shell/AppRouter.h"
#include "shell/StepScaffold.h"
#include "shell/WindowNotch.h"
#include "support/EventLoopWait.h"
#include "support/InstalledModel.h"
#include "support/LoopbackHub.h"
#include "support/ScopedEnvironment.h"
#include "support/SpokenPhrase.h"

#include <QFile>
#include <QStorageInfo>
#include <QTest>
#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace onboardingtest;

namespace {

// These are the catalogue ids the cases use. SetUp selects small, and several cases pick
// turbo-compact as the other model.
const QString small = QStringLiteral("small");
const QString compact = QStringLiteral("turbo-compact");

// Expectations go through the installed string table, so they match whatever language the step
// shows.
QString tr(const char* english) {
    return StringTable::localized(english);
}

// The empty pixel rows between the progress bar, drawn in `barColor` where a column near the
// panel's trailing end crosses it, and the line above it; -1 when there is no such bar.
int gapAboveBar(QWidget& panel, const QColor& barColor) {
    // Scans one column two pixels in from the right edge, top to bottom. At the first pixel near
    // the bar colour blended over the background, it walks up over exact background pixels. For
    // example, a bar at y=100 under a line ending at y=75 gives 24. It returns -1 when no pixel
    // matches or only background lies above.
    const QImage image = renderOver(panel, Palette::background());
    const int x = image.width() - 2;
    const QColor bar = over(barColor, Palette::background());
    for (int y = 0; y < image.height(); ++y) {
        if (near(image.pixelColor(x, y), bar)) {
            int above = y - 1;
            while (above >= 0 && image.pixelColor(x, above) == Palette::background()) {
                --above;
            }
            return above < 0 ? -1 : y - above - 1;
        }
    }
    return -1;
}

// The fixture runs over the shared ModelManager and AppSettings with a router of its own. The step
// is built only in enter, so a test can set the selection and statuses before the step exists, or
// change them while it is shown.
class ModelStepTest : public testing::Test {
protected:
    void SetUp() override {
        // Every case starts on the model step with small selected. The settings object is shared,
        // so this resets any selection an earlier case stored.
        router.setStep(OnboardingStep::model);
        settings.setSelectedModelId(small);
    }

    ModelStep& enter() {
        // A fresh step replaces any earlier one, so loops that call enter per case get a step
        // built on that case's selection and statuses.
        step = std::make_unique<ModelStep>(navigation, models, settings);
        step->resize(1000, 720);
        step->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(step.get()));
        settle();
        return *step;
    }
    // Lets queued button actions and redraws run.
    static void settle() { testsupport::spinFor(std::chrono::milliseconds(100)); }
    void click(const QString& text) {
        // When no button matches, the failure lists the texts of all buttons.
        QAbstractButton* found = button(*step, text);
        ASSERT_NE(found, nullptr) << text.toStdString() << " among "
                                  << buttons(*step).join(u", ").toStdString();
        QTest::mouseClick(found, Qt::LeftButton);
        settle();
    }
    ModelRow* row(const QString& id) const {
        for (ModelRow* candidate : step->findChildren<ModelRow*>()) {
            // Rows hidden within the step are skipped. The result is null when no visible row has
            // the id.
            if (candidate->modelId() == id && candidate->isVisibleTo(step.get())) {
                return candidate;
            }
        }
        return nullptr;
    }
    bool waitFor(const QString& id, ModelStatus::Case c) const {
        // Polls the shared manager's status for the id for up to 60 seconds.
        return testsupport::waitUntil([&] { return models.status(id).is(c); },
                                      std::chrono::seconds(60));
    }
    // A model complete on disk, as after an earlier download.
    void installModel(const QString& id) {
        ASSERT_TRUE(testsupport::installPhraseModel(models, id, QStringLiteral("hello world")));
    }
    // The volume's label, or the words for a volume without one.
    QString volumeName() const {
        // The volume is the one holding the models' base location. An unnamed volume falls back to
        // the localized generic name.
        const QString label = QStorageInfo(models.baseURL()).name();
        return label.isEmpty() ? tr("Macintosh HD") : label;
    }
    QByteArray preferencesFile() const {
        QFile file(platform::PreferencesStore::standard().filePath());
        // A missing or unreadable file reads as empty bytes, so before and after comparisons still
        // work.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    AppRouter router;
    StepNavigation navigation{router};
    ModelManager& models = ModelManager::shared();
    AppSettings& settings = AppSettings::shared();
    std::unique_ptr<ModelStep> step;
};

} // namespace

TEST_F(ModelStepTest, EntersOnTheSelectedModelWithTheRecommendedOneTagged) {
    const ModelDefinition recommended = ModelDefinition::recommended();
    enter();
    EXPECT_EQ(step->picked(), small);
    // With nothing on disk, the step offers exactly one Download button.
    EXPECT_EQ(buttons(*step).filter(tr("Download")).size(), 1);

    // Every row shows its size; the RECOMMENDED tag sits on exactly one, the ring on the selected
    // one.
    for (const ModelDefinition& model : ModelDefinition::all()) {
        ASSERT_NE(row(model.id), nullptr);
        EXPECT_EQ(row(model.id)->isChecked(), model.id == small);
        EXPECT_EQ(shows(*row(model.id), tr("Recommended").toUpper()), model.id == recommended.id);
        // A model not on disk states its download size in its row.
        EXPECT_EQ(row(model.id)->stateText(), sizeText(model.sizeMB));
    }
    EXPECT_TRUE(says(*step, tr("Pick a model.")));
    keepScreenshot(*step, QStringLiteral("model-step-list"));
    // The memory line is derived from the machine's physical memory, so the expectation uses the
    // same figure.
    EXPECT_TRUE(says(*step, ModelStep::memoryText(platform::physicalMemoryBytes())));
}

// A selection stored by another version is kept as it is: the page describes the recommended
// model, marks nothing, and Download stores the selection again without fetching anything.
TEST_F(ModelStepTest, AStoredModelOutsideTheCatalogueIsMarkedNowhereAndDownloadsNothing) {
    LoopbackHub hub;
    const ScopedEnvironment endpoint("HF_ENDPOINT", hub.endpoint().toEncoded());
    // A stalled hub holds any request open, so a fetch would show in its request log even though
    // it never finishes.
    hub.setFault(LoopbackHub::Fault::stall);
    const QString foreign = QStringLiteral("a-model-of-another-version");
    settings.setSelectedModelId(foreign);
    const ModelDefinition recommended = ModelDefinition::recommended();
    enter();
    EXPECT_EQ(step->picked(), foreign);
    for (const ModelDefinition& model : ModelDefinition::all()) {
        ASSERT_NE(row(model.id), nullptr);
        EXPECT_FALSE(row(model.id)->isChecked()) << model.id.toStdString();
        EXPECT_FALSE(row(model.id)->findChild<RadioDot*>()->isSelected());
    }
    EXPECT_TRUE(shows(*step->page()->notch(), recommended.name));
    EXPECT_TRUE(shows(*step->page()->notch(), sizeText(recommended.sizeMB)));
    keepScreenshot(*step, QStringLiteral("model-step-foreign-selection"));

    // Download stores the foreign id again as it is. No model leaves notDownloaded, the hub sees
    // no request, and the step stays on the model page.
    click(tr("Download"));
    EXPECT_EQ(platform::PreferencesStore::standard().string(QStringLiteral("selectedModelId")),
              foreign);
    for (const ModelDefinition& model : ModelDefinition::all()) {
        EXPECT_TRUE(models.status(model.id).is(ModelStatus::Case::notDownloaded))
            << model.id.toStdString();
    }
    EXPECT_TRUE(hub.requests().isEmpty());
    EXPECT_EQ(buttons(*step).filter(tr("Download")).size(), 1);
    EXPECT_EQ(router.step(), OnboardingStep::model);
}

TEST_F(ModelStepTest, AReadyModelReadsOnThisComputerAndContinueStoresItAndMovesOn) {
    installModel(small);
    enter();
    EXPECT_EQ(row(small)->stateText(), tr("on this Mac"));
    EXPECT_TRUE(shows(*step, tr("ready")));
    EXPECT_EQ(buttons(*step).filter(tr("Continue")).size(), 1);
    keepScreenshot(*step, QStringLiteral("model-step-ready"));
    // Continue on a ready model stores it and moves the router to the shortcut step.
    click(tr("Continue"));
    EXPECT_EQ(router.step(), OnboardingStep::shortcut);
    EXPECT_EQ(platform::PreferencesStore::standard().string(QStringLiteral("selectedModelId")),
              small);
}

TEST_F(ModelStepTest, ClickingRowsMovesTheMarkAndStoresNothing) {
    enter();
    // The raw preferences bytes are kept, so any write caused by a row click shows up as a
    // difference.
    const QByteArray before = preferencesFile();
    for (const ModelDefinition& model : ModelDefinition::all()) {
        // Each click moves both the checked state and the radio dot to that row alone.
        QTest::mouseClick(row(model.id), Qt::LeftButton, {}, QPoint(300, 20));
        settle();
        EXPECT_EQ(step->picked(), model.id);
        for (const ModelDefinition& other : ModelDefinition::all()) {
            EXPECT_EQ(row(other.id)->isChecked(), other.id == model.id);
            EXPECT_EQ(row(other.id)->findChild<RadioDot*>()->isSelected(), other.id == model.id);
        }
        // The notch names the marked model and its size.
        EXPECT_TRUE(shows(*step->page()->notch(), model.name));
    }
    EXPECT_EQ(preferencesFile(), before);
    EXPECT_EQ(settings.selectedModelId(), small);
}

TEST_F(ModelStepTest, TheFreeSpaceLineNamesTheVolumeTheModelsLiveOn) {
    enter();
    // The figure moves with whatever else writes to the disk; the volume stays.
    const QString ending = StringTable::format("%@ free on %@", {QString(), volumeName()});
    const QStringList all = texts(*step);
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const QString& text) {
        return text.endsWith(ending) && text.size() > ending.size();
    })) << all.join(u" | ").toStdString();
    // A volume without a label is never named by where it is mounted.
    ASSERT_TRUE(QStorageInfo(models.baseURL()).isValid());
    // The same ending built from the mount point must match no text.
    const QString mountPoint = QStorageInfo(models.baseURL()).rootPath();
    EXPECT_FALSE(std::any_of(all.begin(), all.end(), [&](const QString& text) {
        return text.endsWith(StringTable::format("%@ free on %@", {QString(), mountPoint}));
    })) << all.join(u" | ").toStdString();
}

TEST_F(ModelStepTest, ProgressShowsWholePercentsCutTowardZero) {
    struct Case {
        double fraction;
        const char* percent;
        const char* amount;
    };
    // 0.29 × 100 is 28.999… in binary; 0.29 × 488 is 141.52.
    const Case cases[] = {
        {0.29, "29%", "141 / 488 MB"},  {0.4973, "49%", "242 / 488 MB"},
        {0.999, "99%", "487 / 488 MB"}, {1.0, "100%", "488 / 488 MB"},
        {0.0, "0%", "0 / 488 MB"},      {std::nan(""), "0%", "0 / 488 MB"},
    };
    enter();
    for (const Case& c : cases) {
        // Each case replaces the statuses on the same step. For example, 0.4973 gives 49% and 242
        // / 488 MB, both cut toward zero, and NaN reads as 0.
        models.setStatuses({{small, ModelStatus::downloading({c.fraction, 488})}});
        settle();
        SCOPED_TRACE(c.percent);
        // The notch's percentage and the panel's line.
        EXPECT_EQ(withText<QLabel>(*step, QString::fromLatin1(c.percent)).size(), 2)
            << texts(*step).join(u" | ").toStdString();
        EXPECT_TRUE(shows(*step, QString::fromLatin1(c.amount)));
        EXPECT_TRUE(says(*step, tr("Downloading.")));
    }
    // The screenshot and the pixel check use a partial download.
    models.setStatuses({{small, ModelStatus::downloading({0.4973, 488})}});
    settle();
    keepScreenshot(*step, QStringLiteral("model-step-downloading"));
    // Drawn: the bar keeps its space below the row's closing hairline. Here the track shows at
    // the trailing end.
    EXPECT_EQ(gapAboveBar(*step->page()->rightPanel(), Palette::border()), 24);
    EXPECT_THAT(buttons(*step),
                testing::UnorderedElementsAre(tr("Back"), tr("Cancel"), tr("Continue")));
}

TEST_F(ModelStepTest, PreparingShowsAFullBarAndTheSetUpLine) {
    enter();
    // Preparing is checked with the bar in the text colour at the trailing end, that is, filled to
    // the end, with the same 24-pixel gap.
    models.setStatuses({{small, ModelStatus::preparing()}});
    settle();
    EXPECT_TRUE(shows(*step, tr("Setting up…").toLower()));
    EXPECT_TRUE(shows(*step, tr("Setting up for this Mac…")));
    keepScreenshot(*step, QStringLiteral("model-step-preparing"));
    EXPECT_EQ(gapAboveBar(*step->page()->rightPanel(), Palette::text()), 24);
    EXPECT_THAT(buttons(*step),
                testing::UnorderedElementsAre(tr("Back"), tr("Cancel"), tr("Continue")));
}

TEST_F(ModelStepTest, AnOtherFailureShowsItsMessageAsItIs) {
    // The markup in the message lets the check prove that the label's text is exactly the message
    // given.
    const QString message = QStringLiteral("The model file <b>is</b> not a model");
    // The status is set before enter, so the step opens directly on the failure.
    models.setStatuses({{small, ModelStatus::failed(DownloadFailure::other(message))}});
    enter();
    EXPECT_TRUE(shows(*step, message));
    // Without a network fraction, the percentage reads as zero.
    EXPECT_TRUE(shows(*step, ModelStep::percentText(0)));
    EXPECT_EQ(step->page()->findChild<Eyebrow*>()->displayFlag(), tr("stopped").toUpper());
    EXPECT_THAT(buttons(*step),
                testing::UnorderedElementsAre(tr("Back"), tr("Choose another"), tr("Resume")));
    keepScreenshot(*step, QStringLiteral("model-step-failed-other"));
    // Choose another puts small back to notDownloaded and brings its row back into the list.
    click(tr("Choose another"));
    EXPECT_TRUE(models.status(small).is(ModelStatus::Case::notDownloaded));
    EXPECT_NE(row(small), nullptr);
}

TEST_F(ModelStepTest, WithoutSpaceItOffersStorageAndSmallWhenSmallFits) {
    struct Case {
        QString picked;
        double freeMB;
        bool smallReady;      // Small is on disk already
        QStringList fitTexts; // the rows' accessories, in order
        bool smallStillFits;  // the second title line promises Small
    };
    // Small needs 1.4 × 488 = 683.2 MB, unless it is on disk already.
    const Case cases[] = {
        {compact, 500, false, {tr("Doesn’t fit"), tr("Doesn’t fit")}, false},
        {compact, 700, false, {tr("Doesn’t fit"), tr("Fits")}, true},
        {compact, 470, true, {tr("Doesn’t fit"), tr("Fits")}, true},
        {small, 500, false, {tr("Doesn’t fit")}, false},
        {small, 700, false, {tr("Doesn’t fit")}, false},
    };
    const QString title1 = tr("Not enough space") + u'.';
    // This is the title's height with both lines at the column width. A one-line title should be
    // about half of it.
    const int twoTitleLines =
        DisplayTitle(title1, tr("Small still fits."), 48).heightForWidth(StepScaffold::columnWidth);
    // For compact with 700 MB free, Small's 683.2 MB fits, so the second accessory reads Fits and
    // the title promises Small. At 500 MB neither model fits. With Small ready, even 470 MB is
    // enough. When Small itself is picked, only one accessory shows and Small is never promised.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked.toStdString() + " " + std::to_string(c.freeMB) +
                     (c.smallReady ? " with Small ready" : ""));
        settings.setSelectedModelId(c.picked);
        const double needed = ModelDefinition::find(c.picked)->sizeMB * 1.4;
        ModelStatuses statuses{
            {c.picked, ModelStatus::failed(DownloadFailure::noSpace(needed, c.freeMB))}};
        // A ready Small counts as fitting whatever the free space.
        if (c.smallReady) {
            statuses.insert(small, ModelStatus::ready());
        }
        models.setStatuses(statuses);
        enter();
        QStringList fits;
        // Fit labels are collected in the panel's child order and compared in order with the case.
        for (const QLabel* label : step->page()->rightPanel()->findChildren<QLabel*>()) {
            if (label->text() == tr("Fits") || label->text() == tr("Doesn’t fit")) {
                fits.append(label->text());
            }
        }
        EXPECT_EQ(fits, c.fitTexts);
        EXPECT_TRUE(says(*step, title1));
        EXPECT_EQ(says(*step, tr("Small still fits.")), c.smallStillFits);
        // Without its second line the title is one line high: the paragraph moves up.
        const auto* title = step->page()->leftColumn()->findChild<DisplayTitle*>();
        // The check allows one pixel either way for rounding.
        EXPECT_NEAR(title->height(), c.smallStillFits ? twoTitleLines : twoTitleLines / 2.0, 1);
        EXPECT_EQ(step->page()->findChild<Eyebrow*>()->displayFlag(), tr("no space").toUpper());
        EXPECT_TRUE(shows(
            *step, StringTable::format("Needs %@ to download and set up", {sizeText(needed)})));
        EXPECT_TRUE(
            shows(*step, StringTable::format("%@ free on %@", {sizeText(c.freeMB), volumeName()})));
        EXPECT_THAT(buttons(*step),
                    testing::UnorderedElementsAre(tr("Back"), tr("Open Storage"), tr("Use Small")));
        keepScreenshot(*step, QStringLiteral("model-step-no-space-%1-%2%3")
                                  .arg(c.picked)
                                  .arg(static_cast<int>(c.freeMB))
                                  .arg(c.smallReady ? QStringLiteral("-small-ready") : QString()));
    }
}

TEST_F(ModelStepTest, UseSmallTakesSmallAsItIsWhenItIsReadyOrOnItsWay) {
    LoopbackHub hub;
    const ScopedEnvironment endpoint("HF_ENDPOINT", hub.endpoint().toEncoded());
    // Small is really on disk, while the statuses below stand in for each state it could be in.
    installModel(small);
    // A download already running keeps what arrived rather than starting over.
    const ModelStatus statuses[] = {ModelStatus::ready(), ModelStatus::downloading({0.4, 488}),
                                    ModelStatus::preparing()};
    for (const ModelStatus& smallStatus : statuses) {
        SCOPED_TRACE(static_cast<int>(smallStatus.kind()));
        settings.setSelectedModelId(compact);
        // Compact needs 803.6 MB with 500 MB free, so the step opens on the no-space page offering
        // Use Small.
        models.setStatuses({{compact, ModelStatus::failed(DownloadFailure::noSpace(803.6, 500))},
                            {small, smallStatus}});
        enter();
        click(tr("Use Small"));
        EXPECT_EQ(step->picked(), small);
        EXPECT_EQ(settings.selectedModelId(), small);
        // Use Small leaves Small's status exactly as it was and sends nothing to the hub.
        EXPECT_EQ(models.status(small), smallStatus);
        EXPECT_TRUE(hub.requests().isEmpty());
        EXPECT_EQ(buttons(*step).filter(tr("Continue")).size(), 1);
    }
}

// Adds a loopback hub serving a phrase model under Small's file name, with HF_ENDPOINT pointed at
// it for the fixture's life. TearDown cancels any Small download so that it cannot carry into the
// next case.
class ModelStepDownloadTest : public ModelStepTest {
protected:
    void SetUp() override {
        ModelStepTest::SetUp();
        const ModelDefinition model = *ModelDefinition::find(small);
        hub.addFile(modelRepositoryId, ModelManager::modelFileName(model),
                    testsupport::phraseModel(QStringLiteral("hello world")));
    }
    void TearDown() override { models.cancelDownload(small); }

    LoopbackHub hub;
    // Declared after hub, so the hub exists when its endpoint is read. It is destroyed first,
    // before the hub.
    const ScopedEnvironment endpoint{"HF_ENDPOINT", hub.endpoint().toEncoded()};
};

TEST_F(ModelStepDownloadTest, ContinueWhileItRunsMovesOnAndLeavesTheDownloadRunning) {
    // The stalled hub keeps Small in the downloading state for the whole case.
    hub.setFault(LoopbackHub::Fault::stall);
    settings.setSelectedModelId(compact);
    enter();
    // A row click only moves the mark. Download is what stores small as the selection and starts
    // the fetch.
    QTest::mouseClick(row(small), Qt::LeftButton);
    settle();
    click(tr("Download"));
    ASSERT_TRUE(models.status(small).is(ModelStatus::Case::downloading));
    EXPECT_EQ(settings.selectedModelId(), small);
    EXPECT_TRUE(shows(*step, tr("Go on with setup — the download keeps running.")));
    click(tr("Continue"));
    EXPECT_EQ(router.step(), OnboardingStep::shortcut);
    // Leaving the step does not cancel the running download.
    EXPECT_TRUE(models.status(small).is(ModelStatus::Case::downloading));
}

TEST_F(ModelStepDownloadTest, CancelStopsTheDownloadAndShowsTheListAgain) {
    hub.setFault(LoopbackHub::Fault::stall);
    enter();
    click(tr("Download"));
    ASSERT_TRUE(models.status(small).is(ModelStatus::Case::downloading));
    click(tr("Cancel"));
    EXPECT_TRUE(models.status(small).is(ModelStatus::Case::notDownloaded));
    EXPECT_NE(row(small), nullptr);
    EXPECT_EQ(buttons(*step).filter(tr("Download")).size(), 1);
}

TEST_F(ModelStepDownloadTest, ADroppedConnectionStopsAndResumeFinishesWithARangeRequest) {
    // The hub drops the connection at 40%, so Small fails with a network failure recording about
    // 0.4 arrived.
    hub.setFault(LoopbackHub::Fault::dropAt40Percent);
    enter();
    click(tr("Download"));
    ASSERT_TRUE(waitFor(small, ModelStatus::Case::failed));
    settle();
    // A default Network is used when the failure is of another kind, so the check below fails
    // instead of reading an absent value.
    const double arrived = models.status(small)
                               .failure()
                               ->asNetwork()
                               .value_or(DownloadFailure::Network{})
                               .downloadedFraction;
    EXPECT_NEAR(arrived, 0.4, 0.05);
    EXPECT_TRUE(says(*step, tr("Download stopped.")));
    EXPECT_TRUE(shows(*step, tr("The connection dropped.")));
    EXPECT_TRUE(shows(*step, ModelStep::percentText(arrived)));
    EXPECT_TRUE(shows(*step->page()->notch(), tr("Paused").toLower()));
    EXPECT_THAT(buttons(*step),
                testing::UnorderedElementsAre(tr("Back"), tr("Choose another"), tr("Resume")));
    keepScreenshot(*step, QStringLiteral("model-step-stopped"));

    // With the fault cleared, Resume must fetch only the rest. The last request carries a Range
    // header that does not start at byte 0.
    hub.setFault(LoopbackHub::Fault::none);
    click(tr("Resume"));
    ASSERT_TRUE(waitFor(small, ModelStatus::Case::ready));
    settle();
    ASSERT_FALSE(hub.requests().isEmpty());
    const std::optional<QByteArray> range = hub.requests().last().range;
    ASSERT_TRUE(range.has_value());
    EXPECT_TRUE(range->startsWith("bytes=")) << range->toStdString();
    EXPECT_FALSE(range->startsWith("bytes=0-"));
    // Back on the list: the model is on this computer and the step waits for the user.
    EXPECT_EQ(row(small)->stateText(), tr("on this Mac"));
    // A finished download does not move the step on by itself. It waits for Continue.
    EXPECT_EQ(router.step(), OnboardingStep::model);
    click(tr("Continue"));
    EXPECT_EQ(router.step(), OnboardingStep::shortcut);
}
