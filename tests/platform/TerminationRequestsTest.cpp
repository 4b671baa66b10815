#include "platform/TerminationRequests.h"

#include "support/EventLoopWait.h"

#include <QList>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>

using platform::TerminationRequests;

// The signals are raised in the test's own process: one that was not caught would end it.
TEST(TerminationRequests, SignalsToEndAreReportedFromTheEventLoopAndHandedBackAfterwards) {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    // As under nohup.
    const auto formerHangUp = std::signal(SIGHUP, SIG_IGN);
    QList<int> reported;
    {
        const TerminationRequests requests;
        QObject::connect(&requests, &TerminationRequests::requested,
                         [&](int number) { reported.append(number); });
        for (const int number : {SIGHUP, SIGINT, SIGTERM}) {
            ASSERT_EQ(std::raise(number), 0);
        }
        EXPECT_TRUE(reported.isEmpty()) << "reported from inside the signal handler";
        // In the order they came: a hang-up reported would come first.
        ASSERT_TRUE(testsupport::waitUntil([&] { return reported.size() >= 2; }));
        EXPECT_EQ(reported, (QList<int>{SIGINT, SIGTERM}));
    }

    const struct {
        int number;
        void (*handler)(int);
    } afterwards[] = {{SIGTERM, SIG_DFL}, {SIGINT, SIG_DFL}, {SIGHUP, SIG_IGN}};
    for (const auto& [number, handler] : afterwards) {
        struct sigaction action {};
        ASSERT_EQ(sigaction(number, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, handler) << strsignal(number);
    }
    std::signal(SIGHUP, formerHangUp);
}
