/*
 * Helpers that the onboarding walks use against the running application: they read the
 * accessibility tree it exposes and send real input through XTest. Checks wait for a page and then
 * hold on it, require names on what a screen reader meets, and fail with a dump of the tree so the
 * cause can be seen.
 */
#include "OnboardingWalk.h"

#include "support/EventLoopWait.h"
#include "support/XTestKeyboard.h"
#include "support/XTestPointer.h"

#include <X11/keysym.h>
#include <algorithm>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::AccessibilityTree;
using testsupport::AccessibleNode;

namespace onboardingwalk {

bool shows(const AccessibilityTree& tree, const QString& role, const QString& name) {
    // True when at least one showing node has exactly this role and name.
    return !tree.showing(role, name).isEmpty();
}

void expectPage(const AccessibilityTree& tree, const QString& title, const char* where) {
    ASSERT_TRUE(tree.waitForShowing(label, title))
        << where << "\n"
        << AccessibilityTree::describe(tree.snapshot()).toStdString();
    // The 900 ms hold catches a page that moves on by itself after one press.
    testsupport::spinFor(900ms);
    EXPECT_TRUE(shows(tree, label, title)) << where << ": the page moved on by itself";
}

void expectNamed(const AccessibilityTree& tree, const QStringList& names) {
    const QList<AccessibleNode> nodes = tree.snapshot();
    const auto showing = [](const AccessibleNode& node) {
        return node.has(QStringLiteral("showing"));
    };
    for (const AccessibleNode& node : nodes) {
        // A shown object with nothing shown inside it is a control, a text or a picture: each
        // needs a name. Unnamed containers only group.
        const bool leaf =
            std::none_of(nodes.begin(), nodes.end(), [&](const AccessibleNode& other) {
                return showing(other) && other.path.size() > node.path.size() &&
                       other.path.mid(0, node.path.size()) == node.path;
            });
        // Buttons and labels need a name even when they hold children.
        if (showing(node) && (leaf || node.role == button || node.role == label)) {
            EXPECT_FALSE(node.name.isEmpty()) << node.role.toStdString() << " without a name\n"
                                              << AccessibilityTree::describe(nodes).toStdString();
        }
    }
    for (const QString& name : names) {
        // Each requested name must match a showing node exactly, in any role.
        EXPECT_TRUE(std::any_of(
            nodes.begin(), nodes.end(),
            [&](const AccessibleNode& node) { return node.name == name && showing(node); }))
            << "nothing named \"" << name.toStdString() << "\"\n"
            << AccessibilityTree::describe(nodes).toStdString();
    }
}

void pressReturn() {
    testsupport::XTestKeyboard keyboard;
    keyboard.press(XK_Return);
    keyboard.release(XK_Return);
}

void clickOn(const AccessibilityTree& tree, const QString& role, const QString& name) {
    const QList<AccessibleNode> found = tree.showing(role, name);
    // An ASSERT inside this void helper returns only from the helper, so the calling test goes on
    // and fails at its next check.
    ASSERT_FALSE(found.isEmpty()) << name.toStdString();
    // Clicks the centre of the first match's on-screen extents.
    testsupport::XTestPointer().click(found.first().extents.center());
}

} // namespace onboardingwalk
