/*
 * Tests HistoryStore against a real history file in a temporary folder, with the clock read from
 * the fixture's now and file writes sent through HeldWriter. HeldWriter records what each write
 * was given and can hold writes until the test lets them go, so tests can act while a write is
 * pending and then check ordering, overlap and shutdown. Fixture helpers write raw history files
 * built from JSON entries whose dates count seconds from the reference date. The tests cover
 * damaged and oversized files, the exact saved form, history turned off, clearing, serialised
 * writes, the wait at destruction, word counting, minutes saved and the start of the week.
 */
#include "core/HistoryStore.h"

#include "core/AppSettings.h"
#include "core/CalendarWeek.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWaitCondition>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// 2001-01-01 00:00:00 UTC, where the stored dates count from.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

using Texts = std::vector<std::string>;

// The texts of a history file's entries, newest first.
Texts texts(const QByteArray& contents) {
    Texts result;
    // A file that isn't a JSON array parses to an empty array here, so it gives no texts.
    for (const QJsonValue& entry : QJsonDocument::fromJson(contents).array()) {
        result.push_back(entry[QStringLiteral("text")].toString().toStdString());
    }
    return result;
}

// The stores' file writer. It writes the file for real; while the test holds it, each write
// waits to be let go before it does, so that the test sees what happens meanwhile.
class HeldWriter {
public:
    HistoryStore::FileWriter function() {
        // Each write is recorded and counted under the lock before it waits, so writes() and
        // mostAtOnce() see a write even while it is held. The loop rechecks held_ after every
        // wake-up. The file write itself runs outside the lock, so hold, letGo and other writes
        // are not blocked by the disk.
        return [this](const QString& path, const QByteArray& contents) {
            {
                QMutexLocker lock(&mutex_);
                writes_.push_back(texts(contents));
                mostAtOnce_ = std::max(mostAtOnce_, ++underWay_);
                while (held_) {
                    letGo_.wait(&mutex_);
                }
            }
            // The write is real and atomic, so the store sees the same success or failure it would
            // see from an unheld writer.
            const std::optional<QString> failure = platform::writeFileAtomically(path, contents);
            const QMutexLocker lock(&mutex_);
            --underWay_;
            return failure;
        };
    }

    // Only writes that check held_ afterwards are held; a write already past the wait goes on.
    void hold() {
        const QMutexLocker lock(&mutex_);
        held_ = true;
    }
    void letGo() {
        const QMutexLocker lock(&mutex_);
        held_ = false;
        // Wakes every waiting write, not just one.
        letGo_.wakeAll();
    }

    // The texts each write was given, in the order the writes began.
    std::vector<Texts> writes() const {
        const QMutexLocker lock(&mutex_);
        return writes_;
    }
    // The most writes under way at one time.
    int mostAtOnce() const {
        const QMutexLocker lock(&mutex_);
        return mostAtOnce_;
    }

private:
    // mutable lets the const accessors lock it.
    mutable QMutex mutex_;
    QWaitCondition letGo_;
    bool held_ = false;
    std::vector<Texts> writes_;
    int underWay_ = 0;
    int mostAtOnce_ = 0;
};

class HistoryStoreTest : public testing::Test {
protected:
    // Members are built in declaration order, so dir exists before preferences takes a path in it,
    // and preferences exists before settings takes it.
    HistoryStoreTest()
        : preferences(dir.filePath(QStringLiteral("preferences.json")))
        , settings(preferences, platform::LoginItem(QString(), QString()), [](const QString&) {}) {}

    QString historyPath() const { return dir.filePath(QStringLiteral("Brisselwand/history.json")); }

    // The clock lambda reads now through this, so changing now between additions changes the dates
    // they get.
    std::unique_ptr<HistoryStore> open() {
        return std::make_unique<HistoryStore>(
            historyPath(), settings, [this] { return now; }, writer.function());
    }

    // Runs `step` with the writer held, and lets the writer go once `step` has returned. A step
    // that waits for the held writes does not return by itself: the writer goes on after a
    // moment then, and what such a step sees on its return shows that it waited.
    void letWriterGoAfter(const std::function<void()>& step) {
        QSemaphore stepReturned;
        // The thread waits up to 300 ms for step to return. An early return lets the writer go at
        // once, and a step blocked on held writes is freed when the 300 ms run out.
        std::thread release([&] {
            stepReturned.tryAcquire(1, 300);
            writer.letGo();
        });
        step();
        // Releasing after step lets the waiting thread stop early, and join keeps the captured
        // semaphore alive until the thread ends.
        stepReturned.release();
        release.join();
    }

