// The self-test as the user runs it: the application binary with "--selftest", against a
// loopback model hub serving a generated model that transcribes any audio as one phrase.
#include "dictation/SelfTest.h"

#include "core/ModelDefinition.h"
#include "core/ModelManager.h"
#include "support/LoopbackHub.h"
#include "support/SpokenPhrase.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// The only text the generated model produces, and the words spoken into the test audio file.
const QString phrase = QStringLiteral("hello world");

// A status of -1 covers a run that did not start, did not finish in time or did not exit normally.
// lines holds the non-empty lines of standard output.
struct Outcome {
    int status = -1;
    QStringList lines;
};

// These seven lines open the output of the runs that get past argument parsing, successful or
// failing, as the tests check with mid(0, 7).
QStringList filterLines() {
    return {
        QStringLiteral("SELFTEST filter ok   drop: Thank you for watching!"),
        QStringLiteral("SELFTEST filter ok   drop: [Music]"),
        QStringLiteral("SELFTEST filter ok   drop: Субтитры сделал Quorbelynx"),
        QStringLiteral("SELFTEST filter ok   drop: Продолжение следует..."),
        QStringLiteral("SELFTEST filter ok   keep: Thank you, I'll send the invoice tomorrow."),
        QStringLiteral("SELFTEST filter ok   keep: Спасибо"),
        QStringLiteral("SELFTEST filter ok   keep: Check https://brisselwand.app please"),
    };
}

class SelfTestRun : public testing::Test {
protected:
    // The hub serves only the file of the "small" model. Requests for other models such as
    // "large-v3" or the recommended one therefore fail to download, and the tests rely on this.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        hub.addFile(QString::fromLatin1(modelRepositoryId),
                    ModelManager::modelFileName(*ModelDefinition::find(QStringLiteral("small"))),
                    testsupport::phraseModel(phrase));
        // The audio lives in the temporary folder and goes away with it.
        speech = folder.filePath(QStringLiteral("speech.wav"));
        ASSERT_TRUE(testsupport::writeSpeech(QStringLiteral("hello world"), speech));
    }

    // Runs the application with the arguments; the hub answers while it runs.
    Outcome run(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the application's model downloads at the loopback hub through the HF_ENDPOINT
        // variable.
        environment.insert(QStringLiteral("HF_ENDPOINT"), hub.endpoint().toString());
        environment.remove(QStringLiteral("DISPLAY")); // needs no display
        process.setProcessEnvironment(environment);
        // Standard error goes to the test's own output, so only standard output is split into
        // lines.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(BRISSELWAND_BINARY_DIR "/Brisselwand/brisselwand"), arguments);
        // qWaitFor spins this process's event loop, which is what lets the in-process hub answer
        // while the child runs, for up to 120 s. A start failure or timeout returns the default
        // Outcome with status -1.
        if (!process.waitForStarted() ||
            !QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120'000)) {
            return {};
        }
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        // An abnormal exit gives -1 whatever its exit code. SkipEmptyParts drops empty lines such
        // as the one after a trailing newline.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                output.split(u'\n', Qt::SkipEmptyParts)};
    }

    QTemporaryDir folder;
    LoopbackHub hub;
    QString speech;
};

} // namespace

TEST_F(SelfTestRun, DownloadsThenTranscribesAndNextTimeUsesTheStore) {
    const Outcome first = run(
        {QStringLiteral("--selftest"), speech, QStringLiteral("--model"), QStringLiteral("small")});
    ASSERT_EQ(first.status, 0) << first.lines.join(u'\n').toStdString();
    ASSERT_GE(first.lines.size(), 12);
    // Indexes 0 to 6 are the filter lines, 7 announces the download, and progress lines start at
    // 8.
    EXPECT_EQ(first.lines.mid(0, 7), filterLines());
    EXPECT_EQ(first.lines[7], QStringLiteral("SELFTEST downloading small…"));
    // Progress lines, once per ten from 10 % on, rising; then the load, the audio and the text.
    qsizetype next = 8;
    int last = 0;
    const QRegularExpression progress(QStringLiteral("^SELFTEST download (\\d+)%$"));
    for (; next < first.lines.size(); ++next) {
        const QRegularExpressionMatch match = progress.match(first.lines[next]);
        if (!match.hasMatch()) {
            break;
        }
        const int percent = match.captured(1).toInt();
        // Each percentage must reach a higher ten than the one before. last starts at 0, so the
        // first must be at least 10, and after 31 the next must be at least 40.
        EXPECT_GE(percent / 10, last / 10 + 1);
        last = percent;
    }
    // Exactly four lines follow the progress lines: load time, audio length with peak, language
    // with time, and the text.
    ASSERT_EQ(first.lines.size(), next + 4);
    EXPECT_THAT(first.lines[next].toStdString(),
                testing::MatchesRegex("SELFTEST model loaded in [0-9]+\\.[0-9]s"));
    EXPECT_THAT(first.lines[next + 1].toStdString(),
                testing::MatchesRegex("SELFTEST audio [0-9]+\\.[0-9]s, peak 0\\.[0-9]{3}"));
    EXPECT_THAT(first.lines[next + 2].toStdString(),
                testing::MatchesRegex("SELFTEST lang=en time=[0-9]+\\.[0-9]{2}s"));
    EXPECT_EQ(first.lines[next + 3], QStringLiteral("SELFTEST text: ") + phrase);

    // The arguments are in another order, and the model is already in the store from the first
    // run. There is no download or progress, so the output is seven filter lines plus four, giving
    // 11.
    const Outcome second = run(
        {QStringLiteral("--model"), QStringLiteral("small"), QStringLiteral("--selftest"), speech});
    ASSERT_EQ(second.status, 0);
    ASSERT_EQ(second.lines.size(), 11);
    EXPECT_TRUE(second.lines[7].startsWith(QStringLiteral("SELFTEST model loaded in ")));
    EXPECT_EQ(second.lines[10], QStringLiteral("SELFTEST text: ") + phrase);
}

