// The shortcut step: the notch follows the hold key, and both selects store their keys at once.
#include "onboarding/ShortcutStep.h"

#include "core/AppSettings.h"
#include "core/ModelManager.h"
#include "design/SelectField.h"
#include "design/SelectFieldList.h"
#include "dictation/RecordingCoordinator.h"
#include "dictation/ShortcutRecorder.h"
#include "onboarding/ShortcutKeys.h"
#include "onboarding/StepNavigation.h"
#include "onboarding/StepWidgets.h"
#include "platform/PreferencesStore.h"
#include "resources/StringTable.h"
#include "shell/AppRouter.h"
#include "shell/LanguageOptions.h"
#include "shell/StepScaffold.h"
#include "shell/WindowNotch.h"
#include "support/EventLoopWait.h"
#include "support/InstalledModel.h"
#include "support/OwnServices.h"
#include "support/XTestKeyboard.h"

#include <QTest>
#include <gtest/gtest.h>

// Xlib's macros must not reach the headers above.
// clang-format off
#include <X11/keysym.h>
// clang-format on

using namespace onboardingtest;

namespace {

// Compares expected texts in whatever language the string table is running, so the expectations
// hold under any localization.
QString tr(const char* english) {
    return StringTable::localized(english);
}

// The stored text of a preference, read back from the file as the next launch would.
std::optional<QString> stored(const char* key) {
    // A fresh store opened on the standard store's file path reads what is in the file itself, not
    // what the shared settings hold in memory, so a value counts only once it has been written
    // out.
    return platform::PreferencesStore(platform::PreferencesStore::standard().filePath())
        .string(QLatin1String(key));
}

// The select a screen reader knows by that name.
SelectFieldBase* selectNamed(const QWidget& step, const QString& name) {
    // Every SelectFieldBase descendant is searched, hidden ones included, and the first with
    // exactly this accessible name wins. If two share a name, findChildren order decides.
    for (SelectFieldBase* select : step.findChildren<SelectFieldBase*>()) {
        if (select->accessibleName() == name) {
            return select;
        }
    }
    // Callers check for this null with ASSERT_NE before using the select.
    return nullptr;
}

} // namespace

TEST(ShortcutStep, TheHoldKeySelectStoresItsKeyAndTheNotchFollows) {
    AppRouter router;
    StepNavigation navigation(router);
    AppSettings& settings = AppSettings::shared();
    // The step is built after this, so the notch starts from a known key. The last case below
    // returns to rightOption, leaving the shared settings as they began.
    settings.setHoldKey(HoldKey::rightOption);
    ShortcutStep step(navigation, settings);
    step.resize(1000, 720);
    step.show();
    const WindowNotch& notch = *step.page()->notch();
    EXPECT_EQ(step.keycaps(), shortcutKeycapLabels());
    EXPECT_TRUE(shows(notch, StringTable::format("or hold %@", {tr("⌥")})));

    auto* select = selectNamed(step, tr("Hold to talk"));
    ASSERT_NE(select, nullptr);
    // Four options: index 0 is rightOption, 1 rightCommand, 2 function and 3 off, as the table
    // below relies on.
    ASSERT_EQ(select->optionCount(), 4);
    // Each case holds the option index to choose, the key the settings must then hold, the exact
    // string expected in the preferences file, and the notch line. An empty notch line means the
    // hold key is off.
    const struct {
        int option;
        HoldKey key;
        const char* stored;
        QString notchText;
    } cases[] = {
        {1, HoldKey::rightCommand, "rightCommand", StringTable::format("or hold %@", {tr("⌘")})},
        {2, HoldKey::function, "function", StringTable::format("or hold %@", {tr("fn")})},
        {3, HoldKey::off, "off", QString()},
        {0, HoldKey::rightOption, "rightOption", StringTable::format("or hold %@", {tr("⌥")})},
    };
    // The cases run in order, and each starts from the previous choice, so every choose is a real
    // change. Ending on option 0 restores the starting key.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(select->optionLabel(c.option), holdKeyLabel(c.key));
        select->choose(c.option);
        // The short spin lets queued updates reach the settings, the file and the notch before
        // they are checked.
        testsupport::spinFor(std::chrono::milliseconds(20));
        EXPECT_EQ(settings.holdKey(), c.key);
        EXPECT_EQ(stored("holdKey"), QString::fromLatin1(c.stored));
        // With the hold key off there is no "or hold" line, so the notch speaks only the keycaps
        // joined by ", ".
        if (c.notchText.isEmpty()) {
            EXPECT_EQ(notch.spokenText(), step.keycaps().join(QStringLiteral(", ")));
        } else {
            EXPECT_TRUE(shows(notch, c.notchText)) << notch.spokenText().toStdString();
        }
    }
}

