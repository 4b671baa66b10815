/*
 * Tests a class that writes an autostart desktop entry for an executable path. `registerItem`
 * writes the entry, and the `desktop-file-validate` tool then checks it. The static `execArgument`
 * turns the path into the Exec value. `isEnabled` reads the entry and its Hidden key, and
 * `unregisterItem` deletes the entry. Both `registerItem` and `unregisterItem` return an empty
 * optional on success.
 */
#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// desktop-file-validate's verdict on an entry; empty when it accepts it.
QString validationErrors(const QString& path) {
    QProcess validator;
    validator.start(QStringLiteral("desktop-file-validate"), {path});
    // The tool gets 30 seconds; a run that never finishes counts as an error, not a pass.
    if (!validator.waitForFinished(30000)) {
        return QStringLiteral("desktop-file-validate did not run");
    }
    const QString output = QString::fromUtf8(validator.readAll());
    // A nonzero exit, or output that mentions "error", returns the whole output so the failure
    // message shows it. Hints and warnings without that word still pass.
    return validator.exitCode() == 0 && !output.contains(QLatin1String("error")) ? QString()
                                                                                 : output;
}

TEST(LoginItem, EntryForAnyExecutablePathPassesTheValidator) {
    const QTemporaryDir dir;
    const QStringList paths{
        QStringLiteral("/usr/bin/brisselwand"),
        QStringLiteral("/home/ann/My Apps/brisselwand"),
        QStringLiteral("/opt/it's \"quoted\"/a$HOME`x`/100%/b\\c/brisselwand"),
    };
    // Every pass writes to the same entry path, so each registration after the first replaces an
    // entry that already exists.
    for (const QString& path : paths) {
        const platform::LoginItem item(
            dir.filePath(QStringLiteral("autostart/brisselwand.desktop")), path);
        ASSERT_FALSE(item.registerItem().has_value());
        EXPECT_EQ(validationErrors(item.entryPath()), QString()) << path.toStdString();
    }
}

TEST(LoginItem, ExecArgumentQuotesAndEscapesReservedCharacters) {
    struct Case {
        QString argument;
        QString exec;
    };
    // A plain path stays bare. A space forces quotes. A percent is doubled even without quotes, so
    // "/a/100%" becomes "/a/100%%".
    const QList<Case> cases{
        {"/usr/bin/brisselwand", "/usr/bin/brisselwand"},
        {"/a b/c", "\"/a b/c\""},
        {"/a/100%", "/a/100%%"},
        // Inside quotes \ " ` $ get a backslash, and the string escape doubles every backslash.
        {"/a $x", "\"/a \\\\$x\""},
        {"/a\"b", "\"/a\\\\\"b\""},
        {"/a\\b", "\"/a\\\\\\\\b\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::LoginItem::execArgument(c.argument), c.exec)
            << c.argument.toStdString();
    }
}

TEST(LoginItem, StatusFollowsTheEntryAndItsHiddenKey) {
    const QTemporaryDir dir;
    const platform::LoginItem item(dir.filePath(QStringLiteral("autostart/brisselwand.desktop")),
                                   QStringLiteral("/usr/bin/brisselwand"));
    EXPECT_FALSE(item.isEnabled());
    // Unregistering before any entry exists must already succeed.
    EXPECT_FALSE(item.unregisterItem().has_value()) << "removing an absent entry is no failure";
    ASSERT_FALSE(item.registerItem().has_value());
    EXPECT_TRUE(item.isEnabled());

    QFile entry(item.entryPath());
    // Appending keeps every written key and adds Hidden=true. The file still exists, yet
    // `isEnabled` must turn false, so it reads the key and not only the file's presence.
    ASSERT_TRUE(entry.open(QIODevice::Append));
    entry.write("Hidden=true\n");
    entry.close();
    EXPECT_FALSE(item.isEnabled());

    ASSERT_FALSE(item.unregisterItem().has_value());
    EXPECT_FALSE(QFile::exists(item.entryPath()));
}

} // namespace
