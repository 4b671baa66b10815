/*
 * Checks the audio recorder against the test's own sound services. Speech and a generated tone are
 * played into the microphone, and the returned samples are checked for loudness, sample rate,
 * throttled level reports and buffer handling. Other tests check the input device list, the single
 * interruption when a recorded source is unloaded, and the error when no sound server can be
 * reached. Each test gets a fresh recorder and a temporary directory for its audio files from the
 * fixture.
 */
#include "dictation/AudioRecorder.h"

#include "dictation/InputDevice.h"
#include "dictation/Loudness.h"
#include "support/EventLoopWait.h"
#include "support/OwnServices.h"
#include "support/ScopedEnvironment.h"
#include "support/SpokenPhrase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs a command line tool of the sound setup and returns its standard output.
QString run(const QString& program, const QStringList& arguments) {
    // Waits up to 60 s. A timeout or nonzero exit is only an expectation failure, so the caller
    // still gets whatever output there was.
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60'000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class AudioRecorderTest : public testing::Test {
protected:
    QTemporaryDir dir;
    AudioRecorder recorder;
};

TEST_F(AudioRecorderTest, SpeechArrivesLoudWithThrottledLevels) {
    RUN_IN_OWN_SERVICES();
    const QString speech = dir.filePath(QStringLiteral("speech.wav"));
    ASSERT_TRUE(
        testsupport::writeSpeech(QStringLiteral("Please add milk and eggs to the list"), speech));
    QList<float> levels;
    recorder.setOnLevel([&levels](float level) { levels.append(level); });

    QElapsedTimer clock;
    clock.start();
    recorder.start({});
    // Level reports arrive while the event loop runs during the playback.
    ASSERT_TRUE(testsupport::playIntoMicrophone(speech));
    // Taken after playback ends, so the samples span the whole phrase.
    const std::vector<float> samples = recorder.stop();
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;

    EXPECT_GT(loudness(samples), 0.012f);
    ASSERT_FALSE(levels.isEmpty());
    // At most one level per 0.08 s of recording, however often the server delivers audio.
    EXPECT_LE(levels.size(), static_cast<qsizetype>(seconds / 0.08) + 1);
    EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.0f);
    for (const float level : levels) {
        EXPECT_GE(level, 0.0f);
        EXPECT_LE(level, 1.0f);
    }
    // Samples are handed out once, so a second stop has nothing left to return.
    EXPECT_TRUE(recorder.stop().empty());
}

// A 500 Hz tone recorded at the server's rate comes out with a period of 32 samples only when the
// samples really are at 16 kHz; an unknown device records from the default.
TEST_F(AudioRecorderTest, UnknownDeviceRecordsFromTheDefaultAt16kHz) {
    RUN_IN_OWN_SERVICES();
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    // Makes a 1.5 s stereo sine at 44.1 kHz and half volume. Its rate differs from 16 kHz, so any
    // wrong rate conversion shows up in the period.
    run(QStringLiteral("sox"),
        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
         QStringLiteral("2"), tone, QStringLiteral("synth"), QStringLiteral("1.5"),
         QStringLiteral("sine"), QStringLiteral("500"), QStringLiteral("vol"),
         QStringLiteral("0.5")});
    recorder.start(QStringLiteral("no-such-device"));
    ASSERT_TRUE(recorder.isRecording());
    ASSERT_TRUE(testsupport::playIntoMicrophone(tone));
    const std::vector<float> samples = recorder.stop();

    // Count rising zero crossings well inside the tone.
    const auto loud = [](float x) { return std::abs(x) > 0.1f; };
    const auto toneStart = std::find_if(samples.begin(), samples.end(), loud);
    // Reverse search, then base(), gives the position just past the last loud sample.
    const auto toneEnd = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    // 8000 samples is half a second at 16 kHz.
    ASSERT_GT(toneEnd - toneStart, 8000) << "the tone did not arrive";
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t crossings = 0;
    // Trims 1600 samples (0.1 s at 16 kHz) from each end, so the tone's start and stop stay out of
    // the count.
    const auto begin = static_cast<std::size_t>(toneStart - samples.begin()) + 1600;
    const auto end = static_cast<std::size_t>(toneEnd - samples.begin()) - 1600;
    for (std::size_t i = begin; i < end; ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            // Remembers only the first crossing. Every later crossing moves last forward.
            first = crossings == 0 ? i : first;
            last = i;
            ++crossings;
        }
    }
    ASSERT_GT(crossings, 100u);
    // The gap from the first to the last crossing spans crossings − 1 periods. 16000 / 500 = 32
    // samples per period, so about 1.3 s of tone gives roughly 650 crossings.
    const double period = static_cast<double>(last - first) / static_cast<double>(crossings - 1);
    EXPECT_NEAR(period, 32.0, 0.5);
}

