#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class ModelManager;
class TranscriptionService;

// The command-line check of a build or a machine: the hallucination filter against a small
// table, the model (downloaded when missing), an audio file transcribed, every result printed as
// a "SELFTEST " line and an exit status: 0 success, 1 failure, 2 usage error.
namespace SelfTest {

struct Arguments {
    QString audioPath;
    QString modelId;
};

inline constexpr const char usageLine[] = "SELFTEST usage: --selftest <audio file> [--model id]";

// "--selftest <audio file> [--model id]" anywhere in the list; the first of each switch counts.
// None when no path follows "--selftest"; without a model id the recommended model is used.
std::optional<Arguments> parseArguments(const QStringList& arguments);

// Parses the arguments and starts the run on the main thread, which ends the event loop with its
// status. Returns the status at once on a usage error (after printing the usage line).
std::optional<int> runSelfTest(const QStringList& arguments);

// The run itself; prints to `out` and returns the exit status.
QCoro::Task<int> selfTestMain(Arguments arguments, QTextStream& out, ModelManager& models,
                              TranscriptionService& transcription);

// Prints one line per row of the filter table; mismatches are reported, not counted.
void checkFilterSelfTest(QTextStream& out);

// The whole file as 16 kHz mono floats. Throws platform::AudioFileError (unreadable file) or
// AudioRecorderError (formatConversionFailed).
std::vector<float> loadAudioSamples(const QString& path);

// Whether the download line is printed for this whole percentage, given the last one printed
// (-1 before the first): once per ten, from 10 % on.
bool downloadLineDue(int percent, int lastPrinted);

} // namespace SelfTest
