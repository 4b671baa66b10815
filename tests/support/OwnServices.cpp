/*
 * Reruns the current gtest test alone in a child process of this same executable, inside a bash
 * shell that first starts the test services, and turns the child's outcome into expectations in
 * the parent. The child recognises itself by an environment marker.
 */
#include "support/OwnServices.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

constexpr char childMarker[] = "BRISSELWAND_OWN_SERVICES";
constexpr char displayVariable[] = "BRISSELWAND_OWN_DISPLAY";

} // namespace

bool isOwnServicesChild() {
    return qEnvironmentVariableIsSet(childMarker);
}

bool inOwnServices(const QString& xDisplay) {
    if (isOwnServicesChild()) {
        return true;
    }
    // The filter names only the running test, so the child runs that one test and nothing else.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        QStringLiteral("--gtest_filter=%1.%2")
            .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childMarker), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(displayVariable), xDisplay);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The services script stops everything it started when the shell exits.
    child.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral(R"(source "$0"; start_test_services
                    [ -n "$BRISSELWAND_OWN_DISPLAY" ] && export DISPLAY="$BRISSELWAND_OWN_DISPLAY"
                    "$@")"),
                 QStringLiteral(BRISSELWAND_SOURCE_DIR "/tools/lib/services.sh"),
                 QCoreApplication::applicationFilePath(), filter});
    const bool finished = child.waitForFinished(240'000);
    const QByteArray output = child.readAll();
    std::fputs(output.constData(), stdout);
    EXPECT_TRUE(finished) << "the test did not finish in its own services";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "the test failed in its own services (output above)";
    // Always false in the parent, so RUN_IN_OWN_SERVICES returns from the test body there.
    return false;
}

} // namespace testsupport
