#pragma once

// What the walks through the onboarding in the application binary share: the texts that tell
// the pages apart as a screen reader reads them, and the user's keys and clicks.
#include "support/AccessibilityTree.h"

#include <QString>
#include <QStringList>

namespace onboardingwalk {

inline const QString button = QStringLiteral("push button");
inline const QString label = QStringLiteral("label");

// The two title lines of each page, as one text.
inline const QString welcomeTitle = QStringLiteral("Speak.\nIt types itself.");
inline const QString microphoneTitle = QStringLiteral("Let it listen.\nOnly when you ask.");
inline const QString microphoneOffTitle =
    QStringLiteral("Microphone is off.\nNo sound server answers.");
inline const QString typingTitle = QStringLiteral("Let it type.\nOnly Ctrl+V, nothing else.");
inline const QString staleTypingTitle = QStringLiteral("It pasted before.\nNot in this session.");

bool shows(const testsupport::AccessibilityTree& tree, const QString& role, const QString& name);

// Waits for the page with this title, then makes sure it stays: one press moves one step.
void expectPage(const testsupport::AccessibilityTree& tree, const QString& title,
                const char* where);

// Every button, text and picture a screen reader meets on the shown page has a name, and each of
// `names` is among them.
void expectNamed(const testsupport::AccessibilityTree& tree, const QStringList& names);

// Return on the keyboard, through XTest.
void pressReturn();

// A click through XTest on the middle of the shown object with that role and name.
void clickOn(const testsupport::AccessibilityTree& tree, const QString& role, const QString& name);

} // namespace onboardingwalk