    void writeHistory(const QByteArray& contents) const {
        // The folder may not exist yet before any store has been opened.
        QDir().mkpath(dir.filePath(QStringLiteral("Brisselwand")));
        QFile file(historyPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    static QJsonObject entry(int index, double date = 0,
                             const QString& text = QStringLiteral("a")) {
        // The last group of the id is the index as 12 upper-case hex digits, for example index 255
        // gives 0000000000FF, so entries with different indexes get different ids.
        const QString id = QStringLiteral("E621E1F8-C36C-495A-93FC-%1")
                               .arg(index, 12, 16, QLatin1Char('0'))
                               .toUpper();
        return QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("text"), text},
            {QStringLiteral("date"), date},
            {QStringLiteral("duration"), 1.5},
        };
    }

    static QByteArray entries(int count) {
        QJsonArray array;
        for (int i = 0; i < count; ++i) {
            // Dates fall as the index rises (1000, 999, ...), so the array is newest first, as the
            // store keeps it.
            array.append(entry(i, 1000 - i));
        }
        return QJsonDocument(array).toJson();
    }

    QByteArray fileContents() const {
        QFile file(historyPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList setAside() const {
        // Lists only the copies of damaged files that the store set aside under the
        // history.json.damaged- prefix.
        return QDir(dir.filePath(QStringLiteral("Brisselwand")))
            .entryList({QStringLiteral("history.json.damaged-*")}, QDir::Files);
    }

    HeldWriter writer;
    QTemporaryDir dir;
    platform::PreferencesStore preferences;
    AppSettings settings;
    QDateTime now = referenceDate.addSecs(60);
};

TEST_F(HistoryStoreTest, UnusableFilesGiveAnEmptyHistoryAndAreKeptAsideOnTheNextSave) {
    QJsonObject withoutDuration = entry(1);
    withoutDuration.remove(QStringLiteral("duration"));
    QJsonObject badId = entry(3);
    badId[QStringLiteral("id")] = QStringLiteral("not-a-uuid");
    QJsonObject textAsNumber = entry(4);
    textAsNumber[QStringLiteral("text")] = 4;
    // Truncated JSON, one object instead of an array, an entry without a duration beside a valid
    // one, a malformed id, a number as text, and bytes that aren't JSON.
    const QList<QByteArray> damaged{
        entries(3).left(entries(3).size() / 2),
        R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E00"})",
        QJsonDocument(QJsonArray{entry(0), withoutDuration}).toJson(),
        QJsonDocument(QJsonArray{badId}).toJson(),
        QJsonDocument(QJsonArray{textAsNumber}).toJson(),
        QByteArray("\xff\xfe garbage", 11),
    };
    for (const QByteArray& contents : damaged) {
        writeHistory(contents);
        auto store = open();
        EXPECT_TRUE(store->items().isEmpty()) << contents.constData();
        EXPECT_FALSE(store->last().has_value());
        // Loading must not touch the file; the copy is only made when the next save replaces it.
        EXPECT_EQ(fileContents(), contents) << "loading leaves the file alone";

        store->add(QStringLiteral("new"), 1);
        store->waitForFile();
        const QStringList aside = setAside();
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dir.filePath(QStringLiteral("Brisselwand/") + aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), contents);
        // After the save, a fresh store reads back just the new entry.
        EXPECT_EQ(open()->items().size(), 1);
        // Removing the copy makes the next case count exactly one set-aside file again.
        kept.remove();
    }
}

TEST_F(HistoryStoreTest, MissingFileGivesAnEmptyHistory) {
    const auto store = open();
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_FALSE(store->last().has_value());
    // Opening creates the history folder even when there is no file.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Brisselwand"))).exists());
}

TEST_F(HistoryStoreTest, LoadsOversizedFilesWholeAndTrimsAtTheNextAddition) {
    writeHistory(entries(150));
    const auto store = open();
    ASSERT_EQ(store->items().size(), 150);
    EXPECT_EQ(store->last(), store->items().first());

    // After the addition the 100 kept entries are the new one and the old ones at indexes 0 to 98,
    // so the old entry at 98 becomes the last.
    const Dictation oldestKept = store->items().at(98);
    store->add(QStringLiteral("newest"), 2);
    store->waitForFile();
    ASSERT_EQ(store->items().size(), 100);
    EXPECT_EQ(store->items().first().text, "newest");
    EXPECT_EQ(store->items().last(), oldestKept);
    EXPECT_EQ(open()->items(), store->items());
}

TEST_F(HistoryStoreTest, WritesTheExactFileForm) {
    // A clock at the reference date gives the first entry the date 0; the second, a minute later,
    // gets 60.
    now = referenceDate;
    auto store = open();
    store->add(QStringLiteral("first"), 1.25);
    now = referenceDate.addSecs(60);
    store->add(QStringLiteral("second"), 3);
    store->waitForFile();

    const QByteArray contents = fileContents();
    EXPECT_FALSE(contents.contains('\n')) << "compact form";
    const QJsonArray array = QJsonDocument::fromJson(contents).array();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject newest = array.at(0).toObject();
    // QJsonObject lists its keys sorted, so this checks that exactly these four keys are written.
    EXPECT_EQ(newest.keys(), (QStringList{"date", "duration", "id", "text"}));
    EXPECT_EQ(newest[QStringLiteral("text")], "second");
    EXPECT_EQ(newest[QStringLiteral("date")].toDouble(), 60.0);
    EXPECT_EQ(newest[QStringLiteral("duration")].toDouble(), 3.0);
    EXPECT_EQ(array.at(1)[QStringLiteral("date")].toDouble(), 0.0);
    const QString id = newest[QStringLiteral("id")].toString();
    // 36 characters is the hyphenated UUID form without braces.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(QUuid::fromString(id), store->items().first().id);
    EXPECT_EQ(open()->items(), store->items()) << "reads back the same entries";
}

TEST_F(HistoryStoreTest, AddingWithHistoryOffChangesOnlyLast) {
    writeHistory(entries(2));
    auto store = open();
    const QByteArray before = fileContents();
    settings.setKeepHistory(false);
    QSignalSpy itemsChanged(store.get(), &HistoryStore::itemsChanged);
    QSignalSpy lastChanged(store.get(), &HistoryStore::lastChanged);

    store->add(QStringLiteral("not kept"), 1);
    store->waitForFile();
    EXPECT_EQ(store->last()->text, "not kept");
    EXPECT_EQ(store->items().size(), 2);
    // No write was begun at all, not just one that left the file unchanged.
    EXPECT_TRUE(writer.writes().empty());
    EXPECT_EQ(fileContents(), before);
    EXPECT_EQ(itemsChanged.count(), 0);
    EXPECT_EQ(lastChanged.count(), 1);
}

TEST_F(HistoryStoreTest, ClearEmptiesAndDeletesAlwaysNotifying) {
    auto store = open();
    QSignalSpy itemsChanged(store.get(), &HistoryStore::itemsChanged);
    store->clear();
    // A clear of an already empty list still emits itemsChanged.
    EXPECT_EQ(itemsChanged.count(), 1) << "clearing notifies even when empty";

    // Cleared while the dictation's write is still under way.
    writer.hold();
    store->add(QStringLiteral("x"), 1);
    letWriterGoAfter([&] { store->clear(); });
    store->waitForFile();
    EXPECT_EQ(writer.writes(), std::vector<Texts>{{"x"}});
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_FALSE(store->last().has_value());
    EXPECT_FALSE(QFile::exists(historyPath())) << "the write landed after the file was deleted";

    store->setItems({});
    // The clear, the addition and the second clear make 3, and setItems with an equal empty list
    // adds none.
    EXPECT_EQ(itemsChanged.count(), 3) << "assigning an equal list does not notify";
}

TEST_F(HistoryStoreTest, WritesLandOneAfterAnotherInTheOrderTheyWereMade) {
    auto store = open();
    writer.hold();
    // Each addition begins a write while the writer is held, so all three are pending at once.
    for (const char* text : {"first", "second", "third"}) {
        store->add(QString::fromLatin1(text), 1);
    }
    Texts whenWaited;
    letWriterGoAfter([&] {
        store->waitForFile();
        whenWaited = texts(fileContents());
    });
    // waitForFile returned only after the last write landed, so the file already holds all three
    // entries.
    EXPECT_EQ(whenWaited, (Texts{"third", "second", "first"}));
    // A count of 1 means no write started before the previous one finished.
    EXPECT_EQ(writer.mostAtOnce(), 1);
    // Each write was given the whole list as it stood after its own addition.
    EXPECT_EQ(writer.writes(),
              (std::vector<Texts>{{"first"}, {"second", "first"}, {"third", "second", "first"}}));
}

TEST_F(HistoryStoreTest, TheStoresEndWaitsForItsWrites) {
    auto store = open();
    writer.hold();
    store->add(QStringLiteral("said just before quitting"), 1);
    Texts whenEnded;
    letWriterGoAfter([&] {
        // Destroying the store blocks until the held write has landed, so the file read next
        // already holds the entry.
        store.reset();
        whenEnded = texts(fileContents());
    });
    EXPECT_EQ(whenEnded, Texts{"said just before quitting"});
}

TEST_F(HistoryStoreTest, CountsWordsOverWhiteSpaceRuns) {
    struct Case {
        QString text;
        qint64 words;
    };
    // No-break space, line separator and ideographic space each separate words, as ASCII spaces,
    // tabs and newlines do.
    const QList<Case> cases{
        {"one  two\nthree", 3},
        {"", 0},
        {" \t\n ", 0},
        {QStringLiteral("a\u00A0b\u2028c\u3000d"), 4},
        {"  lead and trail  ", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HistoryStore::wordCount(c.text), c.words) << c.text.toStdString();
    }
}

TEST_F(HistoryStoreTest, MinutesSavedRoundHalfAwayFromZeroAndNeverGoNegative) {
    struct Case {
        int words;
        double seconds;
        qint64 minutes;
    };
    // The expected values fit a rate of 40 typed words a minute less the spoken time: 400 words
    // take 10 minutes and minus 5 give 5, 60 words give 1.5 and round to 2, and 10 words minus a
    // minute give -0.75, kept at 0.
    const QList<Case> cases{{400, 300, 5}, {60, 0, 2}, {10, 60, 0}, {0, 0, 0}};
    // A date of now puts each entry in the current week whatever day the test runs.
    now = QDateTime::currentDateTimeUtc();
    for (const Case& c : cases) {
        QJsonObject dictation =
            entry(1, referenceDate.msecsTo(now) / 1000.0, QStringLiteral("w ").repeated(c.words));
        dictation[QStringLiteral("duration")] = c.seconds;
        writeHistory(QJsonDocument(QJsonArray{dictation}).toJson());
        const auto store = open();
        EXPECT_EQ(store->wordsThisWeek(), c.words);
        EXPECT_EQ(store->minutesSavedThisWeek(), c.minutes) << c.words << " words, " << c.seconds;
    }
}

TEST_F(HistoryStoreTest, WeekStartsAtMidnightOfTheFirstWeekdayInTheUsersZone) {
    // Wednesday 2026-03-04 02:30 UTC: still Tuesday evening in Los Angeles.
    const QDateTime wednesday(QDate(2026, 3, 4), QTime(2, 30), Qt::UTC);
    struct Case {
        const char* zone;
        Qt::DayOfWeek firstDay;
        QDateTime start;
    };
    const QList<Case> cases{
        {"Europe/Berlin", Qt::Monday,
         QDateTime(QDate(2026, 3, 2), QTime(0, 0), QTimeZone("Europe/Berlin"))},
        {"America/Los_Angeles", Qt::Sunday,
         QDateTime(QDate(2026, 3, 1), QTime(0, 0), QTimeZone("America/Los_Angeles"))},
        {"America/Los_Angeles", Qt::Wednesday,
         QDateTime(QDate(2026, 2, 25), QTime(0, 0), QTimeZone("America/Los_Angeles"))},
    };
    for (const Case& c : cases) {
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid()) << c.zone;
        // At this moment it is still the day before in Los Angeles, so a Sunday start is that
        // Sunday, and a Wednesday start falls a full week back instead of on the same day.
        EXPECT_EQ(startOfWeek(wednesday, c.firstDay, zone), c.start) << c.zone;
    }
    // Berlin is an hour ahead of UTC here, so its Monday midnight is 23:00 UTC on the Sunday.
    EXPECT_EQ(startOfWeek(wednesday, Qt::Monday, QTimeZone("Europe/Berlin")).toUTC(),
              QDateTime(QDate(2026, 3, 1), QTime(23, 0), Qt::UTC));
}

TEST_F(HistoryStoreTest, ThisWeekIncludesItsFirstMomentAndEverythingLater) {
    now = QDateTime::currentDateTimeUtc();
    const QDateTime start = startOfCurrentWeek(now);
    const double startSeconds = referenceDate.msecsTo(start) / 1000.0;
    // The entries are 30 days after the start, exactly at the start, and one second before it.
    writeHistory(QJsonDocument(QJsonArray{
                                   entry(0, startSeconds + 30 * 86400, QStringLiteral("future")),
                                   entry(1, startSeconds, QStringLiteral("first moment")),
                                   entry(2, startSeconds - 1, QStringLiteral("last week")),
                               })
                     .toJson());
    const auto store = open();
    QStringList texts;
    for (const Dictation& dictation : store->thisWeek()) {
        texts.append(dictation.text);
    }
    // The start itself and any later date count, and the list keeps the file's order.
    EXPECT_EQ(texts, (QStringList{"future", "first moment"}));
    // One word in "future" and two in "first moment" make 3.
    EXPECT_EQ(store->wordsThisWeek(), 3);
}

} // namespace
