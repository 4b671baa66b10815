/*
 * Runs a command-line check of the speech pipeline and prints each step as a SELFTEST line on
 * stdout. It checks the hallucination filter against a fixed table, downloads the model if it is
 * not ready while polling and printing progress, times the load, reads the audio file at 16 kHz,
 * then detects the language and transcribes. runSelfTest returns 2 at once on bad arguments.
 * Otherwise it starts selfTestMain and returns nullopt, and the coroutine's status (0, or 1 on any
 * exception or download failure) later reaches QCoreApplication::exit.
 */
#include "dictation/SelfTest.h"

#include "core/ModelDefinition.h"
#include "core/ModelManager.h"
#include "core/Percent.h"
#include "core/TranscriptionError.h"
#include "core/TranscriptionService.h"
#include "dictation/AudioRecorderError.h"
#include "dictation/HallucinationFilter.h"
#include "dictation/Loudness.h"
#include "platform/AudioFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <array>
#include <chrono>
#include <cmath>
#include <exception>
#include <qcoro/qcorotimer.h>

namespace SelfTest {

namespace {

// The rate at which the audio file is decoded; also divides sample counts into seconds for the
// report.
constexpr int sampleRate = 16000;
// The wait between polls of the download status.
constexpr std::chrono::milliseconds pollPause{500};

struct FilterCase {
    const char* phrase;
    bool keep;
};

// The keep field says whether HallucinationFilter::clean is expected to return a value for the
// phrase.
constexpr std::array<FilterCase, 7> filterTable{{
    {"Thank you for watching!", false},
    {"[Music]", false},
    {"Субтитры сделал Quorbelynx", false},
    {"Продолжение следует...", false},
    {"Thank you, I'll send the invoice tomorrow.", true},
    {"Спасибо", true},
    {"Check https://brisselwand.app please", true},
}};

// A model id the catalogue does not know is never downloaded, so waiting for it would never end.
class UnknownModelError : public std::exception {
public:
    // The message is built once in the constructor, so what() returns a pointer into m_text that
    // stays valid as long as the exception lives.
    explicit UnknownModelError(QString id)
        : m_text(QStringLiteral("unknown model id \"%1\"").arg(id).toStdString()) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

void printLine(QTextStream& out, const QString& line) {
    out << line << '\n' << Qt::flush;
}

// Thin wrapper over printf-style formatting; the pattern's conversions must match the argument
// types, as with "%d" for an int.
QString format(const char* pattern, auto... values) {
    return QString::asprintf(pattern, values...);
}

// A number as its shortest exact decimal, always with a fraction: 0.42, 310.0.
QString decimal(double value) {
    // Uses the shortest text that reads back to the same double. ".0" is added only to finite
    // values with neither a point nor an exponent, so 310 becomes 310.0 while 1e+20, inf and nan
    // stay as they are.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e')) {
        text += QStringLiteral(".0");
    }
    return text;
}

// Network failures print the fraction downloaded, space failures the needed and free megabytes,
// and anything else is printed as other with its message.
QString diagnostic(const DownloadFailure& failure) {
    if (const auto network = failure.asNetwork()) {
        return QStringLiteral("network(downloadedFraction: %1)")
            .arg(decimal(network->downloadedFraction));
    }
    if (const auto noSpace = failure.asNoSpace()) {
        return QStringLiteral("noSpace(neededMB: %1, freeMB: %2)")
            .arg(decimal(noSpace->neededMB), decimal(noSpace->freeMB));
    }
    return QStringLiteral("other(\"%1\")").arg(failure.asOther()->message);
}

// The system's own errors by their case name, everything else by its own description.
QString diagnostic(const std::exception_ptr& failure) {
    // Any TranscriptionError other than modelNotReady prints as emptyResult. An AudioRecorderError
    // kind outside the switch, and anything not derived from std::exception, falls through to
    // "unknown error".
    try {
        std::rethrow_exception(failure);
    } catch (const TranscriptionError& error) {
        return error.kind() == TranscriptionError::Kind::modelNotReady
                   ? QStringLiteral("modelNotReady")
                   : QStringLiteral("emptyResult");
    } catch (const AudioRecorderError& error) {
        switch (error.kind()) {
        case AudioRecorderError::Kind::engineStartFailed:
            return QStringLiteral("engineStartFailed");
        case AudioRecorderError::Kind::microphonePermissionDenied:
            return QStringLiteral("microphonePermissionDenied");
        case AudioRecorderError::Kind::formatConversionFailed:
            return QStringLiteral("formatConversionFailed");
        }
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

// Elapsed time in seconds, at the timer's nanosecond resolution.
double secondsSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

// A "--selftest" flag that is absent or last yields nullopt. A "--model" flag that is missing or
// last falls back to the recommended model. The audio path is made absolute against the current
// directory; example: "--selftest a.wav" gives the absolute path of a.wav and the recommended id.
std::optional<Arguments> parseArguments(const QStringList& arguments) {
    const qsizetype selftest = arguments.indexOf(QStringLiteral("--selftest"));
    if (selftest < 0 || selftest + 1 >= arguments.size()) {
        return std::nullopt;
    }
    const qsizetype model = arguments.indexOf(QStringLiteral("--model"));
    return Arguments{
        QFileInfo(arguments[selftest + 1]).absoluteFilePath(),
        model >= 0 && model + 1 < arguments.size() ? arguments[model + 1]
                                                   : ModelDefinition::recommended().id,
    };
}

std::optional<int> runSelfTest(const QStringList& arguments) {
    // Static so that the stream outlives this call, because the coroutine keeps a reference to it
    // after runSelfTest returns.
    static QTextStream out(stdout);
    std::optional<Arguments> parsed = parseArguments(arguments);
    if (!parsed) {
        printLine(out, QString::fromLatin1(usageLine));
        return 2;
    }
    QCoro::connect(selfTestMain(std::move(*parsed), out, ModelManager::shared(),
                                TranscriptionService::shared()),
                   QCoreApplication::instance(), [](int status) {
                       // Queued: a run that fails at once ends before the event loop has begun.
                       QTimer::singleShot(0, QCoreApplication::instance(),
                                          [status] { QCoreApplication::exit(status); });
                   });
    return std::nullopt;
}

// True when the tens digit changes. Starting from -1, which divides to 0 like 0 through 9 do, the
// first line appears at 10%, then at 20% and so on, with one line per band.
bool downloadLineDue(int percent, int lastPrinted) {
    return percent / 10 != lastPrinted / 10;
}

// A FAIL line is printed but does not change the exit status.
void checkFilterSelfTest(QTextStream& out) {
    for (const FilterCase& row : filterTable) {
        const QString phrase = QString::fromUtf8(row.phrase);
        const bool kept = HallucinationFilter::clean(phrase).has_value();
        printLine(out,
                  QStringLiteral("SELFTEST filter %1 %2: %3")
                      .arg(kept == row.keep ? QStringLiteral("ok  ") : QStringLiteral("FAIL"),
                           row.keep ? QStringLiteral("keep") : QStringLiteral("drop"), phrase));
    }
}

// Decoding failures are rethrown as formatConversionFailed so that diagnostic prints them by case
// name.
std::vector<float> loadAudioSamples(const QString& path) {
    try {
        return platform::readAudioFile(path, sampleRate);
    } catch (const platform::AudioConversionError&) {
        throw AudioRecorderError::formatConversionFailed();
    }
}

QCoro::Task<int> selfTestMain(Arguments arguments, QTextStream& out, ModelManager& models,
                              TranscriptionService& transcription) {
    checkFilterSelfTest(out);
    try {
        // An unknown id fails before any download is requested.
        if (!ModelDefinition::find(arguments.modelId)) {
            throw UnknownModelError(arguments.modelId);
        }
        if (!models.status(arguments.modelId).is(ModelStatus::Case::ready)) {
            printLine(out, QStringLiteral("SELFTEST downloading %1…").arg(arguments.modelId));
            // The loop ends only on ready, returning 0 status later, or on a reported failure,
            // returning 1. There is no timeout.
            models.download(arguments.modelId);
            int last = -1;
            for (;;) {
                const ModelStatus status = models.status(arguments.modelId);
                if (status.is(ModelStatus::Case::ready)) {
                    break;
                }
                if (const auto failure = status.failure()) {
                    printLine(out,
                              QStringLiteral("SELFTEST FAIL download: ") + diagnostic(*failure));
                    co_return 1;
                }
                if (const auto progress = status.progress()) {
                    const int percent = wholePercent(progress->fraction);
                    if (downloadLineDue(percent, last)) {
                        printLine(out, format("SELFTEST download %d%%", percent));
                        last = percent;
                    }
                }
                co_await QCoro::sleepFor(pollPause);
            }
        }

        // The first timing covers only the load. The timer is restarted before detection, so the
        // second timing covers detection and transcription together.
        QElapsedTimer timer;
        timer.start();
        co_await transcription.ensureLoaded(arguments.modelId);
        printLine(out, format("SELFTEST model loaded in %.1fs", secondsSince(timer)));

        const std::vector<float> samples = loadAudioSamples(arguments.audioPath);
        printLine(out, format("SELFTEST audio %.1fs, peak %.3f",
                              static_cast<double>(samples.size()) / sampleRate,
                              static_cast<double>(loudness(samples))));

        timer.restart();
        const QString language = co_await transcription.detectLanguage(samples);
        const QString text = co_await transcription.transcribe(samples, language);
        // Text removed by the filter prints as <filtered>, and the run still ends with status 0.
        const std::optional<QString> cleaned = HallucinationFilter::clean(text);
        printLine(out, QStringLiteral("SELFTEST lang=%1 time=%2")
                           .arg(language, format("%.2fs", secondsSince(timer))));
        printLine(out, QStringLiteral("SELFTEST text: ") +
                           cleaned.value_or(QStringLiteral("<filtered>")));
        co_return 0;
    } catch (...) {
        printLine(out, QStringLiteral("SELFTEST FAIL: ") + diagnostic(std::current_exception()));
        co_return 1;
    }
}

} // namespace SelfTest
