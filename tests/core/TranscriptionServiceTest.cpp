// The transcription service against a scripted engine: the executor's interleaving rules, the
// one-engine rule, and what it makes of the engine's answers.
#include "core/TranscriptionService.h"

#include "core/TranscriptionError.h"
#include "support/AwaitTask.h"
#include "support/ScriptedSpeechEngine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

const std::vector<float> someSamples(16'000, 0.1f);

class TranscriptionServiceTest : public testing::Test {
protected:
    // The opener shares script with the test, so the test can hold, release or fail opens and read
    // back the engine events the service caused.
    std::shared_ptr<SpeechScript> script = std::make_shared<SpeechScript>();
    TranscriptionService service{scriptedOpener(script)};

    // Runs a load to completion, with the model at /models/<id> under the /models root, which
    // matches the open and release events the tests expect.
    void load(const QString& id) { awaitTask(service.load(id, "/models/" + id, "/models")); }

    // Waits until count opens are held in the script, so the next step is known to run while an
    // open is in progress; qWaitFor's default timeout bounds the wait.
    void waitForOpens(int count) const {
        ASSERT_TRUE(QTest::qWaitFor([&] { return script->waitingOpens() == count; }));
    }

    // Returns the kind of the TranscriptionError the task throws; any other exception propagates.
    // A task that succeeds throws logic_error, so an unexpected success fails the test instead of
    // yielding a kind.
    TranscriptionError::Kind failureOf(QCoro::Task<QString> task) {
        try {
            awaitTask(std::move(task));
        } catch (const TranscriptionError& error) {
            return error.kind();
        }
        throw std::logic_error("the operation did not fail");
    }
};

TEST_F(TranscriptionServiceTest, OperationsDuringAnOpenFailUntilTheModelIsLoaded) {
    script->holdOpens();
    auto loading = service.load("small", "/models/small", "/models");
    // With the open held the service is mid-load, and calls made now must report modelNotReady
    // instead of waiting for the load.
    waitForOpens(1);

    EXPECT_EQ(failureOf(service.transcribe(someSamples, std::nullopt)),
              TranscriptionError::Kind::modelNotReady);
    EXPECT_EQ(failureOf(service.detectLanguage(someSamples)),
              TranscriptionError::Kind::modelNotReady);
    EXPECT_EQ(awaitTask(service.loadedModelId()), std::nullopt);

    script->releaseOpens();
    awaitTask(std::move(loading));
    EXPECT_EQ(awaitTask(service.loadedModelId()), "small");
    EXPECT_EQ(awaitTask(service.transcribe(someSamples, std::nullopt)), "hello world");
    EXPECT_EQ(awaitTask(service.detectLanguage(someSamples)), "en");
}

TEST_F(TranscriptionServiceTest, OfTwoInterleavedLoadsTheLastToFinishDecides) {
    load("small");
    script->holdOpens();
    auto first = service.load("turbo", "/models/turbo", "/models");
    waitForOpens(1);
    auto second = service.load("large", "/models/large", "/models");
    // Of two loads started together, which finishes first is up to the threads' timing: so the
    // second starts while the first opens, and the first is let through alone before it.
    script->letOneOpenThrough();
    awaitTask(std::move(first));
    EXPECT_EQ(awaitTask(service.loadedModelId()), "turbo");
    // The open for large is now the one held, so releasing it makes large the last load to finish.
    waitForOpens(1);
    script->releaseOpens();
    awaitTask(std::move(second));

    EXPECT_EQ(awaitTask(service.loadedModelId()), "large");
    EXPECT_EQ(script->liveEngines(), 1);
    // turbo is not released when large starts, because it is still opening then; it is released
    // only after large has opened, which leaves one live engine.
    EXPECT_THAT(script->events(),
                ElementsAre("open /models/small", "release /models/small", "open /models/turbo",
                            "open /models/large", "release /models/turbo"));
}

TEST_F(TranscriptionServiceTest, ALoadReleasesThePreviousModelBeforeOpeningAndAFailureLeavesNone) {
    load("small");
    load("turbo");
    EXPECT_THAT(script->events(),
                ElementsAre("open /models/small", "release /models/small", "open /models/turbo"));

    // openFailure makes the next open fail, and the load rethrows it as std::runtime_error. turbo
    // was already released before that open, so no model is left loaded.
    script->openFailure = "damaged model";
    EXPECT_THROW(load("large"), std::runtime_error);
    EXPECT_EQ(awaitTask(service.loadedModelId()), std::nullopt);
    EXPECT_EQ(script->liveEngines(), 0);
    EXPECT_EQ(failureOf(service.transcribe(someSamples, "en")),
              TranscriptionError::Kind::modelNotReady);
}

TEST_F(TranscriptionServiceTest, WithoutAModelNothingIsOpenedAndUnloadIsHarmless) {
    EXPECT_EQ(failureOf(service.transcribe(someSamples, "en")),
              TranscriptionError::Kind::modelNotReady);
    EXPECT_EQ(failureOf(service.detectLanguage(someSamples)),
              TranscriptionError::Kind::modelNotReady);
    EXPECT_NO_THROW(awaitTask(service.unload()));
    // An empty event list shows that neither the failed calls nor unload touched an engine.
    EXPECT_TRUE(script->events().isEmpty());

    load("small");
    awaitTask(service.unload());
    EXPECT_EQ(awaitTask(service.loadedModelId()), std::nullopt);
    EXPECT_EQ(script->liveEngines(), 0);
}

TEST_F(TranscriptionServiceTest, ResultTextsAreJoinedAndTrimmedAtTheEndsOnly) {
    struct Case {
        std::vector<RecognitionResult> results;
        std::optional<QString> text; // none: emptyResult
    };
    // Result texts are concatenated as given and only the outer whitespace is trimmed, so " Hello"
    // and " world." keep the double space between them; no results, or only blank ones, give
    // emptyResult.
    const std::vector<Case> cases{
        {{{" Hello"}, {" world."}}, "Hello  world."},
        {{{"\n  one\ttwo  "}}, "one\ttwo"},
        {{}, std::nullopt},
        {{{""}, {" \n\t"}}, std::nullopt},
    };
    load("small");
    for (const Case& c : cases) {
        script->results = c.results;
        if (c.text) {
            EXPECT_EQ(awaitTask(service.transcribe(someSamples, std::nullopt)), *c.text);
        } else {
            EXPECT_EQ(failureOf(service.transcribe(someSamples, std::nullopt)),
                      TranscriptionError::Kind::emptyResult);
        }
    }
}

TEST_F(TranscriptionServiceTest, EveryTranscriptionDecodesWithTheFixedSettings) {
    load("small");
    awaitTask(service.transcribe(someSamples, "de"));
    awaitTask(service.transcribe(someSamples, std::nullopt));

    // Every decoding field is spelled out, so a change to any fixed parameter fails here.
    DecodeSettings expected;
    expected.language = "de";
    expected.temperature = 0.0f;
    expected.temperatureIncrement = 0.2f;
    expected.temperatureFallbackCount = 5;
    expected.sampleLength = 224;
    expected.topK = 5;
    expected.suppressBlank = false;
    expected.compressionRatioThreshold = 2.4f;
    expected.logProbThreshold = -1.0f;
    expected.firstTokenLogProbThreshold = -1.5f;
    expected.noSpeechThreshold = 0.6f;
    // The second call passed no language, so its settings differ only by an unset language.
    DecodeSettings detecting = expected;
    detecting.language = std::nullopt;
    EXPECT_THAT(script->settingsSeen(), ElementsAre(expected, detecting));
}

} // namespace
