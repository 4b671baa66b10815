/*
 * Works out the popup's texts, colours and sizes from plain inputs, with no widgets and no stored
 * state. The status, banner and button texts switch over the issue and the recording phase.
 * modelChoices filters the model catalogue by the statuses map. The time helpers convert stored
 * dates into a given zone and locale, using ICU for the day-and-month form and Qt as the fallback.
 * historyListHeight caps the list's height so that it scrolls past five rows.
 */
#include "popup/PopupContent.h"

#include "core/ModelDefinition.h"
#include "core/Percent.h"
#include "design/Palette.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace PopupContent {

namespace {

using PhaseKind = RecordingCoordinator::Phase::Kind;

constexpr int historyRowHeight = 41;
// Five rows at 41 px reach the cap: 41 × 5 + 1 = 206, which is limited to 205.
constexpr int historyListMaxHeight = 205;

QString fromIcu(const icu::UnicodeString& text) {
    // ICU strings and QString both hold UTF-16, so the buffer is taken as it is, bounded by ICU's
    // length.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString& text) {
    // size() counts UTF-16 code units, the same unit as ICU's length.
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

// Day of the month and abbreviated month name in the locale's order, as ICU knows it; Qt has no
// skeleton patterns.
QString dayAndMonth(const QDateTime& date, const QTimeZone& zone, const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toLatin1().constData());
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_SUCCESS(status)) {
        const icu::UnicodeString pattern =
            generator->getBestPattern(icu::UnicodeString::fromUTF8("MMMd"), status);
        icu::SimpleDateFormat format(pattern, icuLocale, status);
        if (U_SUCCESS(status)) {
            // The format takes ownership of the created zone. Using Qt's zone id makes ICU and Qt
            // agree on which calendar day a date falls on.
            format.adoptTimeZone(
                icu::TimeZone::createTimeZone(toIcu(QString::fromUtf8(zone.id()))));
            icu::UnicodeString text;
            // UDate counts milliseconds since the epoch, the same unit as toMSecsSinceEpoch.
            format.format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
            return fromIcu(text);
        }
    }
    // Reached only when ICU fails to create the generator or the format; then every locale gets
    // the fixed "d MMM" order.
    return locale.toString(date.toTimeZone(zone).date(), QStringLiteral("d MMM"));
}

} // namespace

QString issueText(AppIssue issue) {
    switch (issue) {
    case AppIssue::noModel:
        return StringTable::localized("No model");
    case AppIssue::microphoneDenied:
        return StringTable::localized("Microphone off");
    case AppIssue::accessibilityMissing:
    case AppIssue::accessibilityStale:
        return StringTable::localized("Text goes to clipboard");
    }
    // Reached only for a value outside the four cases above; it also gives the function a return
    // on every path.
    return {};
}

QString statusText(const StatusInputs& inputs) {
    // The order of the checks decides the text. An issue hides everything else, so a recording
    // with microphoneDenied still shows "Microphone off". After that come recording, transcribing,
    // a download of the selected model, loading, and finally ready.
    if (inputs.issue) {
        return issueText(*inputs.issue);
    }
    if (inputs.phase == PhaseKind::recording) {
        return StringTable::localized("Recording");
    }
    if (inputs.phase == PhaseKind::transcribing) {
        return StringTable::localized("Transcribing");
    }
    if (const auto progress = inputs.selectedModelStatus.progress()) {
        // The download's fraction is turned into a whole percent with a % sign appended, then
        // filled into the placeholder.
        return StringTable::format("Downloading %@",
                                   {QString::number(wholePercent(progress->fraction)) + u'%'});
    }
    if (inputs.loadState == ModelLoadState::Kind::loading) {
        return StringTable::localized("Loading model");
    }
    const auto model = ModelDefinition::find(inputs.selectedModelId);
    // An unknown model id still yields the ready text, with an empty name.
    return StringTable::format("Ready · %@", {model ? model->name : QString()});
}

