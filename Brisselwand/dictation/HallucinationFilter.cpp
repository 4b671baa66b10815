/*
 * Decides whether a transcribed text reaches the user: clean strips bracketed annotations and
 * spacing, then looks up a normalized key of what is left among the keys of stock phrases. The
 * blocklist is built by passing each phrase through the same key, so both sides fold alike. The
 * blocklist, the domain and the bracket pattern are each built on first use and reused.
 */
#include "dictation/HallucinationFilter.h"

#include <QStringList>
#include <array>

namespace HallucinationFilter {

namespace {

const QString& domain() {
    static const QString value = QString::fromUtf16(communityDomain);
    return value;
}

// Written as read. key normalizes each phrase when the blocklist is built, so case and punctuation
// here need not match its output.
QStringList phrases() {
    const QString site = domain();
    return {
        QStringLiteral("thank you for watching"),
        QStringLiteral("thanks for watching"),
        QStringLiteral("thank you so much for watching"),
        QStringLiteral("please subscribe"),
        QStringLiteral("like and subscribe"),
        QStringLiteral("subscribe to my channel"),
        QStringLiteral("see you next time"),
        QStringLiteral("see you in the next video"),
        QStringLiteral("you"),
        QStringLiteral("bye bye"),
        QStringLiteral("subtitles by the ") + site + QStringLiteral(" community"),
        QStringLiteral("transcribed by"),
        QStringLiteral("captioned by"),
        QStringLiteral("спасибо за внимание"),
        QStringLiteral("спасибо за просмотр"),
        QStringLiteral("продолжение следует"),
        QStringLiteral("подписывайтесь на канал"),
        QStringLiteral("ставьте лайки"),
        QStringLiteral("до новых встреч"),
        QStringLiteral("субтитры сделал quorbelynx"),
        QStringLiteral("субтитры создавал quorbelynx"),
        QStringLiteral("редактор субтитров а.кравлунин корректор а.ошмелёва"),
        QStringLiteral("субтитры подготовлены сообществом ") + site,
        QStringLiteral("дякую за перегляд"),
    };
}

// Marks count as letters, so a base letter followed by a combining accent stays whole. Digits,
// punctuation and symbols fail.
bool isLetter(char32_t scalar) {
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

} // namespace

QString key(const QString& text) {
    QString kept;
    for (const char32_t scalar : text.toLower().toUcs4()) {
        // A dot becomes a blank, so "end.Next" gives two words. Other punctuation is dropped, so
        // "don't" gives "dont".
        if (scalar == U'.' || scalar == U' ') {
            kept.append(QChar(u' '));
        } else if (isLetter(scalar)) {
            kept.append(QString::fromUcs4(&scalar, 1));
        }
    }
    QStringList words = kept.split(u' ', Qt::SkipEmptyParts);
    const QStringList domainParts = domain().split(u'.');
    // Relies on the domain holding a dot. The two halves the dot split are glued back into the
    // domain as one word, and after removeAt the index moves on to the word that followed the
    // pair.
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == domainParts[0] && words[i + 1] == domainParts[1]) {
            words[i] = domain();
            words.removeAt(i + 1);
        }
    }
    // Joining the words leaves no blank at either end to trim.
    return words.join(u' ');
}

const QSet<QString>& blocklist() {
    static const QSet<QString> keys = [] {
        QSet<QString> result;
        for (const QString& phrase : phrases()) {
            result.insert(key(phrase));
        }
        return result;
    }();
    return keys;
}

const QRegularExpression& bracketPattern() {
    static const QRegularExpression pattern = [] {
        // An opener of [ ( * or ♪, at most 40 non-closers, then any closer. The two ends need not
        // pair, so "*laughs*" and "(applause]" are both removed.
        QRegularExpression compiled(QStringLiteral(R"([\[\(\*♪][^\]\)\*♪]{0,40}[\]\)\*♪])"));
        Q_ASSERT_X(compiled.isValid(), "HallucinationFilter", "the bracket pattern must compile");
        if (!compiled.isValid()) {
            qFatal("HallucinationFilter: %s", qPrintable(compiled.errorString()));
        }
        return compiled;
    }();
    return pattern;
}

// Example: "[Music] Thanks for watching." loses "[Music]" and is trimmed. It keys to "thanks for
// watching", which is listed, so nothing is returned.
std::optional<QString> clean(const QString& text) {
    QString result = text;
    result.remove(bracketPattern());
    result.replace(QStringLiteral("  "), QStringLiteral(" "));
    result = result.trimmed();
    if (result.isEmpty()) {
        return std::nullopt;
    }
    const QString comparisonKey = key(result);
    // An empty key means no letters were left, as in "..." or "42".
    if (comparisonKey.isEmpty() || blocklist().contains(comparisonKey)) {
        return std::nullopt;
    }
    return result;
}

} // namespace HallucinationFilter
