/*
 * Tests a preferences store kept as a JSON file in which each entry has a type and a value. Values
 * stay their own kind across a reload, and the loose readers convert between kinds. A damaged file
 * reads as empty and is moved aside only by the next write, and an undecodable entry drops alone.
 * A write that fails part-way leaves the old file whole while memory keeps the new value. Every
 * test works through the fixture's path in its own temporary folder.
 */
#include "platform/PreferencesStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using platform::PreferencesStore;
using platform::PreferenceValue;

namespace {

class PreferencesStoreTest : public testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("Brisselwand/preferences.json")); }

    // Creates the folder first, because the store's file lives one level below the temporary
    // folder.
    void writeRaw(const QByteArray& contents) const {
        QDir().mkpath(dir.filePath(QStringLiteral("Brisselwand")));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    // Damaged files are expected beside the store, named preferences.json.damaged- plus a suffix.
    QStringList setAside() const {
        return QDir(dir.filePath(QStringLiteral("Brisselwand")))
            .entryList({QStringLiteral("preferences.json.damaged-*")}, QDir::Files);
    }

    QTemporaryDir dir;
};

TEST_F(PreferencesStoreTest, KindsStayApartAcrossAReload) {
    {
        PreferencesStore store(path());
        EXPECT_TRUE(store.set(QStringLiteral("b"), true));
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. Reading it back equal
        // shows the integer never passes through a double.
        EXPECT_TRUE(store.set(QStringLiteral("i"), std::int64_t{9007199254740993}));
        EXPECT_TRUE(store.set(QStringLiteral("d"), 1.0));
        EXPECT_TRUE(store.set(QStringLiteral("s"), QStringLiteral("1")));
        EXPECT_TRUE(store.set(QStringLiteral("gone"), QStringLiteral("x")));
        EXPECT_TRUE(store.remove(QStringLiteral("gone")));
    }
    const PreferencesStore store(path());
    EXPECT_EQ(store.object(QStringLiteral("b")), PreferenceValue(true));
    EXPECT_EQ(store.object(QStringLiteral("i")), PreferenceValue(std::int64_t{9007199254740993}));
    // The double 1.0 must come back as a double and the string "1" as a string, not as the integer
    // 1.
    EXPECT_EQ(store.object(QStringLiteral("d")), PreferenceValue(1.0));
    EXPECT_EQ(store.object(QStringLiteral("s")), PreferenceValue(QStringLiteral("1")));
    EXPECT_FALSE(store.object(QStringLiteral("gone")).has_value());
    // The strict string reader converts nothing, so a double gives no string.
    EXPECT_EQ(store.string(QStringLiteral("d")), std::nullopt);
}

TEST_F(PreferencesStoreTest, LooseReadersConvertLikeTheSystemStore) {
    PreferencesStore store(path());
    store.set(QStringLiteral("int"), std::int64_t{3});
    store.set(QStringLiteral("yes"), QStringLiteral("YES"));
    store.set(QStringLiteral("text"), QStringLiteral("2.5"));
    store.set(QStringLiteral("false"), false);
    // Integer 3 reads as true and the string "YES" as true. An absent key gives false from
    // `boolean` and 0.0 from `real`.
    EXPECT_TRUE(store.boolean(QStringLiteral("int")));
    EXPECT_TRUE(store.boolean(QStringLiteral("yes")));
    EXPECT_FALSE(store.boolean(QStringLiteral("false")));
    EXPECT_FALSE(store.boolean(QStringLiteral("absent")));
    EXPECT_EQ(store.real(QStringLiteral("int")), 3.0);
    EXPECT_EQ(store.real(QStringLiteral("text")), 2.5);
    EXPECT_EQ(store.real(QStringLiteral("absent")), 0.0);
}

TEST_F(PreferencesStoreTest, DamagedFileGivesAnEmptyStoreAndIsKeptAside) {
    // The text breaks off mid-key, so it is not valid JSON.
    const QByteArray damaged = R"({"languageCode": {"type": "string", "val)";
    writeRaw(damaged);
    PreferencesStore store(path());
    EXPECT_FALSE(store.object(QStringLiteral("languageCode")).has_value());
    EXPECT_TRUE(setAside().isEmpty()) << "reading alone must not move anything";

    // The first write moves the damaged bytes aside unchanged, then writes a new file that a fresh
    // store can read.
    ASSERT_TRUE(store.set(QStringLiteral("languageCode"), QStringLiteral("de")));
    const QStringList aside = setAside();
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.filePath(QStringLiteral("Brisselwand/") + aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    EXPECT_EQ(PreferencesStore(path()).string(QStringLiteral("languageCode")),
              QStringLiteral("de"));

    store.set(QStringLiteral("languageCode"), QStringLiteral("fr"));
    EXPECT_EQ(setAside().size(), 1) << "a healthy file is simply replaced";
}

TEST_F(PreferencesStoreTest, UndecodableEntryCostsOnlyItself) {
    // Only "c" decodes. "a" is an integer given as text, "b" is a boolean given as a number, and
    // "d" is a bare number rather than a type-and-value object.
    writeRaw(R"({"a": {"type": "integer", "value": "12x"}, "b": {"type": "boolean", "value": 1},
                 "c": {"type": "double", "value": 0.5}, "d": 7})");
    const PreferencesStore store(path());
    EXPECT_FALSE(store.object(QStringLiteral("a")).has_value());
    EXPECT_FALSE(store.object(QStringLiteral("b")).has_value());
    EXPECT_FALSE(store.object(QStringLiteral("d")).has_value());
    EXPECT_EQ(store.object(QStringLiteral("c")), PreferenceValue(0.5));
}

TEST_F(PreferencesStoreTest, FailedWriteLeavesTheOldFileWhole) {
    PreferencesStore store(path());
    ASSERT_TRUE(store.set(QStringLiteral("holdKey"), QStringLiteral("off")));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // A file-size limit makes the write fail part-way (as a full disk would); an in-place write
    // would have cut the old file short.
    std::signal(SIGXFSZ, SIG_IGN);
    // The default action of SIGXFSZ would end the test process. With it ignored, writing past the
    // limit returns an error instead.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool written = store.set(QStringLiteral("holdKey"), QStringLiteral("function"));
    // Restored before the checks, so reading the file back is not limited.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(written);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Brisselwand"))).entryList(QDir::Files),
              QStringList{QStringLiteral("preferences.json")})
        << "no temporary file is left behind";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(store.string(QStringLiteral("holdKey")), QStringLiteral("function"))
        << "memory keeps the new value";
}

} // namespace
