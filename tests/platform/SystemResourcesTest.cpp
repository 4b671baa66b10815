#include "platform/SystemResources.h"

#include <QFile>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SystemResources, PhysicalMemoryMatchesTheKernelsFigure) {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    ASSERT_TRUE(meminfo.open(QIODevice::ReadOnly));
    const auto match = QRegularExpression(QStringLiteral("MemTotal:\\s+(\\d+) kB"))
                           .match(QString::fromLatin1(meminfo.readAll()));
    ASSERT_TRUE(match.hasMatch());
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
    ASSERT_TRUE(sparse.resize(100'000'000));
    sparse.close();

    EXPECT_GE(platform::allocatedBytes(dense.fileName()).value_or(0), 1'000'000);
    EXPECT_LT(platform::allocatedBytes(sparse.fileName()).value_or(-1), 100'000'000);
    EXPECT_FALSE(platform::allocatedBytes(dir.filePath(QStringLiteral("absent"))).has_value());

    EXPECT_GT(platform::availableBytes(dir.path()).value_or(0), 0);
    EXPECT_FALSE(
        platform::availableBytes(dir.filePath(QStringLiteral("absent/deeper"))).has_value());
}

TEST(SystemResources, VolumeNameIsTheLabelOfTheVolumeHoldingThePath) {
    const QTemporaryDir dir;
    const QStorageInfo storage(dir.path());
    ASSERT_TRUE(storage.isValid());
    // A volume without a label has no name: its mount point is a path, not a name.
    const std::optional<QString> label =
        storage.name().isEmpty() ? std::nullopt : std::optional<QString>(storage.name());
    EXPECT_EQ(platform::volumeName(dir.path()), label);
    EXPECT_NE(platform::volumeName(dir.path()), storage.rootPath());
    EXPECT_FALSE(platform::volumeName(dir.filePath(QStringLiteral("absent/deeper"))).has_value());
}
