#pragma once

#include "core/ModelStatus.h"
#include "dictation/AppIssue.h"
#include "dictation/ModelLoadState.h"
#include "dictation/RecordingCoordinator.h"

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <utility>
#include <vector>

// What the tray popup shows, worked out from the services' state: pure functions, computed afresh
// at every redraw. Texts come from the string table with placeholders filled.
namespace PopupContent {

// The inputs of the status line.
struct StatusInputs {
    std::optional<AppIssue> issue;
    RecordingCoordinator::Phase::Kind phase = RecordingCoordinator::Phase::Kind::idle;
    ModelStatus selectedModelStatus;
    ModelLoadState::Kind loadState = ModelLoadState::Kind::unloaded;
    QString selectedModelId;
};

// The one-line status under the product name, before upper-casing: the issue wins over the
// phase; an idle popup shows the selected model's download, its loading, or that it is ready.
QString statusText(const StatusInputs& inputs);
// The short status of an issue.
QString issueText(AppIssue issue);
// Amber for an issue, red while recording, green otherwise.
QColor statusColor(const StatusInputs& inputs);

// The issue banner's texts.
struct BannerTexts {
    QString title;
    QString body;
    QString button;
};
BannerTexts bannerTexts(AppIssue issue);

// The dictation button's title in a phase.
QString dictationButtonTitle(RecordingCoordinator::Phase::Kind phase);

// The model picker's choices, (id, name) in catalogue order: the ready models, or the whole
// catalogue while none is ready.
std::vector<std::pair<QString, QString>> modelChoices(const ModelStatuses& statuses);

// The time of a dictation in a history row: its time alone when it lies on today's calendar day
// in `zone`, "Yesterday" on the day before, else day and abbreviated month in the locale's
// order.
QString relativeTime(const QDateTime& date, const QDateTime& now, const QTimeZone& zone,
                     const QLocale& locale);
// A time of day in the locale's short style, in `zone`.
QString shortTime(const QDateTime& date, const QTimeZone& zone, const QLocale& locale);

// The week's line: words (grouped) and minutes saved when at least one, else the words alone.
QString weeklyStatsText(qint64 words, qint64 minutesSaved, const QLocale& locale);

// The height of the history list with `rows` rows: 41 per row and the closing line, at most 205.
int historyListHeight(qsizetype rows);

} // namespace PopupContent