QColor statusColor(const StatusInputs& inputs) {
    if (inputs.issue) {
        return Palette::amber();
    }
    // Transcribing and idle are both green.
    return inputs.phase == PhaseKind::recording ? Palette::red() : Palette::green();
}

// The texts are the string table's keys, each kept whole on its line.
// clang-format off
BannerTexts bannerTexts(AppIssue issue) {
    switch (issue) {
    case AppIssue::noModel:
        return {StringTable::localized("No model yet"),
                StringTable::localized("Download one to start dictating. It takes about a minute."),
                StringTable::localized("Download")};
    case AppIssue::microphoneDenied:
        return {StringTable::localized("Microphone is off"),
                StringTable::localized("Turn on Brisselwand in System Settings → Microphone."),
                StringTable::localized("Open")};
    case AppIssue::accessibilityMissing:
        return {StringTable::localized("Text can’t be pasted"),
                StringTable::localized("Allow Accessibility so Brisselwand can press ⌘V. Until then every dictation is copied."),
                StringTable::localized("Fix")};
    case AppIssue::accessibilityStale:
        return {StringTable::localized("Text can’t be pasted"),
                StringTable::localized("Accessibility needs a reset after the update. Until then every dictation is copied — press ⌘V."),
                StringTable::localized("Fix")};
    }
    return {};
}
// clang-format on

QString dictationButtonTitle(PhaseKind phase) {
    // Only recording gives "Stop"; idle and transcribing both give "Start dictation".
    return phase == PhaseKind::recording ? StringTable::localized("Stop")
                                         : StringTable::localized("Start dictation");
}

std::vector<std::pair<QString, QString>> modelChoices(const ModelStatuses& statuses) {
    std::vector<std::pair<QString, QString>> ready;
    std::vector<std::pair<QString, QString>> all;
    for (const ModelDefinition& model : ModelDefinition::all()) {
        all.emplace_back(model.id, model.name);
        const auto status = statuses.constFind(model.id);
        // A model missing from the map counts as not ready.
        if (status != statuses.constEnd() && status->is(ModelStatus::Case::ready)) {
            ready.emplace_back(model.id, model.name);
        }
    }
    // For example, a catalogue of three with none ready offers all three; with one ready it offers
    // only that one.
    return ready.empty() ? all : ready;
}

QString shortTime(const QDateTime& date, const QTimeZone& zone, const QLocale& locale) {
    return locale.toString(date.toTimeZone(zone).time(), QLocale::ShortFormat);
}

QString relativeTime(const QDateTime& date, const QDateTime& now, const QTimeZone& zone,
                     const QLocale& locale) {
    // Calendar days where the user lives: the stored dates are in UTC.
    const QDate day = date.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today) {
        // A same-day entry shows only its time of day in the locale's short format.
        return shortTime(date, zone, locale);
    }
    // For example, with now on the 3rd, an entry on the 2nd gives "Yesterday" and one on the 1st
    // goes to dayAndMonth.
    if (day == today.addDays(-1)) {
        return StringTable::localized("Yesterday");
    }
    return dayAndMonth(date, zone, locale);
}

QString weeklyStatsText(qint64 words, qint64 minutesSaved, const QLocale& locale) {
    // Below one minute the words appear alone: 120 words with 0 minutes gives "Words: 120".
    // locale.toString adds the locale's digit grouping.
    if (minutesSaved >= 1) {
        return StringTable::format("%@ words · ~%@ min saved",
                                   {locale.toString(words), QString::number(minutesSaved)});
    }
    return StringTable::format("Words: %@", {locale.toString(words)});
}

int historyListHeight(qsizetype rows) {
    // The +1 is the hairline that closes the list. For example, 3 rows give 41 × 3 + 1 = 124, 6
    // rows would give 247 and are capped at 205, and 0 rows give 1.
    return static_cast<int>(std::min<qsizetype>(historyRowHeight * rows + 1, historyListMaxHeight));
}

} // namespace PopupContent
