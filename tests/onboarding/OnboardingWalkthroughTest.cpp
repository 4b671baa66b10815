// A new user's first run with the application binary itself under real X, sound and D-Bus
// servers: from the welcome page through the model download from a loopback hub, the shortcut
// and a practice dictation to "Done", pressing what a screen reader finds and typing through
// XTest; screenshots of each page are kept for review.
#include "core/ModelDefinition.h"
#include "core/ModelManager.h"
#include "platform/PreferencesStore.h"
#include "resources/StringTable.h"
#include "support/AppProcess.h"
#include "support/EventLoopWait.h"
#include "support/LoopbackHub.h"
#include "support/OwnServices.h"
#include "support/SpokenPhrase.h"
#include "support/XTestKeyboard.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

// Xlib's macros must not reach the headers above.
// clang-format off
#include <X11/keysym.h>
// clang-format on

using testsupport::AccessibilityTree;
using testsupport::AccessibleNode;

namespace {

const QString phrase = QStringLiteral("hello world");
constexpr std::chrono::seconds generous(60);

QString tr(const char* english) {
    return StringTable::localized(english);
}

// The first showing object whose name matches, any role.
std::optional<AccessibleNode> find(const AccessibilityTree& tree,
                                   const std::function<bool(const AccessibleNode&)>& matches) {
    for (const AccessibleNode& node : tree.snapshot()) {
        if (node.has(QStringLiteral("showing")) && matches(node)) {
            return node;
        }
    }
    return std::nullopt;
}

bool waitForName(const AccessibilityTree& tree, const QString& part,
                 std::chrono::milliseconds timeout = generous) {
    return testsupport::waitUntil(
        [&] {
            return find(tree, [&](const AccessibleNode& node) { return node.name.contains(part); })
                .has_value();
        },
        timeout);
}

// Every control and text on screen has a role and a name.
void expectEverythingNamed(const AccessibilityTree& tree, const char* page) {
    static const QStringList named{QStringLiteral("push button"), QStringLiteral("radio button"),
                                   QStringLiteral("label"),       QStringLiteral("text"),
                                   QStringLiteral("combo box"),   QStringLiteral("check box")};
    for (const AccessibleNode& node : tree.snapshot()) {
        if (!node.has(QStringLiteral("showing")) || !named.contains(node.role)) {
            continue;
        }
        EXPECT_FALSE(node.name.isEmpty())
            << page << ": a " << node.role.toStdString() << " without a name\n"
            << AccessibilityTree::describe(tree.snapshot()).toStdString();
    }
}

bool preferenceIsTrue(const char* key) {
    return platform::PreferencesStore(platform::PreferencesStore::standard().filePath())
        .boolean(QLatin1String(key));
}

} // namespace

