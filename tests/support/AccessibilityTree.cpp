/*
 * Reads another process's accessibility tree by running a Python AT-SPI script once per request
 * and parsing what it prints. snapshot runs the dump command and turns each output line, one JSON
 * object per node, into an AccessibleNode. showing filters a fresh snapshot, and waitForShowing
 * repeats that until a node appears or time runs out. press and setText only forward a command and
 * report whether the script exited normally with status 0. Apart from the process id, no state is
 * kept between calls, so each call sees the tree as it is at that moment.
 */
#include "support/AccessibilityTree.h"

#include "support/EventLoopWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace testsupport {

namespace {

// pyatspi is Debian's, installed for the system Python.
constexpr char python[] = "/usr/bin/python3";
constexpr char script[] = BRISSELWAND_SOURCE_DIR "/tests/support/atspi-query.py";

struct QueryResult {
    bool ok = false;
    QByteArray output;
};

QueryResult query(const QStringList& arguments) {
    QProcess process;
    process.start(QString::fromLatin1(python),
                  QStringList{QString::fromLatin1(script)} + arguments);
    // A script that hangs past 30 seconds is killed and counts as failed, with no output.
    if (!process.waitForFinished(30'000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // Success needs both a normal exit and exit code 0; snapshot discards the output when either
    // is missing.
    return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            process.readAllStandardOutput()};
}

// Fields the script leaves out become empty strings, empty lists or zeros; text and value stay
// unset unless present as a string or a number.
AccessibleNode nodeFrom(const QJsonObject& object) {
    AccessibleNode node;
    for (const QJsonValue index : object.value(QStringLiteral("path")).toArray()) {
        node.path.append(index.toInt());
    }
    node.role = object.value(QStringLiteral("role")).toString();
    node.name = object.value(QStringLiteral("name")).toString();
    node.description = object.value(QStringLiteral("description")).toString();
    for (const QJsonValue state : object.value(QStringLiteral("states")).toArray()) {
        node.states.append(state.toString());
    }
    for (const QJsonValue action : object.value(QStringLiteral("actions")).toArray()) {
        node.actions.append(action.toString());
    }
    const QJsonArray box = object.value(QStringLiteral("extents")).toArray();
    // Extents arrive as [x, y, width, height]; missing entries read as 0.
    node.extents =
        QRect(box.at(0).toInt(), box.at(1).toInt(), box.at(2).toInt(), box.at(3).toInt());
    if (const QJsonValue text = object.value(QStringLiteral("text")); text.isString()) {
        node.text = text.toString();
    }
    if (const QJsonValue value = object.value(QStringLiteral("value")); value.isDouble()) {
        node.value = value.toDouble();
    }
    return node;
}

} // namespace

QList<AccessibleNode> AccessibilityTree::snapshot() const {
    const QueryResult result = query({QStringLiteral("dump"), QString::number(pid_)});
    QList<AccessibleNode> nodes;
    if (!result.ok) {
        return nodes;
    }
    // Blank lines, such as the one after the final newline, are skipped; a line that is not a JSON
    // object gives a node with empty fields.
    for (const QByteArray& line : result.output.split('\n')) {
        if (!line.isEmpty()) {
            nodes.append(nodeFrom(QJsonDocument::fromJson(line).object()));
        }
    }
    return nodes;
}

QList<AccessibleNode> AccessibilityTree::showing(const QString& role, const QString& name) const {
    QList<AccessibleNode> found;
    // The snapshot is a temporary, so matching nodes are moved out of it.
    for (AccessibleNode& node : snapshot()) {
        if ((role.isEmpty() || node.role == role) && node.name == name &&
            node.has(QStringLiteral("showing"))) {
            found.append(std::move(node));
        }
    }
    return found;
}

std::optional<AccessibleNode>
AccessibilityTree::waitForShowing(const QString& role, const QString& name,
                                  std::chrono::milliseconds timeout) const {
    std::optional<AccessibleNode> node;
    // Each poll runs a full dump through the script; the first match of the poll that found one is
    // returned.
    waitUntil(
        [&] {
            const QList<AccessibleNode> found = showing(role, name);
            if (!found.isEmpty()) {
                node = found.first();
            }
            return node.has_value();
        },
        timeout);
    return node;
}

bool AccessibilityTree::press(const QString& role, const QString& name, int nth) const {
    return query({QStringLiteral("press"), QString::number(pid_), role, name, QString::number(nth)})
        .ok;
}

bool AccessibilityTree::setText(const QString& role, const QString& name,
                                const QString& text) const {
    return query({QStringLiteral("settext"), QString::number(pid_), role, name, text}).ok;
}

QString AccessibilityTree::describe(const QList<AccessibleNode>& nodes) {
    QString lines;
    for (const AccessibleNode& node : nodes) {
        // Two spaces of indent per level of path, then the role, the quoted name and the
        // comma-joined states.
        lines +=
            QString(node.path.size() * 2, u' ') +
            QStringLiteral("[%1] \"%2\" %3\n").arg(node.role, node.name, node.states.join(u','));
    }
    return lines;
}

} // namespace testsupport
