/*
 * Keeps the dictation history in memory and mirrors the kept list to a JSON file through a
 * single-thread pool, so writes leave the main thread but stay in order. The constructor loads the
 * file. A file that fails to open or decode is marked damaged, and the next save or clear moves it
 * aside before anything overwrites or removes it. add always updates the last entry but touches
 * the kept list only while keepHistory is on. The weekly statistics filter the kept list from the
 * start of the current calendar week.
 */
#include "core/HistoryStore.h"

#include "core/AppSettings.h"
#include "core/CalendarWeek.h"
#include "platform/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace {

constexpr qint64 secondsPerWeek = 604800;

std::optional<QList<Dictation>> decodeHistory(const QByteArray& contents) {
    const QJsonDocument document = QJsonDocument::fromJson(contents);
    // A top level that is not an array, or a single bad element, rejects the whole file rather
    // than keeping only its readable part.
    if (!document.isArray()) {
        return std::nullopt;
    }
    QList<Dictation> items;
    for (const QJsonValue& element : document.array()) {
        const auto dictation = Dictation::fromJson(element);
        if (!dictation) {
            return std::nullopt;
        }
        items.append(*dictation);
    }
    return items;
}

QByteArray encodeHistory(const QList<Dictation>& items) {
    QJsonArray array;
    for (const Dictation& dictation : items) {
        array.append(dictation.toJson());
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

HistoryStore::HistoryStore(QString filePath, AppSettings& settings, Clock clock,
                           FileWriter writeFile)
    : m_filePath(std::move(filePath))
    , m_settings(settings)
    , m_clock(std::move(clock))
    , m_writeFile(std::move(writeFile)) {
    // With a single thread, an older list can never land on disk after a newer one.
    m_fileWrites.setMaxThreadCount(1);
    // Created up front so that the first write has a folder to go into.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    load();
    if (!m_items.isEmpty()) {
        // The items are newest first, so the first one restores `last` across restarts.
        m_last = m_items.first();
    }
}

HistoryStore& HistoryStore::shared() {
    static HistoryStore store(platform::applicationSupportFolder() +
                                  QStringLiteral("/Brisselwand/history.json"),
                              AppSettings::shared());
    return store;
}

void HistoryStore::load() {
    QFile file(m_filePath);
    if (!file.exists()) {
        return;
    }
    // A file that exists but cannot be opened is treated the same as one that cannot be decoded.
    const auto items =
        file.open(QIODevice::ReadOnly) ? decodeHistory(file.readAll()) : std::nullopt;
    if (items) {
        m_items = *items;
    } else {
        m_fileIsDamaged = true;
    }
}

void HistoryStore::setAsideDamagedFile() {
    if (m_fileIsDamaged) {
        platform::moveAside(m_filePath);
        // Cleared after the move, so a damaged file is moved aside at most once per load.
        m_fileIsDamaged = false;
    }
}

void HistoryStore::setItems(const QList<Dictation>& items) {
    if (m_items != items) {
        m_items = items;
        emit itemsChanged();
    }
}

void HistoryStore::setLast(const std::optional<Dictation>& last) {
    if (m_last != last) {
        m_last = last;
        emit lastChanged();
    }
}

void HistoryStore::add(const QString& text, double duration) {
    const Dictation dictation{QUuid::createUuid(), text, m_clock(), duration};
    setLast(dictation);
    // With history off, the entry still becomes `last`, but the list and the file are left
    // untouched.
    if (!m_settings.keepHistory()) {
        return;
    }
    m_items.prepend(dictation);
    // Prepending keeps the list newest first, so trimming to 100 drops the oldest entry, for
    // example the 101st.
    if (m_items.size() > capacity) {
        m_items.resize(capacity);
    }
    emit itemsChanged();
    save();
}

void HistoryStore::clear() {
    m_items.clear();
    emit itemsChanged();
    setLast(std::nullopt);
    // Clearing empties what the user sees; an unreadable file is not theirs to lose unseen.
    setAsideDamagedFile();
    // A write still under way would bring the file back.
    waitForFile();
    QFile::remove(m_filePath);
}

void HistoryStore::save() {
    setAsideDamagedFile();
    // The lambda copies the path and the list, so later changes on the main thread cannot reach a
    // write that is already queued.
    m_fileWrites.start([write = m_writeFile, path = m_filePath, items = m_items] {
        write(path, encodeHistory(items));
    });
}

void HistoryStore::waitForFile() {
    m_fileWrites.waitForDone();
}

QList<Dictation> HistoryStore::thisWeek() const {
    const QDateTime now = m_clock();
    QDateTime start = startOfCurrentWeek(now);
    if (!start.isValid()) {
        // Without a valid week start, a rolling window of 604800 seconds (seven days) back from
        // now is used instead.
        start = now.addSecs(-secondsPerWeek);
    }
    QList<Dictation> week;
    std::copy_if(m_items.cbegin(), m_items.cend(), std::back_inserter(week),
                 [&start](const Dictation& dictation) { return dictation.date >= start; });
    return week;
}

qint64 HistoryStore::wordCount(const QString& text) {
    qint64 words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        // Example: "  hi  there" counts 2 words, and an empty or all-space text counts 0.
        if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

qint64 HistoryStore::wordsThisWeek() const {
    qint64 words = 0;
    for (const Dictation& dictation : thisWeek()) {
        words += wordCount(dictation.text);
    }
    return words;
}

qint64 HistoryStore::minutesSavedThisWeek() const {
    double seconds = 0;
    for (const Dictation& dictation : thisWeek()) {
        seconds += dictation.duration;
    }
    // Example: 200 words and 90 seconds of audio give 200/40 - 90/60 = 3.5, which rounds to 4; a
    // negative result is clamped to 0.
    const double value = static_cast<double>(wordsThisWeek()) / 40.0 - seconds / 60.0;
    return std::max<qint64>(0, std::llround(value));
}
