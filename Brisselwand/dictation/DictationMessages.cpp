/*
 * Builds each notch message the dictation flow shows: an icon, a tone, a localized title, an
 * optional subtitle and action, and a duration. Titles are passed as English keys and localized in
 * one place. Each builder localizes or formats its own subtitle. Warnings that offer an action
 * stay for 5; quiet notices stay 3, apart from the password notice at 5 and the brief miss at 1.5.
 */
#include "dictation/DictationMessages.h"

#include "core/Percent.h"
#include "resources/StringTable.h"

namespace DictationMessages {

namespace {

// Only the title is localized here; the subtitle is used as given, so callers must localize it
// themselves.
NotchMessage message(NotchIcon icon, NotchTone tone, const char* title,
                     std::optional<QString> subtitle, std::optional<NotchAction> action,
                     double duration) {
    return NotchMessage{
        icon,    tone, StringTable::localized(title), std::move(subtitle), std::move(action),
        duration};
}

} // namespace

NotchMessage microphoneOff() {
    return message(NotchIcon::micOff, NotchTone::warn, "Microphone is off",
                   StringTable::localized("Turn on Brisselwand in System Settings"),
                   NotchAction::openMicrophoneSettings, 5);
}

NotchMessage microphoneBusy() {
    return message(NotchIcon::micOff, NotchTone::warn, "Microphone is busy",
                   StringTable::localized("Another app may be holding it"), NotchAction::retry, 5);
}

NotchMessage stillDownloading(double fraction) {
    // The percentage from wholePercent, followed by a percent sign, fills the localized pattern's
    // %@ placeholder.
    const QString subtitle =
        StringTable::format("%@ downloaded", {QString::number(wholePercent(fraction)) + u'%'});
    return message(NotchIcon::download, NotchTone::muted, "The model is still downloading",
                   subtitle, std::nullopt, 3);
}

NotchMessage gettingReady() {
    return message(NotchIcon::clock, NotchTone::muted, "Getting the model ready…",
                   StringTable::localized("Once after the download, up to two minutes"),
                   std::nullopt, 3);
}

NotchMessage downloadFirst(const ModelDefinition& model) {
    return message(NotchIcon::download, NotchTone::warn, "Download a model first",
                   model.name + QStringLiteral(" · ") + sizeText(model.sizeMB),
                   NotchAction::downloadModel, 5);
}

NotchMessage couldntTranscribe() {
    return message(NotchIcon::warning, NotchTone::warn, "Couldn’t transcribe",
                   StringTable::localized("The recording is kept until the next one"),
                   NotchAction::retry, 5);
}

NotchMessage didntCatchThat() {
    // The miss notice carries neither subtitle nor action, and it has the shortest duration.
    return message(NotchIcon::micOff, NotchTone::muted, "Didn’t catch that", std::nullopt,
                   std::nullopt, 1.5);
}

NotchMessage microphoneDisconnected() {
    // Warns without an action and stays for 4.
    return message(NotchIcon::headphones, NotchTone::warn, "Microphone disconnected",
                   StringTable::localized("What you said before it dropped is typed"), std::nullopt,
                   4);
}

NotchMessage copiedOnly() {
    // The shortcut in the title is part of its lookup key as written.
    return message(NotchIcon::copy, NotchTone::warn, "Copied — press ⌘V",
                   StringTable::localized("Couldn’t paste: Brisselwand isn’t allowed to type"),
                   NotchAction::fixAccessibility, 5);
}

NotchMessage passwordFieldSkipped() {
    // A quiet notice with no action, shown for 5 like the warnings.
    return message(NotchIcon::lock, NotchTone::muted, "Password fields are skipped",
                   StringTable::localized("macOS blocks typing there. The text is in History"),
                   std::nullopt, 5);
}

} // namespace DictationMessages
