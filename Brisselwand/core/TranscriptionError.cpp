/*
 * Each error kind has one English sentence. what() returns it as is, and description() translates
 * it through the string table.
 */
#include "core/TranscriptionError.h"

#include "resources/StringTable.h"

namespace {

const char* englishDescription(TranscriptionError::Kind kind) {
    switch (kind) {
    case TranscriptionError::Kind::modelNotReady:
        return "The model isn’t downloaded yet.";
    case TranscriptionError::Kind::emptyResult:
        return "No speech detected.";
    }
    // Only for a value outside the two kinds.
    return "";
}

} // namespace

QString TranscriptionError::description() const {
    return StringTable::localized(englishDescription(m_kind));
}

const char* TranscriptionError::what() const noexcept {
    return englishDescription(m_kind);
}
