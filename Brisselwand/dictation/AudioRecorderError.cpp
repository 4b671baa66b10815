/*
 * Builds recorder errors of three kinds. Each carries its English sentence in what(), followed by
 * the sound system's reason when one was given. A localized description is looked up from the same
 * English sentence.
 */
#include "dictation/AudioRecorderError.h"

#include "resources/StringTable.h"

namespace {

const char* englishDescription(AudioRecorderError::Kind kind) {
    switch (kind) {
    case AudioRecorderError::Kind::engineStartFailed:
        return "The microphone didn’t start.";
    case AudioRecorderError::Kind::microphonePermissionDenied:
        return "Microphone access is off.";
    case AudioRecorderError::Kind::formatConversionFailed:
        return "The microphone format isn’t supported.";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

} // namespace

AudioRecorderError::AudioRecorderError(Kind kind, QString reason)
    : kind_(kind)
    , reason_(std::move(reason))
    , what_(englishDescription(kind)) {
    if (!reason_.isEmpty()) {
        // Example: engineStartFailed("device busy") gives what() as "The microphone didn’t start.
        // (device busy)", while description() stays without the reason.
        what_ += " (" + reason_.toStdString() + ")";
    }
}

AudioRecorderError AudioRecorderError::engineStartFailed(const QString& reason) {
    return {Kind::engineStartFailed, reason};
}

AudioRecorderError AudioRecorderError::microphonePermissionDenied() {
    return {Kind::microphonePermissionDenied, {}};
}

AudioRecorderError AudioRecorderError::formatConversionFailed() {
    return {Kind::formatConversionFailed, {}};
}

QString AudioRecorderError::description() const {
    // The English sentence serves as the lookup key for the localized one.
    return StringTable::localized(englishDescription(kind_));
}