TEST(OnboardingWalkthrough, FromWelcomeToDoneWithTheApplicationItself) {
    RUN_IN_OWN_SERVICES();
    LoopbackHub hub;
    const ModelDefinition small = *ModelDefinition::find(QStringLiteral("small"));
    hub.addFile(modelRepositoryId, ModelManager::modelFileName(small),
                testsupport::phraseModel(phrase));
    // The Menu key holds to talk, so the practice field must not take it for its menu key.
    platform::PreferencesStore::standard().set(QStringLiteral("holdKey"),
                                               QStringLiteral("function"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HF_ENDPOINT"), hub.endpoint().toString());
    testsupport::AppProcess app({}, environment);
    ASSERT_TRUE(app.waitUntilRunning()) << app.output().toStdString();
    const AccessibilityTree tree = app.accessibility();

    // Welcome, then the two permission pages, both already allowed here.
    ASSERT_TRUE(tree.waitForShowing(QStringLiteral("push button"), tr("Get started")));
    ASSERT_TRUE(tree.press(QStringLiteral("push button"), tr("Get started")));
    for (const char* title : {"Let it listen.", "Let it type."}) {
        ASSERT_TRUE(waitForName(tree, tr(title))) << title;
        ASSERT_TRUE(tree.press(QStringLiteral("push button"), tr("Continue"))) << title;
    }

    // The model step: pick Small, download it from the hub, go on once it is here.
    ASSERT_TRUE(waitForName(tree, tr("Pick a model."))) << app.output().toStdString();
    testsupport::saveScreenshot(QStringLiteral("onboarding-model-list"));
    expectEverythingNamed(tree, "model list");
    ASSERT_TRUE(tree.press(QStringLiteral("radio button"), small.name));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const auto row = find(tree, [&](const AccessibleNode& node) {
            return node.role == QStringLiteral("radio button") && node.name == small.name;
        });
        return row && row->has(QStringLiteral("checked"));
    }));
    ASSERT_TRUE(tree.press(QStringLiteral("push button"), tr("Download")));
    ASSERT_TRUE(waitForName(tree, tr("on this Mac"))) << app.output().toStdString();
    testsupport::saveScreenshot(QStringLiteral("onboarding-model-ready"));
    ASSERT_TRUE(tree.press(QStringLiteral("push button"), tr("Continue")));

    // The shortcut step.
    ASSERT_TRUE(waitForName(tree, tr("Your shortcut.")));
    testsupport::saveScreenshot(QStringLiteral("onboarding-shortcut"));
    expectEverythingNamed(tree, "shortcut");
    ASSERT_TRUE(tree.press(QStringLiteral("push button"), tr("Continue")));

    // The practice step: the field has the keyboard; dictate into it.
    ASSERT_TRUE(waitForName(tree, tr("Say something.")));
    expectEverythingNamed(tree, "practice");
    const auto field = [&] {
        return find(tree, [](const AccessibleNode& node) {
            return node.name == tr("Practice field") && node.text.has_value();
        });
    };
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return field() && field()->has(QStringLiteral("focused")); }));
    testsupport::XTestKeyboard keyboard;
    const auto dictate = [&] {
        keyboard.chord({XK_Control_L, XK_Shift_L, XK_space});
        ASSERT_TRUE(waitForName(tree, tr("recording")));
        testsupport::saveScreenshot(QStringLiteral("onboarding-practice-recording"));
        ASSERT_TRUE(testsupport::speakIntoMicrophone(phrase));
        keyboard.chord({XK_Control_L, XK_Shift_L, XK_space});
    };
    dictate();
    const QString arrived = tr("Arrived in %@ s").section(QStringLiteral("%@"), 0, 0);
    ASSERT_TRUE(waitForName(tree, arrived)) << app.output().toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return field() && field()->text == phrase; }))
        << (field() ? field()->text.value_or(QString()).toStdString() : std::string());
    testsupport::saveScreenshot(QStringLiteral("onboarding-practice-arrived"));

    // Return starts a new line; it does not finish the onboarding.
    keyboard.chord({XK_Return});
    ASSERT_TRUE(testsupport::waitUntil([&] { return field() && field()->text == phrase + u'\n'; }));
    EXPECT_FALSE(preferenceIsTrue("onboardingCompleted"));

    // A tap of the Menu key, the hold key here, opens no context menu over the field.
    keyboard.chord({XK_Menu});
    testsupport::spinFor(std::chrono::milliseconds(800));
    EXPECT_FALSE(
        find(tree,
             [](const AccessibleNode& node) { return node.role.contains(QStringLiteral("menu")); })
            .has_value())
        << AccessibilityTree::describe(tree.snapshot()).toStdString();
    ASSERT_TRUE(field() && field()->has(QStringLiteral("focused")));

    // The checklist leaves the keyboard to the field and the shortcut working.
    ASSERT_TRUE(tree.press(QStringLiteral("push button"), tr("Nothing appeared?")));
    ASSERT_TRUE(waitForName(tree, tr("Check these three")));
    testsupport::saveScreenshot(QStringLiteral("onboarding-practice-checklist"));
    dictate();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return field() && field()->text == phrase + u'\n' + phrase; }, generous))
        << (field() ? field()->text.value_or(QString()).toStdString() : std::string());

    // Done: stored, the window gone, the application left in the tray.
    ASSERT_TRUE(tree.press(QStringLiteral("push button"), tr("Done")));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !tree.waitForShowing(QStringLiteral("push button"), tr("Done"),
                                    std::chrono::milliseconds(0));
    }));
    EXPECT_TRUE(preferenceIsTrue("onboardingCompleted"));
    EXPECT_TRUE(app.isRunning());
    EXPECT_FALSE(find(tree, [](const AccessibleNode& node) {
                     return node.role == QStringLiteral("frame") ||
                            node.role == QStringLiteral("window");
                 }).has_value());
}