TEST_F(AudioRecorderTest, TakeRemovesTheFrontAndBufferedSamplesCopies) {
    RUN_IN_OWN_SERVICES();
    recorder.start({});
    ASSERT_TRUE(
        testsupport::waitUntil([this] { return recorder.bufferedSamples().size() > 1000; }));
    const std::vector<float> before = recorder.bufferedSamples();
    EXPECT_TRUE(recorder.take(0).empty());
    const std::vector<float> front = recorder.take(100);
    EXPECT_EQ(front, std::vector<float>(before.begin(), before.begin() + 100));
    const std::vector<float> rest = recorder.bufferedSamples();
    // Recording goes on, so the buffer may have grown since the copy. Hence the check is at least,
    // not equal.
    ASSERT_GE(rest.size(), before.size() - 100);
    EXPECT_TRUE(std::equal(before.begin() + 100, before.end(), rest.begin()));
    // A count beyond the buffer still returns at least everything that was buffered.
    EXPECT_GE(recorder.take(100'000'000).size(), rest.size());
    recorder.stop();
}

TEST_F(AudioRecorderTest, DeviceListSkipsMonitorsAndUnloadingTheSourceInterruptsOnce) {
    RUN_IN_OWN_SERVICES();
    // pactl prints the new module's index. It is kept to unload the source later.
    const QString module = run(QStringLiteral("pactl"),
                               {QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                                QStringLiteral("source_name=desk_mic")});
    const QList<InputDevice> devices = InputDevice::all();
    const auto desk = std::find_if(devices.begin(), devices.end(), [](const InputDevice& device) {
        return device.uid == QStringLiteral("desk_mic");
    });
    ASSERT_NE(desk, devices.end());
    EXPECT_EQ(desk->name, QStringLiteral("Null Input")); // the server's description
    EXPECT_EQ(InputDevice::deviceID(QStringLiteral("desk_mic")), desk->id);
    // Monitor sources are left out of the device lookup, just like unknown names.
    EXPECT_FALSE(InputDevice::deviceID(QStringLiteral("brisselwand_speaker.monitor")));
    EXPECT_FALSE(InputDevice::deviceID(QStringLiteral("no-such-device")));

    int interruptions = 0;
    recorder.setOnInterrupted([&interruptions] { ++interruptions; });
    recorder.start(QStringLiteral("desk_mic"));
    // Removes the source while it is being recorded, which should raise the interruption callback.
    run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module});
    ASSERT_TRUE(testsupport::waitUntil([&interruptions] { return interruptions > 0; }));
    // Every notice of that one change has arrived by now.
    testsupport::spinFor(std::chrono::seconds(1));
    EXPECT_EQ(interruptions, 1);
    recorder.stop();
}

TEST_F(AudioRecorderTest, UnreachableSoundServerMeansNoMicrophoneAccess) {
    // Points the client library at a socket path that does not exist, for the rest of this test.
    const ScopedEnvironment server("PULSE_SERVER", QByteArray("unix:/nonexistent/brisselwand"));
    try {
        recorder.start({});
        FAIL() << "the recording started";
    } catch (const AudioRecorderError& error) {
        // An unreachable server is reported as denied microphone access.
        EXPECT_EQ(error.kind(), AudioRecorderError::Kind::microphonePermissionDenied);
        EXPECT_EQ(error.description(), QStringLiteral("Microphone access is off."));
    }
    EXPECT_FALSE(recorder.isRecording());
    // The device list is empty as well when no server answers.
    EXPECT_TRUE(InputDevice::all().isEmpty());
}

} // namespace
