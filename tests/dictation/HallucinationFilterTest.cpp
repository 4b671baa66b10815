#include "dictation/HallucinationFilter.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* input;
    const char* expected; // nullptr: the text is dropped
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.input;
}

class HallucinationFilterCases : public testing::TestWithParam<Case> {};

TEST_P(HallucinationFilterCases, CleansOrDrops) {
    const Case& c = GetParam();
    const std::optional<QString> result = HallucinationFilter::clean(QString::fromUtf8(c.input));
    if (c.expected) {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->toStdString(), c.expected);
    } else {
        EXPECT_FALSE(result.has_value()) << result->toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HallucinationFilterCases,
    testing::Values(
        // Annotations alone, with any mix of openers and closers.
        Case{"[Music]", nullptr}, Case{"(applause)", nullptr}, Case{"♪♪", nullptr},
        Case{"*sighs* (music] ♪ la la *", nullptr},
        // Stock phrases, whatever their case and punctuation.
        Case{"Thank you for watching!", nullptr}, Case{"THANKS FOR WATCHING.", nullptr},
        Case{"You.", nullptr}, Case{"you", nullptr}, Case{"  Bye bye!\n", nullptr},
        Case{"Subtitles by the Amara.org community", nullptr},
        Case{"Продолжение следует...", nullptr}, Case{"Субтитры сделал Quorbelynx", nullptr},
        Case{"Редактор субтитров А.Кравлунин корректор А.Ошмелёва", nullptr},
        Case{"Субтитры подготовлены сообществом Amara.org", nullptr},
        Case{"Дякую за перегляд!", nullptr},
        // No letters at all.
        Case{"42", nullptr}, Case{"...", nullptr}, Case{"!!", nullptr}, Case{" \n\t ", nullptr},
        // A phrase inside a longer text, or near misses, go through as they are.
        Case{"Thank you, I'll send the invoice tomorrow.",
             "Thank you, I'll send the invoice tomorrow."},
        Case{"Thank you for watching, see you", "Thank you for watching, see you"},
        Case{"You too.", "You too."}, Case{"Спасибо", "Спасибо"},
        Case{"Subtitles by the amara community", "Subtitles by the amara community"},
        // Annotations inside a text go, with the double blank they leave.
        Case{"Hello [inaudible] world", "Hello world"}, Case{"[[a]] b", "] b"},
        Case{"a    b", "a  b"},
        // More than 40 characters inside the brackets is speech, not an annotation.
        Case{"(this parenthetical remark is definitely longer than forty)",
             "(this parenthetical remark is definitely longer than forty)"},
        Case{"\n  Dictated text.\r\n", "Dictated text."},
        // Other scripts and emoji pass through unchanged.
        Case{"東京に行きます", "東京に行きます"}, Case{"مرحبا بالعالم", "مرحبا بالعالم"},
        Case{"Ship it 🚀🎉", "Ship it 🚀🎉"}, Case{"नमस्ते दुनिया", "नमस्ते दुनिया"}));

TEST(HallucinationFilter, KeyFoldsPunctuationButKeepsTheCommunityDomain) {
    using HallucinationFilter::key;
    EXPECT_EQ(key(QStringLiteral("I'll  e-mail 2 cats.")), QStringLiteral("ill email cats"));
    EXPECT_EQ(key(QStringLiteral("Visit AMARA.ORG today")),
              QStringLiteral("visit amara.org today"));
    EXPECT_EQ(key(QStringLiteral("А.Кравлунин")), QStringLiteral("а кравлунин"));
    EXPECT_EQ(HallucinationFilter::blocklist().size(), 24);
    EXPECT_TRUE(HallucinationFilter::blocklist().contains(
        QStringLiteral("редактор субтитров а кравлунин корректор а ошмелёва")));
}

} // namespace
