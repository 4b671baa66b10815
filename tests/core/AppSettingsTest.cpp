/*
 * Tests AppSettings over a PreferencesStore file and an autostart entry, both kept in a temporary
 * folder, with the settings' log lines collected into a list. Each test builds its settings
 * through launch, which writes any given pairs with one store, ends that store, and opens a fresh
 * store on the same file for the settings to read. The tests cover the defaults of an empty store,
 * how each getter treats a value of the wrong kind or out of range, the legacy model-name key at
 * creation, writing through and change signals on assignment, and switching launch at login on and
 * off, including when that fails.
 */
#include "core/AppSettings.h"

#include "core/ModelDefinition.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::PreferencesStore;
using platform::PreferenceValue;

namespace {

class AppSettingsTest : public testing::Test {
protected:
    QString preferencesPath() const { return dir.filePath(QStringLiteral("preferences.json")); }
    QString autostartPath() const { return dir.filePath(QStringLiteral("autostart/b.desktop")); }

    // Settings read from a store that was written to disk and read back, as at a launch.
    std::unique_ptr<AppSettings> launch(const QList<QPair<QString, PreferenceValue>>& stored = {}) {
        {
            PreferencesStore writer(preferencesPath());
            for (const auto& [key, value] : stored) {
                writer.set(key, value);
            }
        }
        // The store is kept as a member so the settings' reference to it stays valid, and so tests
        // can look at what it holds.
        store = std::make_unique<PreferencesStore>(preferencesPath());
        // The logger captures this and appends each line to logLines, which the launch-at-login
        // tests count.
        return std::make_unique<AppSettings>(
            *store, platform::LoginItem(autostartPath(), QStringLiteral("/usr/bin/brisselwand")),
            [this](const QString& line) { logLines.append(line); });
    }