TEST_F(SelfTestRun, FailuresEndWithOneLineAndStatusOne) {
    // A successful run first puts "small" into the store, so the cases naming "small" fail on
    // their audio rather than on a download.
    ASSERT_EQ(run({QStringLiteral("--selftest"), speech, QStringLiteral("--model"),
                   QStringLiteral("small")})
                  .status,
              0);
    QFile garbage(folder.filePath(QStringLiteral("garbage.wav")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' with no audio header of any kind.
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();

    const struct {
        QStringList arguments;
        const char* lastLine; // a regular expression
    } cases[] = {
        {{QStringLiteral("--selftest"), folder.filePath(QStringLiteral("missing.wav")),
          QStringLiteral("--model"), QStringLiteral("small")},
         "SELFTEST FAIL: .+"},
        {{QStringLiteral("--selftest"), garbage.fileName(), QStringLiteral("--model"),
          QStringLiteral("small")},
         "SELFTEST FAIL: .+"},
        {{QStringLiteral("--selftest"), speech, QStringLiteral("--model"),
          QStringLiteral("nosuch")},
         "SELFTEST FAIL: unknown model id \"nosuch\""},
        // Not served by the hub: the download fails.
        {{QStringLiteral("--selftest"), speech, QStringLiteral("--model"),
          QStringLiteral("large-v3")},
         "SELFTEST FAIL download: other\\(\".*\"\\)"},
    };
    // Every case must exit with 1, keep the filter lines, and print exactly one line containing
    // FAIL, as its last line.
    for (const auto& c : cases) {
        const Outcome failed = run(c.arguments);
        EXPECT_EQ(failed.status, 1) << c.arguments.join(u' ').toStdString();
        ASSERT_FALSE(failed.lines.isEmpty());
        EXPECT_EQ(failed.lines.mid(0, 7), filterLines());
        EXPECT_THAT(failed.lines.last().toStdString(), testing::MatchesRegex(c.lastLine));
        EXPECT_EQ(failed.lines.filter(QStringLiteral("FAIL")).size(), 1);
    }
}

TEST_F(SelfTestRun, UsageErrorsAndDefaults) {
    const Outcome usage = run({QStringLiteral("--selftest")});
    EXPECT_EQ(usage.status, 2);
    // With no audio path, the run exits with 2 and prints only the usage line, without the filter
    // lines.
    EXPECT_THAT(usage.lines, ElementsAre(QString::fromLatin1(SelfTest::usageLine)));

    // "--model" without an id: the recommended model, which the hub does not serve.
    const Outcome recommended =
        run({QStringLiteral("--selftest"), speech, QStringLiteral("--model")});
    EXPECT_EQ(recommended.status, 1);
    ASSERT_GE(recommended.lines.size(), 8);
    EXPECT_EQ(recommended.lines[7],
              QStringLiteral("SELFTEST downloading %1…").arg(ModelDefinition::recommended().id));
}

TEST(SelfTest, ArgumentsAnywhereTheFirstOfEachCounts) {
    // "app" sits in the program-name slot. The first "--selftest" takes the next argument as the
    // audio path and the first "--model" gives the id; later repeats are ignored.
    const auto parsed = SelfTest::parseArguments(
        {QStringLiteral("app"), QStringLiteral("--model"), QStringLiteral("large-v3"),
         QStringLiteral("--selftest"), QStringLiteral("/a.wav"), QStringLiteral("--selftest"),
         QStringLiteral("/b.wav"), QStringLiteral("--model"), QStringLiteral("small")});
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->audioPath, QStringLiteral("/a.wav"));
    EXPECT_EQ(parsed->modelId, QStringLiteral("large-v3"));
    // "--selftest" with no path after it, or no "--selftest" at all, parses to no value.
    EXPECT_FALSE(SelfTest::parseArguments({QStringLiteral("app"), QStringLiteral("--selftest")}));
    EXPECT_FALSE(SelfTest::parseArguments({QStringLiteral("app")}));
}

TEST(SelfTest, DownloadLinesOncePerTenFromTenPercent) {
    int last = -1;
    QList<int> printed;
    // Traced from last = -1: 0, 5 and 9 are below ten and not printed; 12 is printed; 19 is in the
    // same ten as 12; 31, 40, 99 and 100 are each printed. last moves only when a line is printed,
    // as the caller sets it.
    for (const int percent : {0, 5, 9, 12, 19, 31, 40, 99, 100}) {
        if (SelfTest::downloadLineDue(percent, last)) {
            printed << percent;
            last = percent;
        }
    }
    EXPECT_EQ(printed, (QList<int>{12, 31, 40, 99, 100}));
}
