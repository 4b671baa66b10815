/*
 * Tests revealInFileManager both ways. With a FileManagerService registered, the item's file URL
 * goes to that service, and the URL recorder opens nothing. With no service, the folder that holds
 * the item is opened through the recorder. The items are never created on disk. Each test waits up
 * to 10 s because the reveal completes asynchronously.
 */
#include "platform/FileManager.h"

#include "support/FileManagerService.h"
#include "support/UrlRecorder.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(FileManager, AsksTheFileManagerToSelectTheItem) {
    const FileManagerService service;
    ASSERT_TRUE(service.isRegistered());
    UrlRecorder fallback({QStringLiteral("file")});

    const QTemporaryDir dir;
    const QString item = dir.filePath(QStringLiteral("with space.bin"));
    platform::revealInFileManager(item);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !service.shown.isEmpty(); }, 10000));
    EXPECT_EQ(service.shown, QStringList{QUrl::fromLocalFile(item).toString()});
    EXPECT_TRUE(fallback.opened.isEmpty());
}

TEST(FileManager, OpensTheFolderWhenNoFileManagerAnswers) {
    UrlRecorder fallback({QStringLiteral("file")});
    const QTemporaryDir dir;
    platform::revealInFileManager(dir.filePath(QStringLiteral("model.bin")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fallback.opened.isEmpty(); }, 10000));
    EXPECT_EQ(fallback.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
}

} // namespace
