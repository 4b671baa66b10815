#pragma once

#include "core/Dictation.h"
#include "platform/AtomicFile.h"

#include <QList>
#include <QObject>
#include <QThreadPool>
#include <functional>
#include <optional>

class AppSettings;

// The dictations the user made: the newest one since start, and (while "keepHistory" is on) the
// latest 100 in a JSON file that survives restarts. Also the weekly statistics of the popup.
class HistoryStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<Dictation> items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(std::optional<Dictation> last READ last WRITE setLast NOTIFY lastChanged)

public:
    using Clock = std::function<QDateTime()>;
    // Puts the contents into the file at the path, whole or not at all; called off the main
    // thread. Returns what went wrong, if anything.
    using FileWriter =
        std::function<std::optional<QString>(const QString& path, const QByteArray& contents)>;

    static constexpr qsizetype capacity = 100;

    // Loads the history file at `filePath`, creating its folder. A file that cannot be read or
    // decoded gives an empty history and is moved aside (never deleted) before anything replaces
    // it. `clock` dates new entries and places the current week; `writeFile` writes the file.
    HistoryStore(QString filePath, AppSettings& settings,
                 Clock clock = &QDateTime::currentDateTimeUtc,
                 FileWriter writeFile = &platform::writeFileAtomically);

    // The application's history, $XDG_DATA_HOME/Brisselwand/history.json, made on first use.
    static HistoryStore& shared();

    QString fileURL() const { return m_filePath; }

    // Newest first.
    QList<Dictation> items() const { return m_items; }
    std::optional<Dictation> last() const { return m_last; }
    // Each notifies only on a real change.
    void setItems(const QList<Dictation>& items);
    void setLast(const std::optional<Dictation>& last);

    // Records a delivered dictation: always as `last`, and at the front of the kept list (trimmed
    // to the newest 100, then saved) while "keepHistory" is on.
    void add(const QString& text, double duration);
    // Forgets everything and deletes the file.
    void clear();
    // Writes the kept list to the file, atomically. The file changes off the main thread, one
    // change after another: a damaged or foreign file may hold huge texts, and meanwhile the main
    // thread has to go on serving the dictation it has just pasted.
    void save();
    // Blocks until the file holds every change made so far.
    void waitForFile();

    // The kept entries dated at or after the start of the user's current calendar week.
    QList<Dictation> thisWeek() const;
    // Words in this week's entries: maximal runs of characters that are not white space.
    qint64 wordsThisWeek() const;
    // words / 40 - seconds of audio / 60, rounded half away from zero, at least 0.
    qint64 minutesSavedThisWeek() const;

    // Words in a text, counted as above.
    static qint64 wordCount(const QString& text);

signals:
    void itemsChanged();
    void lastChanged();

private:
    void load();
    void setAsideDamagedFile();

    QString m_filePath;
    AppSettings& m_settings;
    Clock m_clock;
    FileWriter m_writeFile;
    QList<Dictation> m_items;
    std::optional<Dictation> m_last;
    bool m_fileIsDamaged = false;
    // One thread, so that the changes reach the file in the order they were made; destroying it
    // waits for them.
    QThreadPool m_fileWrites;
};
