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
    return !tree.showing(role, name).isEmpty();
}

void expectPage(const AccessibilityTree& tree, const QString& title, const char* where) {
    ASSERT_TRUE(tree.waitForShowing(label, title))
        << where << "\n"
        << AccessibilityTree::describe(tree.snapshot()).toStdString();
    testsupport::spinFor(900ms);
    EXPECT_TRUE(shows(tree, label, title)) << where << ": the page moved on by itself";
}

void expectNamed(const AccessibilityTree& tree, const QStringList& names) {
    const QList<AccessibleNode> nodes = tree.snapshot();
    for (const AccessibleNode& node : nodes) {
        if (node.has(QStringLiteral("showing")) && (node.role == button || node.role == label)) {
            EXPECT_FALSE(node.name.isEmpty()) << node.role.toStdString() << " without a name";
        }
    }
    for (const QString& name : names) {
        EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(),
                                [&](const AccessibleNode& node) {
                                    return node.name == name && node.has(QStringLiteral("showing"));
                                }))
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
    ASSERT_FALSE(found.isEmpty()) << name.toStdString();
    testsupport::XTestPointer().click(found.first().extents.center());
}

} // namespace onboardingwalk
