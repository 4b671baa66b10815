/*
 * Drives one popup, wired to a coordinator harness, through a fixed script and grabs a named
 * picture after each state. A host widget with a fixed-size layout holds the popup. After each
 * change to the harness, snapshot lets events run, resizes the host and grabs it into a label. The
 * changes are history items, a recording toggled on and off, a permissions refresh under a changed
 * DISPLAY, and model statuses. Each state builds on whatever the steps before it left in the
 * history, coordinator and models. The host and harness are locals destroyed on return, so only
 * the parentless labels reach the caller.
 */
#include "PopupStates.h"

#include "../dictation/RecordingCoordinatorHarness.h"
#include "popup/PopupView.h"
#include "shell/AppRouter.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Dictations of the last days, newest first.
QList<Dictation> sampleHistory(const QDateTime& now) {
    const struct {
        const char* text;
        int hoursAgo;
        double seconds;
    } samples[] = {
        {"Let's move the review to Thursday afternoon, and I'll send the notes before lunch so "
         "everyone has time to read them. If anything is unclear, add a comment to the document "
         "and we'll go through it together.",
         0, 14},
        {"Remind me to call the garage about the winter tyres.", 3, 4},
        {"The build is green again, the flaky download test was waiting on the wrong signal.", 20,
         7},
        {"Buy oat milk, coffee beans and a birthday card for Lena.", 30, 5},
        {"Quarterly numbers look fine, the only outlier is the March shipping cost.", 80, 6},
    };
    QList<Dictation> items;
    for (const auto& sample : samples) {
        // Each sample is dated hoursAgo hours plus two minutes before now. For example, hoursAgo 3
        // gives now minus 10920 seconds. The 3600LL keeps the product in 64 bits.
        items.append({QUuid::createUuid(), QString::fromUtf8(sample.text),
                      now.addSecs(-3600LL * sample.hoursAgo - 120), sample.seconds});
    }
    return items;
}

// A picture of the popup as it is now.
QWidget* snapshot(QWidget& host, const QString& name) {
    // Four rounds of events and adjustSize let wrapped texts settle their height once their width
    // is known, before the grab.
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::processEvents();
        host.adjustSize();
    }
    // The label has no parent, so the caller owns it.
    auto* picture = new QLabel;
    picture->setPixmap(host.grab());
    picture->setObjectName(name);
    return picture;
}

} // namespace

QList<QWidget*> popupStates() {
    CoordinatorHarness harness;
    harness.settings.setHoldKey(HoldKey::rightOption);
    harness.history.clear();
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    // SetFixedSize makes the host take the popup's size hint, so adjustSize in snapshot resizes it
    // to each state.
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* popup =
        new PopupView(PopupServices{harness.coordinator, harness.history, harness.settings,
                                    harness.models, AppRouter::shared(), OverlayClock::system(),
                                    [](const QString&) {}, [] {}, [] {}},
                      &host);
    column->addWidget(popup);
    host.show();
    harness.waitLoaded();

    QList<QWidget*> states;
    states << snapshot(host, QStringLiteral("ready, nothing dictated yet"));

    const QList<Dictation> history = sampleHistory(QDateTime::currentDateTimeUtc());
    harness.history.setItems(history);
    harness.history.setLast(history.front());
    states << snapshot(host, QStringLiteral("last dictation, history and this week"));

    // The first toggle starts a recording for the recording picture. The second toggle ends it
    // after scripted input and one clock tick, and waitIdle waits for the coordinator to finish.
    harness.coordinator.toggle();
    states << snapshot(host, QStringLiteral("recording"));
    harness.io.record(speech(16000));
    harness.clock.advance(1);
    harness.coordinator.toggle();
    harness.waitIdle();
    // The finished dictation may have changed the history, so the sample items and last entry are
    // set again before the next picture.
    harness.history.setItems(history);
    harness.history.setLast(history.front());

    // Typing not allowed: the permission check is pointed at an X server that is not there.
    popup->copy(history.front());
    const QByteArray display = qgetenv("DISPLAY");
    // DISPLAY is saved here and restored after the grab, with a second refresh, so later states
    // see the permission as it was.
    qputenv("DISPLAY", ":9999");
    harness.permissions.refresh();
    states << snapshot(host, QStringLiteral("text goes to the clipboard, just copied"));
    qputenv("DISPLAY", display);
    harness.permissions.refresh();

    // Small downloading at 0.29 of 488 with the history cleared gives the download picture. An
    // empty status map afterwards gives the no-model picture.
    harness.models.setStatuses({{QStringLiteral("small"), ModelStatus::downloading({0.29, 488})}});
    harness.history.clear();
    states << snapshot(host, QStringLiteral("downloading the selected model"));

    harness.models.setStatuses({});
    states << snapshot(host, QStringLiteral("no model yet"));
    return states;
}
