#pragma once

#include <QString>
#include <exception>

// The transcription service's own failures; the engine's errors pass through unchanged.
class TranscriptionError : public std::exception {
public:
    enum class Kind { modelNotReady, emptyResult };

    explicit TranscriptionError(Kind kind) : m_kind(kind) {}

    Kind kind() const { return m_kind; }
    // The user-facing sentence, in the user's language.
    QString description() const;
    // The English sentence.
    const char* what() const noexcept override;

    bool operator==(const TranscriptionError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};
