#pragma once

#include <QString>
#include <exception>
#include <string>

// Why a recording could not start (also used when an audio file cannot be read).
class AudioRecorderError : public std::exception {
public:
    enum class Kind { engineStartFailed, microphonePermissionDenied, formatConversionFailed };

    static AudioRecorderError engineStartFailed(const QString& reason);
    static AudioRecorderError microphonePermissionDenied();
    static AudioRecorderError formatConversionFailed();

    Kind kind() const { return kind_; }
    // What the sound system said when the capture did not start; not shown to the user.
    const QString& reason() const { return reason_; }
    // The user-facing sentence, localized.
    QString description() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    AudioRecorderError(Kind kind, QString reason);

    Kind kind_;
    QString reason_;
    std::string what_;
};