    // Members are destroyed in reverse order, so the store ends before the temporary folder is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<PreferencesStore> store;
    QStringList logLines;
};

TEST_F(AppSettingsTest, EmptyStoreGivesTheDefaultsAndWritesNothing) {
    // launch with no pairs still creates and ends a writer, so the final check also shows that
    // neither store creates the file on its own.
    const auto settings = launch();
    EXPECT_EQ(settings->selectedModelId(), ModelDefinition::recommended().id);
    EXPECT_EQ(settings->languageCode(), "auto");
    EXPECT_EQ(settings->inputDeviceUID(), "");
    EXPECT_FALSE(settings->streamTranscription());
    EXPECT_EQ(settings->streamChunkInterval(), 4.5);
    EXPECT_EQ(settings->holdKey(), HoldKey::rightOption);
    EXPECT_TRUE(settings->escCancels());
    EXPECT_TRUE(settings->keepHistory());
    EXPECT_TRUE(settings->playSounds());
    EXPECT_EQ(settings->unloadAfterMinutes(), 10);
    EXPECT_FALSE(settings->onboardingCompleted());
    EXPECT_FALSE(settings->accessibilityEverGranted());
    EXPECT_EQ(settings->loginToggleTick(), 0);
    EXPECT_FALSE(settings->hasLegacyInstall());
    EXPECT_FALSE(QFileInfo::exists(preferencesPath()));
}

TEST_F(AppSettingsTest, ReadRulesFollowTheStoredType) {
    // read wraps each getter's result in a QVariant, so one table can hold getters that return
    // different types.
    struct Case {
        const char* key;
        PreferenceValue stored;
        std::function<QVariant(const AppSettings&)> read;
        QVariant expected;
    };
    const auto escCancels = [](const AppSettings& s) { return QVariant(s.escCancels()); };
    const auto keepHistory = [](const AppSettings& s) { return QVariant(s.keepHistory()); };
    const auto interval = [](const AppSettings& s) { return QVariant(s.streamChunkInterval()); };
    const auto holdKey = [](const AppSettings& s) { return QVariant::fromValue(s.holdKey()); };
    const auto unload = [](const AppSettings& s) { return QVariant(s.unloadAfterMinutes()); };
    const auto stream = [](const AppSettings& s) { return QVariant(s.streamTranscription()); };
    const auto language = [](const AppSettings& s) { return QVariant(s.languageCode()); };
    // The expectations show the rules. Booleans take a bool, or a number that is true when nonzero
    // (2 and 0.5 give true), while any string falls back to the default. The chunk interval falls
    // back to 4.5 for values of zero or below and widens an integer 2 to 2.0. Unknown hold-key
    // names and non-strings give rightOption. Minutes keep any integer, even 0 or -5, and whole
    // doubles such as 30.0, while 2.5, 1e30 and strings give 10. A number stored as the language
    // gives "auto".
    const QList<Case> cases{
        {"escCancels", false, escCancels, false},
        {"escCancels", QStringLiteral("false"), escCancels, true},
        {"escCancels", std::int64_t{0}, escCancels, false},
        {"escCancels", std::int64_t{2}, escCancels, true},
        {"keepHistory", 0.0, keepHistory, false},
        {"keepHistory", 0.5, keepHistory, true},
        {"streamChunkInterval", 0.0, interval, 4.5},
        {"streamChunkInterval", -1.0, interval, 4.5},
        {"streamChunkInterval", std::int64_t{2}, interval, 2.0},
        {"streamChunkInterval", 2.25, interval, 2.25},
        {"holdKey", QStringLiteral("off"), holdKey, QVariant::fromValue(HoldKey::off)},
        {"holdKey", QStringLiteral("RightCommand"), holdKey,
         QVariant::fromValue(HoldKey::rightOption)},
        {"holdKey", QStringLiteral("Fn"), holdKey, QVariant::fromValue(HoldKey::rightOption)},
        {"holdKey", true, holdKey, QVariant::fromValue(HoldKey::rightOption)},
        {"unloadAfterMinutes", std::int64_t{0}, unload, qint64{0}},
        {"unloadAfterMinutes", 30.0, unload, qint64{30}},
        {"unloadAfterMinutes", 2.5, unload, qint64{10}},
        {"unloadAfterMinutes", 1e30, unload, qint64{10}},
        {"unloadAfterMinutes", std::int64_t{-5}, unload, qint64{-5}},
        {"unloadAfterMinutes", QStringLiteral("30"), unload, qint64{10}},
        {"streamTranscription", std::int64_t{1}, stream, true},
        {"streamTranscription", QStringLiteral("nonsense"), stream, false},
        {"languageCode", std::int64_t{5}, language, QStringLiteral("auto")},
        {"languageCode", QStringLiteral("de"), language, QStringLiteral("de")},
    };
    for (const Case& c : cases) {
        // Removing the file first makes each case's store hold only its one key.
        QFile::remove(preferencesPath());
        const auto settings = launch({{QString::fromLatin1(c.key), c.stored}});
        // On failure the message names the key and the variant index of the stored kind.
        EXPECT_EQ(c.read(*settings), c.expected) << c.key << " stored as " << c.stored.index();
    }
}

TEST_F(AppSettingsTest, SelectionAtCreationHonoursTheLegacyName) {
    const QString recommended = ModelDefinition::recommended().id;
    struct Case {
        QList<QPair<QString, PreferenceValue>> stored;
        QString selection;
        bool legacy;
    };
    // The cases show that a stored selectedModelName makes hasLegacyInstall true. A legacy "small"
    // is kept, while a legacy "tiny" falls back to the recommended model. A stored selectedModelId
    // wins over the legacy name, and it is kept even when it isn't in the catalogue.
    const QList<Case> cases{
        {{{QStringLiteral("selectedModelName"), QStringLiteral("small")}}, "small", true},
        {{{QStringLiteral("selectedModelName"), QStringLiteral("tiny")}}, recommended, true},
        {{{QStringLiteral("selectedModelName"), QStringLiteral("small")},
          {QStringLiteral("selectedModelId"), QStringLiteral("large-v3")}},
         "large-v3",
         true},
        {{{QStringLiteral("selectedModelId"), QStringLiteral("not-in-catalogue")}},
         "not-in-catalogue",
         false},
    };
    for (const Case& c : cases) {
        QFile::remove(preferencesPath());
        // Each case starts from a removed file, so only its own pairs are stored.
        const auto settings = launch(c.stored);
        EXPECT_EQ(settings->selectedModelId(), c.selection);
        EXPECT_EQ(settings->hasLegacyInstall(), c.legacy);
        // The chosen id is not written back.
        EXPECT_EQ(store->object(QStringLiteral("selectedModelId")).has_value(),
                  std::any_of(c.stored.begin(), c.stored.end(),
                              [](const auto& entry) { return entry.first == "selectedModelId"; }));
    }
}

TEST_F(AppSettingsTest, EveryAssignmentWritesThroughAndOnlyChangesNotify) {
    const auto settings = launch();
    QSignalSpy changed(settings.get(), &AppSettings::streamChunkIntervalChanged);
    QSignalSpy keyChanged(settings.get(), &AppSettings::holdKeyChanged);

    // 4.5 equals the default, so no signal is expected, yet the next check shows the value was
    // written anyway.
    settings->setStreamChunkInterval(4.5);
    EXPECT_EQ(changed.count(), 0);
    // A second store reading the file sees the value right away, which shows the setter wrote
    // through to disk.
    EXPECT_EQ(PreferencesStore(preferencesPath()).object(QStringLiteral("streamChunkInterval")),
              PreferenceValue(4.5));

    settings->setStreamChunkInterval(0);
    EXPECT_EQ(changed.count(), 1);
    // Within the running session 0 reads back as 0.0; only a fresh launch turns it into 4.5.
    EXPECT_EQ(settings->streamChunkInterval(), 0.0);

    settings->setHoldKey(HoldKey::function);
    settings->setHoldKey(HoldKey::function);
    // Assigning the same hold key twice emits once: the second call changes nothing.
    EXPECT_EQ(keyChanged.count(), 1);
    settings->setUnloadAfterMinutes(30);
    settings->setEscCancels(false);
    settings->setLanguageCode(QStringLiteral("ru"));

    // The stored kinds survive the round trip, and 0 turns into the default at the next launch.
    const PreferencesStore reread(preferencesPath());
    EXPECT_EQ(reread.object(QStringLiteral("holdKey")),
              PreferenceValue(QStringLiteral("function")));
    EXPECT_EQ(reread.object(QStringLiteral("unloadAfterMinutes")),
              PreferenceValue(std::int64_t{30}));
    EXPECT_EQ(reread.object(QStringLiteral("escCancels")), PreferenceValue(false));
    // launch replaces the member store, and next reads the file that the first settings wrote.
    const auto next = launch();
    EXPECT_EQ(next->streamChunkInterval(), 4.5);
    EXPECT_EQ(next->holdKey(), HoldKey::function);
    EXPECT_EQ(next->unloadAfterMinutes(), 30);
    EXPECT_FALSE(next->escCancels());
    EXPECT_EQ(next->languageCode(), "ru");
}

TEST_F(AppSettingsTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry) {
    const auto settings = launch();
    QSignalSpy ticks(settings.get(), &AppSettings::loginToggleTickChanged);
    settings->setLaunchAtLogin(true);
    EXPECT_TRUE(QFileInfo::exists(autostartPath()));
    EXPECT_TRUE(settings->launchAtLogin());
    settings->setLaunchAtLogin(false);
    EXPECT_FALSE(QFileInfo::exists(autostartPath()));
    EXPECT_FALSE(settings->launchAtLogin());
    // The tick goes up once for each call, so two calls give 2 and two signals.
    EXPECT_EQ(settings->loginToggleTick(), 2);
    EXPECT_EQ(ticks.count(), 2);
    EXPECT_TRUE(logLines.isEmpty());
}

TEST_F(AppSettingsTest, FailedLaunchAtLoginChangeLogsOneLineAndStillTicks) {
    // The settings are created before the blocker file exists, so only registering runs into it.
    const auto settings = launch();
    // A file where the autostart folder should be makes registering fail.
    QFile blocker(dir.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    settings->setLaunchAtLogin(true);
    ASSERT_EQ(logLines.size(), 1);
    // The prefix is 44 characters long, so a length above 44 means a reason follows it.
    EXPECT_TRUE(logLines.first().startsWith("Brisselwand: launch at login change failed: "));
    EXPECT_GT(logLines.first().size(), 44);
    // The tick still goes up on failure, and the state reads back as off.
    EXPECT_EQ(settings->loginToggleTick(), 1);
    EXPECT_FALSE(settings->launchAtLogin());
}

} // namespace
