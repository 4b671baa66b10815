/*
 * Checks that openSettings passes only well-formed absolute URLs to the UrlRecorder. Empty text,
 * plain words, a relative path and a URL with a space open nothing, while the https and mailto
 * URLs are each recorded once, in call order.
 */
#include "core/SystemSettings.h"

#include "support/UrlRecorder.h"

#include <gtest/gtest.h>

TEST(SystemSettings, OpensOnlyAbsoluteUrls) {
    UrlRecorder recorder(
        {QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("file")});
    for (const QString& notAUrl :
         {QString(), QStringLiteral("not a url"), QStringLiteral("relative/path"),
          QStringLiteral("https://a b")}) {
        openSettings(notAUrl);
    }
    EXPECT_TRUE(recorder.opened.isEmpty());

    openSettings(QStringLiteral("https://example.org/brisselwand"));
    openSettings(QStringLiteral("mailto:hello@example.org"));
    EXPECT_EQ(recorder.opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/brisselwand")),
                                            QUrl(QStringLiteral("mailto:hello@example.org"))}));
}