TEST(ShortcutStep, TheLanguageSelectStoresTheBareCode) {
    AppRouter router;
    StepNavigation navigation(router);
    AppSettings& settings = AppSettings::shared();
    ShortcutStep step(navigation, settings);
    auto* select = selectNamed(step, tr("Speech language"));
    ASSERT_NE(select, nullptr);
    // Each option pairs a bare language code with its label; option 0 is the automatic detection
    // entry.
    const auto options = languageOptions();
    ASSERT_EQ(select->optionCount(), static_cast<int>(options.size()));
    EXPECT_EQ(select->optionLabel(0), tr("Detect automatically"));
    // German's index is its distance from the start of the options, found by its "de" code.
    const int german = static_cast<int>(
        std::find_if(options.begin(), options.end(),
                     [](const auto& option) { return option.first == QStringLiteral("de"); }) -
        options.begin());
    // A stored code the engine cannot use reads as what dictation does with it.
    settings.setLanguageCode(QStringLiteral("zz"));
    // The select shows "zz" as automatic detection, yet the file still holds "zz". Displaying the
    // value must not rewrite what is stored.
    EXPECT_EQ(select->currentLabel(), tr("Detect automatically"));
    EXPECT_EQ(stored("languageCode"), QStringLiteral("zz"));
    // No spin follows, so the setting and the file are both expected to change as soon as choose
    // returns.
    select->choose(german);
    EXPECT_EQ(settings.languageCode(), QStringLiteral("de"));
    EXPECT_EQ(stored("languageCode"), QStringLiteral("de"));
    EXPECT_EQ(select->currentLabel(), options[static_cast<std::size_t>(german)].second);
}

TEST(ShortcutStep, ContinueMovesToThePracticeStep) {
    AppRouter router;
    // Starting from the shortcut step makes the move to the practice step observable on the
    // router.
    router.setStep(OnboardingStep::shortcut);
    StepNavigation navigation(router);
    ShortcutStep step(navigation, AppSettings::shared());
    QTest::mouseClick(button(step, tr("Continue")), Qt::LeftButton);
    testsupport::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(router.step(), OnboardingStep::test);
}

TEST(ShortcutStep, ARecordedCombinationShowsInTheNotchAndStartsADictation) {
    RUN_IN_OWN_SERVICES();
    AppSettings& settings = AppSettings::shared();
    settings.setSelectedModelId(QStringLiteral("small"));
    ModelManager& models = ModelManager::shared();
    ASSERT_TRUE(testsupport::installPhraseModel(models, QStringLiteral("small"),
                                                QStringLiteral("hello world")));
    RecordingCoordinator& coordinator = RecordingCoordinator::shared();
    // The coordinator must be running for the recorded combination to start a dictation later.
    coordinator.start();

    AppRouter router;
    StepNavigation navigation(router);
    ShortcutStep step(navigation, settings);
    step.resize(1000, 720);
    step.show();
    // XTest events go to the active window, so the test waits for activation before clicking or
    // typing.
    step.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&step));
    auto* recorder = step.findChild<ShortcutRecorder*>();
    ASSERT_NE(recorder, nullptr);
    QTest::mouseClick(recorder->field(), Qt::LeftButton);
    // Keys are sent only once the recorder reports recording; sent earlier, they would reach
    // nothing that stores them.
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder->isRecording(); }));
    // Control+Alt+D is expected to read back as the localized ⌘ and ⌥ labels followed by D.
    testsupport::XTestKeyboard().chord({XK_Control_L, XK_Alt_L, XK_D});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !recorder->isRecording(); }));
    // The longer spin gives the new combination time to be stored and taken up before it is
    // checked and pressed.
    testsupport::spinFor(std::chrono::milliseconds(200));

    // Stored by the facility, shown in the notch at once.
    const QStringList keys{tr("⌘"), tr("⌥"), QStringLiteral("D")};
    EXPECT_EQ(step.keycaps(), keys);
    EXPECT_EQ(shortcutKeycapLabels(), keys);
    EXPECT_TRUE(step.page()->notch()->spokenText().startsWith(keys.join(QStringLiteral(", "))))
        << step.page()->notch()->spokenText().toStdString();

    // The new combination starts a dictation, and stops it again.
    testsupport::XTestKeyboard().chord({XK_Control_L, XK_Alt_L, XK_D});
    // The same chord now toggles dictation: the first press must reach recording, the second must
    // return to idle.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return coordinator.phase().kind == RecordingCoordinator::Phase::Kind::recording; }));
    testsupport::XTestKeyboard().chord({XK_Control_L, XK_Alt_L, XK_D});
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return coordinator.phase().kind == RecordingCoordinator::Phase::Kind::idle; }));
}
