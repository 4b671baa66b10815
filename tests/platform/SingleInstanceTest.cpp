/*
 * Tests a claim on being the single running instance, tied to a folder. `claim` takes the claim,
 * `holder` gives the holder's process id (0 when nobody holds it), and `release` frees it.
 * `claimOrForward` either claims or sends a message to the holder, which emits `messageReceived`.
 * A lock file that names a dead process with this machine's host name is taken over.
 */
#include "platform/SingleInstance.h"

#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <future>
#include <gtest/gtest.h>

using platform::SingleInstance;

TEST(SingleInstance, OneHolderAtATimeAndTheClaimCanBeHandedOver) {
    const QTemporaryDir folder;
    SingleInstance first(folder.path());
    SingleInstance second(folder.path());
    EXPECT_EQ(first.holder(), 0);

    ASSERT_TRUE(first.claim());
    EXPECT_FALSE(second.claim());
    // Both objects live in this process, so the holder's id is the test's own.
    EXPECT_EQ(second.holder(), QCoreApplication::applicationPid());

    first.release();
    EXPECT_EQ(second.holder(), 0);
    EXPECT_TRUE(second.claim());
    EXPECT_FALSE(first.claim());
}

TEST(SingleInstance, ALaterCopyForwardsItsMessageToTheHolder) {
    const QTemporaryDir folder;
    SingleInstance holder(folder.path());
    ASSERT_TRUE(holder.claim());
    QSignalSpy messages(&holder, &SingleInstance::messageReceived);

    // The later copy blocks while it waits for the answer, as a second process would.
    std::future<SingleInstance::Outcome> later = std::async(std::launch::async, [&] {
        SingleInstance copy(folder.path());
        return copy.claimOrForward("reopen token-1", std::chrono::seconds(5));
    });
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(later.get(), SingleInstance::Outcome::forwarded);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toByteArray(), QByteArray("reopen token-1"));
}

TEST(SingleInstance, TakesTheClaimFromACopyThatDied) {
    const QTemporaryDir folder;
    // A process id nobody has now.
    qint64 deadPid = 4'000'000;
    // Counts down from 4,000,000 until `kill(pid, 0)` fails with ESRCH, meaning no process has
    // that id. Success or EPERM means the id is in use.
    while (::kill(static_cast<pid_t>(deadPid), 0) == 0 || errno != ESRCH) {
        --deadPid;
    }

    SingleInstance copy(folder.path());
    QFile lock(copy.lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The lock file has one item per line: the dead id, a name and this machine's host name.
    lock.write(QByteArray::number(deadPid) + "\nbrisselwand\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    // A socket file left behind too.
    QFile socket(copy.socketPath());
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    socket.close();

    EXPECT_EQ(copy.claimOrForward("reopen", std::chrono::seconds(5)),
              SingleInstance::Outcome::claimed);
    EXPECT_EQ(copy.holder(), QCoreApplication::applicationPid());
}
