/*
 * Compares resource queries with what the kernel and util-linux report. Physical memory is checked
 * against MemTotal in /proc/meminfo. Allocated size is checked for a dense and a sparse file, and
 * free space for the temporary folder. Volume names are checked against findmnt's LABEL column.
 * For a path that does not exist, each path query returns an empty optional.
 */
#include "platform/SystemResources.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SystemResources, PhysicalMemoryMatchesTheKernelsFigure) {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    ASSERT_TRUE(meminfo.open(QIODevice::ReadOnly));
    const auto match = QRegularExpression(QStringLiteral("MemTotal:\\s+(\\d+) kB"))
                           .match(QString::fromLatin1(meminfo.readAll()));
    ASSERT_TRUE(match.hasMatch());
    // /proc/meminfo gives MemTotal in kB, so multiplying by 1024 gives bytes.
    EXPECT_EQ(platform::physicalMemoryBytes(), match.captured(1).toULongLong() * 1024);
}

TEST(SystemResources, AllocatedSizeCountsBlocksNotLength) {
    const QTemporaryDir dir;
    QFile dense(dir.filePath(QStringLiteral("dense")));
    ASSERT_TRUE(dense.open(QIODevice::WriteOnly));
    dense.write(QByteArray(1'000'000, 'x'));
    dense.close();
    QFile sparse(dir.filePath(QStringLiteral("sparse")));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // Resizing sets the length to 100 MB without writing data, so on a filesystem with sparse
    // files few blocks are allocated.
    ASSERT_TRUE(sparse.resize(100'000'000));
    sparse.close();

    EXPECT_GE(platform::allocatedBytes(dense.fileName()).value_or(0), 1'000'000);
    EXPECT_LT(platform::allocatedBytes(sparse.fileName()).value_or(-1), 100'000'000);
    EXPECT_FALSE(platform::allocatedBytes(dir.filePath(QStringLiteral("absent"))).has_value());

    EXPECT_GT(platform::availableBytes(dir.path()).value_or(0), 0);
    // Neither the path nor its parent exists.
    EXPECT_FALSE(
        platform::availableBytes(dir.filePath(QStringLiteral("absent/deeper"))).has_value());
}

namespace {

// A column of util-linux's findmnt for the volume holding `path`: what it reads from the mount
// table and the volume itself (or udev), without QStorageInfo.
QString findmnt(const char* column, const QString& path) {
    QProcess findmnt;
    // `--target` makes findmnt report the mount that contains the path, even when the path is not
    // a mount point itself.
    findmnt.start(QStringLiteral("findmnt"),
                  {QStringLiteral("--noheadings"), QStringLiteral("--output"),
                   QString::fromLatin1(column), QStringLiteral("--target"), path});
    findmnt.waitForFinished();
    QString value = QString::fromUtf8(findmnt.readAllStandardOutput());
    // Drops the one trailing newline if there is one; an empty column gives an empty string.
    value.chop(value.endsWith(u'\n') ? 1 : 0);
    return value;
}

} // namespace

TEST(SystemResources, VolumeNameIsTheLabelOfTheVolumeHoldingThePath) {
    const QTemporaryDir dir;
    // The temporary folder, the root and the build directory may lie on different volumes.
    for (const QString& path :
         {dir.path(), QStringLiteral("/"), QStringLiteral(BRISSELWAND_BINARY_DIR)}) {
        const QString mountPoint = findmnt("TARGET", path);
        ASSERT_FALSE(mountPoint.isEmpty()) << "findmnt knows no volume for " << path.toStdString();
        const QString label = findmnt("LABEL", path);
        const std::optional<QString> name = platform::volumeName(path);
        // A volume without a label has no name: its mount point is a path, not a name.
        EXPECT_EQ(name.has_value(), !label.isEmpty())
            << path.toStdString() << " on " << mountPoint.toStdString();
        EXPECT_EQ(name.value_or(QString()).toStdString(), label.toStdString());
        EXPECT_NE(name.value_or(QString()).toStdString(), mountPoint.toStdString());
    }
    EXPECT_FALSE(platform::volumeName(dir.filePath(QStringLiteral("absent/deeper"))).has_value());
}
