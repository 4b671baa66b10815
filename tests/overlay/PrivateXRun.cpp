/*
 * Runs the current test again in a child copy of this executable, filtered to just that test, with
 * DISPLAY set to a newly started private X server and a marker variable set. The child sees the
 * marker and runs the body. The parent waits up to 60 s, then fails unless the child exited
 * normally with code 0 and reported one passed test.
 */
#include "PrivateXRun.h"

#include "support/PrivateXServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
constexpr char privateServerVariable[] = "BRISSELWAND_OVERLAY_PRIVATE_X";
constexpr int childMilliseconds = 60000;
} // namespace

bool inPrivateXServer() {
    if (qEnvironmentVariableIsSet(privateServerVariable)) {
        return true;
    }
    const PrivateXServer server;
    if (server.display().isEmpty()) {
        ADD_FAILURE() << "no private X server";
        return false;
    }
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", server.display());
    environment.insert(privateServerVariable, "1");
    // Removed so that a Qt platform chosen for the parent does not carry over to the child.
    environment.remove("QT_QPA_PLATFORM");
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    const bool finished = child.waitForFinished(childMilliseconds);
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return false;
}
