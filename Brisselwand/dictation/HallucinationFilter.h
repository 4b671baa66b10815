#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <optional>

// The last step between the speech engine and the user: drops the stock phrases a Whisper model
// invents over silence or music, and strips bracketed sound annotations such as "[Music]".
namespace HallucinationFilter {

// The volunteer subtitling community whose credit lines the models reproduce; its dotted domain
// must survive the key's punctuation folding as one word.
inline constexpr char16_t communityDomain[] = u"amara.org";

// The text without its annotations, double blanks and surrounding whitespace, or nothing when
// what is left has no letters or is, word for word, a known phantom phrase.
std::optional<QString> clean(const QString& text);

// The comparison key: lower case, letters and blanks only, one blank between words.
QString key(const QString& text);

// The keys of the known phantom phrases; built once and shared read-only.
const QSet<QString>& blocklist();

// Matches one bracketed annotation of at most 40 inner characters; built once.
const QRegularExpression& bracketPattern();

} // namespace HallucinationFilter
