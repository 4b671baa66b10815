// The tray popup over the real settings, history file, model store, router and main window, with
// the recording coordinator on its scripted engine and microphone and a clock the test advances.
#include "popup/PopupView.h"

#include "../design/Rendering.h"
#include "../dictation/RecordingCoordinatorHarness.h"
#include "core/SystemSettings.h"
#include "design/ClampedText.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "design/SecondaryButton.h"
#include "design/SelectFieldBase.h"
#include "design/SelectFieldList.h"
#include "design/StyledLabel.h"
#include "design/TextButton.h"
#include "platform/PreferencesStore.h"
#include "popup/DictationSection.h"
#include "popup/HistoryRow.h"
#include "popup/HistorySection.h"
#include "popup/IssueBanner.h"
#include "popup/LastDictationCard.h"
#include "popup/PickerRows.h"
#include "popup/PopupHeader.h"
#include "popup/SectionCaption.h"
#include "popup/WeeklyStats.h"
#include "shell/AppRouter.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowController.h"
#include "support/AppProcess.h"
#include "support/OwnServices.h"
#include "support/PrivateXServer.h"
#include "support/ScopedEnvironment.h"
#include "support/X11Peer.h"
#include "support/XTestKeyboard.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// Xlib's macros (None, Status...) must not reach the headers above.
// clang-format off
#include <X11/keysym.h>
// clang-format on

namespace {

using PhaseKind = RecordingCoordinator::Phase::Kind;

Dictation dictation(const QString& text, const QDateTime& date = QDateTime::currentDateTimeUtc(),
                    double duration = 2) {
    return {QUuid::createUuid(), text, date, duration};
}

// Newest first, as the history keeps them.
QList<Dictation> dictations(int count) {
    QList<Dictation> items;
    for (int i = 0; i < count; ++i) {
        items.append(dictation(QStringLiteral("dictation %1").arg(i)));
    }
    return items;
}

// The popup in a frameless popup window, as the tray shows it, with the ways out of the
// application recorded.
struct PopupFixture : CoordinatorHarness {
    PopupFixture() {
        history.clear();
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSizeConstraint(QLayout::SetFixedSize);
        popup = new PopupView(PopupServices{coordinator, history, settings, models,
                                            AppRouter::shared(), clock,
                                            [this](const QString& address) { opened << address; },
                                            [this] { ++hides; }, [this] { ++quits; }},
                              &window);
        column->addWidget(popup);
    }
    ~PopupFixture() { history.clear(); }

    void open() {
        window.move(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void settle() {
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::processEvents();
        }
    }

    template <class T> T& part() {
        T* found = popup->findChild<T*>();
        if (!found) {
            throw std::runtime_error("the popup has no such part");
        }
        return *found;
    }
    QList<HistoryRow*> rows() { return popup->findChildren<HistoryRow*>(); }

    QWidget window{nullptr, Qt::Popup | Qt::FramelessWindowHint};
    PopupView* popup = nullptr;
    QStringList opened;
    int hides = 0;
    int quits = 0;
};

TEST(PopupView, StatusLineAndDotFollowPhasesIssuesDownloadsAndModels) {
    PopupFixture f;
    PopupHeader& header = f.part<PopupHeader>();
    const auto expect = [&](const char* line, const QColor& color, const char* row) {
        EXPECT_EQ(header.statusLine(), QString::fromUtf8(line)) << row;
        EXPECT_EQ(header.dotColor(), color) << row;
    };

    f.engine.holdOpens(true);
    f.coordinator.preloadSelectedModel();
    expect("LOADING MODEL", Palette::green(), "a load runs");
    // A download of the selected model wins over the load; its percent is cut, never rounded.
    f.models.setStatuses({{QStringLiteral("small"), ModelStatus::downloading({0.29, 488})}});
    expect("DOWNLOADING 29%", Palette::green(), "download at 0.29");
    f.models.setStatuses({{QStringLiteral("small"), ModelStatus::downloading({0.999, 488})}});
    expect("DOWNLOADING 99%", Palette::green(), "download at 0.999");
    f.models.setStatuses({{QStringLiteral("small"), ModelStatus::notDownloaded()}});
    expect("NO MODEL", Palette::amber(), "nothing ready or on its way");
    f.models.refreshStatuses();
    f.engine.holdOpens(false);
    ASSERT_TRUE(f.waitLoaded());
    expect("READY · SMALL", Palette::green(), "loaded");

    f.coordinator.toggle();
    ASSERT_EQ(f.coordinator.phase().kind, PhaseKind::recording);
    expect("RECORDING", Palette::red(), "recording");
    // Accessibility lost while recording: the issue wins over the phase.
    const PrivateXServer withoutXTest({QStringLiteral("-extension"), QStringLiteral("XTEST")});
    {
        const ScopedEnvironment display("DISPLAY", withoutXTest.display().toLatin1());
        f.permissions.refresh();
    }
    expect("TEXT GOES TO CLIPBOARD", Palette::amber(), "recording without accessibility");
    f.permissions.refresh();
    expect("RECORDING", Palette::red(), "accessibility back");

    f.settings.setSelectedModelId(QStringLiteral("no-such-model"));
    f.coordinator.toggle(); // stops; the transcription then fails for the unknown model
    ASSERT_TRUE(f.waitIdle());
    expect("READY · ", Palette::green(), "selection outside the catalogue");

    QTemporaryDir folder;
    {
        const ScopedEnvironment server(
            "PULSE_SERVER", ("unix:" + folder.filePath(QStringLiteral("nothing"))).toUtf8());
        f.permissions.refresh();
    }
    expect("MICROPHONE OFF", Palette::amber(), "no sound server");
    f.permissions.refresh();
}

TEST(PopupView, TranscribingDisablesTheButtonAndShowsAGreenDot) {
    PopupFixture f;
    f.engine.holdOpens(true); // the model load, and so the transcription, waits
    f.coordinator.toggle();
    f.io.record(speech(16000));
    f.clock.advance(1);
    f.coordinator.toggle();
    ASSERT_EQ(f.coordinator.phase().kind, PhaseKind::transcribing);
    EXPECT_EQ(f.part<PopupHeader>().statusLine(), QStringLiteral("TRANSCRIBING"));
    EXPECT_EQ(f.part<PopupHeader>().dotColor(), Palette::green());
    PrimaryButton& button = *f.part<DictationSection>().button();
    EXPECT_EQ(button.text(), QStringLiteral("Start dictation"));
    EXPECT_FALSE(button.isEnabled());

    // The shortcut's keys grey out with the title: they stand out from the grey face as it does,
    // rather than vanishing into it in dark.
    f.open();
    const QImage face = renderOver(button, QColor(15, 15, 17));
    face.save(
        QStringLiteral(BRISSELWAND_BINARY_DIR "/screenshots/popup-dictation-transcribing.png"));
    const int fill = qGray(face.pixel(face.width() / 2, 6));
    const auto brightest = [&](int from, int to) {
        int value = 0;
        for (int y = face.height() / 2 - 4; y <= face.height() / 2 + 4; ++y) {
            for (int x = from; x < to; ++x) {
                value = std::max(value, qGray(face.pixel(x, y)));
            }
        }
        return value - fill;
    };
    const int title = brightest(0, face.width() / 2);
    const int keys = brightest(face.width() / 2, face.width());
    EXPECT_GE(title, 40);
    EXPECT_GE(keys, title / 2) << "title " << title << " keys " << keys;
    f.engine.holdOpens(false);
    ASSERT_TRUE(f.waitIdle());
    EXPECT_TRUE(button.isEnabled());
}

TEST(PopupView, DictationButtonShowsTheShortcutAndTheHoldKey) {
    PopupFixture f;
    DictationSection& section = f.part<DictationSection>();
    EXPECT_EQ(
        section.button()->keycaps(),
        (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("Space")}));
    f.settings.setHoldKey(HoldKey::rightCommand);
    EXPECT_EQ(section.holdHint()->text(), QStringLiteral("or hold Right Ctrl while you talk"));
    EXPECT_FALSE(section.holdHint()->isHidden());
    f.settings.setHoldKey(HoldKey::off);
    EXPECT_TRUE(section.holdHint()->isHidden());
    ShortcutStore::shared().setShortcut(toggleRecording(), std::nullopt);
    EXPECT_TRUE(section.button()->keycaps().isEmpty());
    ShortcutStore::shared().setShortcut(toggleRecording(), toggleRecording().defaultShortcut);
}

// Each banner's button, and where it leads. The popup closes before the main window comes up,
// except for the microphone, whose settings page opens beside it.
TEST(PopupView, BannerButtonsRouteToTheirScreensAndCloseThePopupFirst) {
    PopupFixture f;
    AppRouter& router = AppRouter::shared();
    QTemporaryDir folder;
    const PrivateXServer withoutXTest({QStringLiteral("-extension"), QStringLiteral("XTEST")});

    struct Row {
        const char* name;
        std::function<void()> cause;
        bool onboardingCompleted;
        AppRouter::Screen screen;
        std::optional<OnboardingStep> step;
        std::optional<SettingsTab> tab;
    };
    const auto noModel = [&f] {
        f.models.setStatuses({{QStringLiteral("small"), ModelStatus::notDownloaded()}});
    };
    // Held until the row is done: the permission polls must keep seeing the same system.
    std::optional<ScopedEnvironment> system;
    const auto noAccessibility = [&] {
        system.emplace("DISPLAY", withoutXTest.display().toLatin1());
        f.permissions.refresh();
    };
    const Row rows[] = {
        {"no model, onboarding open", noModel, false, AppRouter::Screen::onboarding,
         OnboardingStep::model, std::nullopt},
        {"no model, onboarding done", noModel, true, AppRouter::Screen::settings, std::nullopt,
         SettingsTab::models},
        {"accessibility stale", noAccessibility, true, AppRouter::Screen::onboarding,
         OnboardingStep::accessibility, std::nullopt},
    };
    for (const Row& row : rows) {
        f.settings.setOnboardingCompleted(row.onboardingCompleted);
        router.setScreen(AppRouter::Screen::settings);
        router.setTab(SettingsTab::about);
        router.setStep(OnboardingStep::welcome);
        row.cause();
        f.open();
        f.settle();
        IssueBanner& banner = f.part<IssueBanner>();
        ASSERT_TRUE(banner.isVisible()) << row.name;
        std::optional<bool> popupShownWhenRouted;
        const auto note = [&] {
            if (!popupShownWhenRouted) {
                popupShownWhenRouted = f.window.isVisible();
            }
        };
        const QMetaObject::Connection connections[] = {
            QObject::connect(&router, &AppRouter::screenChanged, note),
            QObject::connect(&router, &AppRouter::stepChanged, note),
            QObject::connect(&router, &AppRouter::tabChanged, note)};
        QTest::mouseClick(banner.button(), Qt::LeftButton);
        for (const auto& connection : connections) {
            QObject::disconnect(connection);
        }
        EXPECT_EQ(popupShownWhenRouted, std::optional(false)) << row.name;
        EXPECT_FALSE(f.window.isVisible()) << row.name;
        EXPECT_EQ(router.screen(), row.screen) << row.name;
        if (row.step) {
            EXPECT_EQ(router.step(), *row.step) << row.name;
        }
        if (row.tab) {
            EXPECT_EQ(router.tab(), *row.tab) << row.name;
        }
        MainWindow* main = MainWindowController::shared().window();
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(main->isVisible()) << row.name;
        EXPECT_EQ(main->view()->screen(), row.screen) << row.name;
        main->close();
        system.reset();
        f.models.refreshStatuses();
        f.permissions.refresh();
    }

    // The microphone: its settings page, with the popup left open and the router untouched.
    system.emplace("PULSE_SERVER", ("unix:" + folder.filePath(QStringLiteral("nothing"))).toUtf8());
    f.permissions.refresh();
    f.open();
    f.settle();
    router.setScreen(AppRouter::Screen::settings);
    router.setTab(SettingsTab::about);
    EXPECT_EQ(f.part<IssueBanner>().button()->text(), QStringLiteral("Open"));
    QTest::mouseClick(f.part<IssueBanner>().button(), Qt::LeftButton);
    EXPECT_EQ(f.opened, QStringList{QString::fromLatin1(SettingsLink::microphone)});
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_EQ(router.tab(), SettingsTab::about);
    system.reset();
    f.permissions.refresh();
    f.settle();
    EXPECT_TRUE(f.part<IssueBanner>().isHidden()) << "the banner goes with the issue";
}

TEST(PopupView, CopyPutsPlainTextOnlyOnTheClipboardAndMarksItForAMoment) {
    RUN_IN_OWN_SERVICES();
    PopupFixture f;
    const Dictation a = dictation(QStringLiteral("older words"));
    const Dictation b = dictation(QStringLiteral("the newest words"));
    f.history.setItems({b, a});
    f.history.setLast(b);
    f.open();
    f.settle();

    X11Peer owner =
        X11Peer::owner({{QStringLiteral("text/html"), QByteArray("<b>before</b>")},
                        {QStringLiteral("application/x-brisselwand-test"), QByteArray("other")}});
    ASSERT_FALSE(owner.waitForLine(QStringLiteral("owned")).isEmpty());
    // A user's click brings the popup a fresh server time, which a later clipboard owner needs;
    // the synthetic clicks below do not, so a property change of the window brings one.
    f.window.setWindowTitle(QStringLiteral("after the other owner"));
    QTest::qWait(200);

    LastDictationCard& card = f.part<LastDictationCard>();
    ASSERT_EQ(f.rows().size(), 1);
    HistoryRow& rowA = *f.rows().front();
    QTest::mouseClick(card.copyButton(), Qt::LeftButton);
    EXPECT_EQ(card.copyButton()->text(), QStringLiteral("Copied"));
    const X11Peer::Types types = X11Peer::readClipboard();
    // The X server's bookkeeping targets aside, only the text's forms are offered.
    const QStringList bookkeeping{QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"),
                                  QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS")};
    QStringList offered;
    for (const auto& [type, bytes] : types) {
        if (bookkeeping.contains(type)) {
            continue;
        }
        offered << type;
        EXPECT_EQ(QString::fromUtf8(bytes), b.text) << type.toStdString();
    }
    EXPECT_TRUE(offered.contains(QStringLiteral("text/plain"))) << offered.join(u' ').toStdString();
    for (const QString& type : offered) {
        EXPECT_TRUE(type.startsWith(QStringLiteral("text/plain")) ||
                    QStringList({QStringLiteral("UTF8_STRING"), QStringLiteral("STRING"),
                                 QStringLiteral("TEXT"), QStringLiteral("COMPOUND_TEXT")})
                        .contains(type))
            << type.toStdString();
    }

    // A second copy of B a second later does not push its reset back.
    f.clock.advance(1);
    QTest::mouseClick(card.copyButton(), Qt::LeftButton);
    f.clock.advance(0.1);
    // Then A, from its history row: the mark moves from B to A.
    QTest::mouseClick(&rowA, Qt::LeftButton, {}, QPoint(rowA.width() / 2, 20));
    EXPECT_EQ(rowA.timeText(), QStringLiteral("Copied"));
    EXPECT_EQ(card.copyButton()->text(), QStringLiteral("Copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), a.text);
    f.clock.advance(0.2); // B's first reset is due, and leaves A's mark alone
    EXPECT_EQ(rowA.timeText(), QStringLiteral("Copied"));
    f.clock.advance(1.0); // 1.2 s after A's copy
    EXPECT_NE(rowA.timeText(), QStringLiteral("Copied"));
    EXPECT_EQ(f.popup->copiedId(), std::nullopt);
    EXPECT_EQ(f.clock.pending(), 0);
}

TEST(PopupView, PendingCopiedResetGoesWithThePopup) {
    PopupFixture f;
    const Dictation last = dictation(QStringLiteral("words"));
    f.history.setLast(last);
    f.popup->copy(last);
    EXPECT_EQ(f.clock.pending(), 1);
    delete f.popup;
    f.popup = nullptr;
    EXPECT_EQ(f.clock.pending(), 0);
    f.clock.advance(2);
}

TEST(PopupView, SectionsAppearWithTheirConditions) {
    PopupFixture f;
    f.open();
    EXPECT_TRUE(f.part<LastDictationCard>().isHidden());
    EXPECT_TRUE(f.part<HistorySection>().isHidden());
    EXPECT_TRUE(f.part<WeeklyStats>().isHidden());

    // One dictation: the card shows it, the history shows its caption and an empty list.
    f.dictate(speech(16000));
    f.settle();
    EXPECT_FALSE(f.part<LastDictationCard>().isHidden());
    EXPECT_EQ(f.part<LastDictationCard>().text()->fullText(), QStringLiteral("fine"));
    EXPECT_FALSE(f.part<HistorySection>().isHidden());
    EXPECT_TRUE(f.rows().isEmpty());
    EXPECT_EQ(f.part<HistorySection>().list()->height(), 1);
    EXPECT_FALSE(f.part<WeeklyStats>().isHidden());
    EXPECT_EQ(f.part<WeeklyStats>().text(), QStringLiteral("Words: 1"));
    EXPECT_TRUE(f.part<LastDictationCard>().clipboardNote()->isHidden());
}

TEST(PopupView, HistoryListsAllButTheNewestAndScrollsFromFiveRows) {
    PopupFixture f;
    f.open();
    // A file the application did not write may hold more than it keeps: the list shows the
    // newest it keeps, the caption counts them all.
    const struct {
        int items;
        int rows;
        int height;
        bool scrolls;
    } cases[] = {{1, 0, 1, false},     {3, 2, 83, false},    {5, 4, 165, false},
                 {100, 99, 205, true}, {150, 99, 205, true}, {2'000, 99, 205, true}};
    for (const auto& c : cases) {
        const QList<Dictation> items = dictations(c.items);
        f.history.setItems(items);
        f.settle();
        HistorySection& section = f.part<HistorySection>();
        const QList<HistoryRow*> rows = f.rows();
        ASSERT_EQ(rows.size(), c.rows) << c.items;
        if (c.rows > 0) {
            EXPECT_EQ(rows.front()->dictation(), items.at(1));
        }
        EXPECT_EQ(section.list()->height(), c.height) << c.items;
        EXPECT_EQ(section.list()->verticalScrollBar()->maximum() > 0, c.scrolls) << c.items;
        QStringList captions;
        const auto* caption = section.findChild<SectionCaption*>();
        ASSERT_NE(caption, nullptr);
        for (const QLabel* label : caption->findChildren<QLabel*>()) {
            captions << label->text();
        }
        EXPECT_EQ(captions, (QStringList{QStringLiteral("HISTORY"), QString::number(c.items)}));
    }
}

TEST(PopupView, LongTextsStayOnOneLineInARowAndFourLinesInTheCard) {
    PopupFixture f;
    QString longText;
    for (int i = 0; i < 80; ++i) {
        longText += QStringLiteral("word%1 ").arg(i);
    }
    const Dictation last = dictation(longText.trimmed());
    f.history.setItems({last, last});
    f.history.setLast(last);
    f.open();
    f.settle();
    const ClampedText* rowText = f.rows().front()->findChild<ClampedText*>();
    ASSERT_NE(rowText, nullptr);
    EXPECT_EQ(rowText->text().count(u'\n'), 0);
    EXPECT_TRUE(rowText->text().endsWith(QStringLiteral("…")));
    const ClampedText& cardText = *f.part<LastDictationCard>().text();
    EXPECT_EQ(cardText.text().count(u'\n'), 3);
    EXPECT_TRUE(cardText.text().endsWith(QStringLiteral("…")));
    EXPECT_EQ(cardText.accessibleName(), last.text);
    EXPECT_TRUE(cardText.textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(PopupView, RelativeTimeComparesCalendarDaysWhereTheUserLives) {
    const QTimeZone berlin("Europe/Berlin");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const auto at = [&](int day, int hour, int minute) {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute), berlin).toUTC();
    };
    const QDateTime justAfterMidnight = at(12, 0, 1);
    const struct {
        QDateTime date;
        QDateTime now;
        QLocale locale;
        QString text;
    } rows[] = {
        // 23:59 yesterday in Berlin is 22:59 UTC, the same UTC day as nothing here.
        {at(11, 23, 59), justAfterMidnight, us, QStringLiteral("Yesterday")},
        // 00:30 today in Berlin is still yesterday in UTC.
        {at(12, 0, 30), at(12, 9, 0), us, QStringLiteral("12:30 AM")},
        {at(12, 9, 41), at(12, 23, 59), us, QStringLiteral("9:41 AM")},
        {at(12, 9, 41), at(12, 23, 59), QLocale(QLocale::German, QLocale::Germany),
         QStringLiteral("09:41")},
        {at(10, 23, 59), justAfterMidnight, us, QStringLiteral("Mar 10")},
        {at(5, 12, 0), justAfterMidnight, uk, QStringLiteral("5 Mar")},
        {at(13, 8, 0), justAfterMidnight, us, QStringLiteral("Mar 13")},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PopupContent::relativeTime(row.date, row.now, berlin, row.locale), row.text)
            << row.date.toString(Qt::ISODate).toStdString();
    }
}

TEST(PopupView, WeeklyStatisticsGroupTheWordsAndCountMinutesFromOne) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(PopupContent::weeklyStatsText(2000, 40, english),
              QStringLiteral("2,000 words · ~40 min saved"));
    EXPECT_EQ(PopupContent::weeklyStatsText(30, 0, english), QStringLiteral("Words: 30"));
    EXPECT_EQ(PopupContent::weeklyStatsText(12345, 1234, QLocale(QLocale::German)),
              QStringLiteral("12.345 words · ~1234 min saved"));

    // Over the real history: 2,000 words in 10 minutes of speech save 40 minutes.
    PopupFixture f;
    QLocale::setDefault(english);
    QString words;
    for (int i = 0; i < 500; ++i) {
        words += QStringLiteral("one two three four ");
    }
    f.history.setItems({dictation(words, QDateTime::currentDateTimeUtc(), 600)});
    f.settle();
    EXPECT_EQ(f.part<WeeklyStats>().text(), QStringLiteral("2,000 words · ~40 min saved"));
    QLocale::setDefault(QLocale::system());
}

TEST(PopupView, PickersWriteThePreferencesAndFollowTheReadyModels) {
    PopupFixture f;
    f.open();
    PickerRows& pickers = f.part<PickerRows>();

    // Only the ready model while one is: "small".
    SelectFieldBase* model = pickers.modelField();
    ASSERT_EQ(model->optionCount(), 1);
    EXPECT_EQ(model->optionLabel(0), QStringLiteral("Small"));
    EXPECT_EQ(model->currentLabel(), QStringLiteral("Small"));
    // A selection outside the choices shows an empty field.
    f.settings.setSelectedModelId(QStringLiteral("turbo-compact"));
    EXPECT_EQ(model->currentLabel(), QString());

    // Chosen with the pointer: the list opens, a click on the row writes the setting through.
    QTest::mouseClick(model, Qt::LeftButton);
    ASSERT_TRUE(model->isOpen());
    SelectFieldList* list = model->list();
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center());
    EXPECT_EQ(f.settings.selectedModelId(), QStringLiteral("small"));
    // Read back from the file, as the next start reads it.
    const platform::PreferencesStore stored(platform::PreferencesStore::standard().filePath());
    EXPECT_EQ(stored.object(QStringLiteral("selectedModelId")),
              platform::PreferenceValue(QStringLiteral("small")));

    SelectFieldBase* language = pickers.languageField();
    EXPECT_EQ(language->optionLabel(0), QStringLiteral("Detect automatically"));
    language->choose(0);
    EXPECT_EQ(f.settings.languageCode(), QStringLiteral("auto"));
    EXPECT_EQ(platform::PreferencesStore(stored.filePath()).object(QStringLiteral("languageCode")),
              platform::PreferenceValue(QStringLiteral("auto")));

    // A model that becomes ready joins the picker without reopening the popup.
    ModelStatuses statuses = f.models.statuses();
    statuses.insert(QStringLiteral("large-v3"), ModelStatus::ready());
    f.models.setStatuses(statuses);
    f.settle();
    model = pickers.modelField();
    ASSERT_EQ(model->optionCount(), 2);
    EXPECT_EQ(model->optionLabel(0), QStringLiteral("Large v3"));
    EXPECT_EQ(model->optionLabel(1), QStringLiteral("Small"));

    // No model ready: the whole catalogue, in its order.
    f.models.setStatuses({});
    f.settle();
    model = pickers.modelField();
    QStringList labels;
    for (int i = 0; i < model->optionCount(); ++i) {
        labels << model->optionLabel(i);
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Turbo Compact"), QStringLiteral("Turbo"),
                                   QStringLiteral("Large v3"), QStringLiteral("Small")}));
    f.models.refreshStatuses();
}

// A preferences file from elsewhere may hold a language the engine cannot use: dictation detects
// the language then, and the picker says so. The stored code stays until the user picks.
TEST(PopupView, TheLanguagePickerShowsAStoredCodeTheEngineCannotUseAsDetectAutomatically) {
    PopupFixture f;
    f.open();
    SelectFieldBase& language = *f.part<PickerRows>().languageField();
    const QString automatic = QStringLiteral("Detect automatically");
    const auto stored = [] {
        return platform::PreferencesStore(platform::PreferencesStore::standard().filePath())
            .string(QStringLiteral("languageCode"));
    };
    struct Case {
        const char* what;
        QString code;
        QString label;
    };
    for (const Case& c : {
             // The engine knows it, so it is used; the picker has no row for it.
             Case{"a language the picker does not offer", QStringLiteral("sv"), QString()},
             Case{"no language at all", QStringLiteral("zz"), automatic},
             Case{"the empty text", QString(), automatic},
             Case{"a megabyte of text", QString(1 << 20, u'x'), automatic},
         }) {
        f.settings.setLanguageCode(c.code);
        EXPECT_EQ(language.currentLabel(), c.label) << c.what;
        EXPECT_EQ(language.isSelected(0), !c.label.isEmpty()) << c.what;
        EXPECT_EQ(stored(), c.code) << c.what;
    }

    // Picking a language stores it.
    QTest::mouseClick(&language, Qt::LeftButton);
    ASSERT_TRUE(language.isOpen());
    QTest::mouseClick(language.list(), Qt::LeftButton, {}, language.list()->rowRect(2).center());
    EXPECT_EQ(stored(), QStringLiteral("ru"));
    EXPECT_EQ(language.currentLabel(), language.optionLabel(2));
}

// The popup lives as long as the application: a field that kept its width would stay cut until the
// next start. After a choice it looks as in pickers made afresh.
TEST(PopupView, APickerTakesTheWidthOfEachNewChoice) {
    PopupFixture f;
    f.settings.setLanguageCode(QStringLiteral("ru"));
    f.open();
    SelectFieldBase& language = *f.part<PickerRows>().languageField();
    EXPECT_EQ(language.width(), 148);

    QTest::mouseClick(&language, Qt::LeftButton);
    ASSERT_TRUE(language.isOpen());
    QTest::mouseClick(language.list(), Qt::LeftButton, {}, language.list()->rowRect(0).center());
    f.settle();
    ASSERT_EQ(f.settings.languageCode(), QStringLiteral("auto"));
    testsupport::saveScreenshot(QStringLiteral("popup-language-detect-automatically"));

    PickerRows afresh(*f.popup);
    afresh.resize(f.part<PickerRows>().size());
    afresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&afresh));
    f.settle();
    EXPECT_GT(language.width(), 148);
    EXPECT_EQ(language.geometry(), afresh.languageField()->geometry());
    EXPECT_EQ(language.grab().toImage(), afresh.languageField()->grab().toImage());
}

// Pressed at the keyboard: the popup window holds the keyboard while it is open.
TEST(PopupView, FooterShortcutsOpenTheSettingsAndQuit) {
    RUN_IN_OWN_SERVICES();
    PopupFixture f;
    const auto pressWithControl = [](unsigned long key) {
        testsupport::XTestKeyboard keyboard;
        keyboard.press(XK_Control_L);
        keyboard.press(key);
        keyboard.release(key);
        keyboard.release(XK_Control_L);
    };
    AppRouter::shared().setScreen(AppRouter::Screen::onboarding);
    AppRouter::shared().setTab(SettingsTab::about);
    f.open();
    pressWithControl(XK_comma);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.window.isVisible(); }));
    EXPECT_EQ(AppRouter::shared().screen(), AppRouter::Screen::settings);
    EXPECT_EQ(AppRouter::shared().tab(), SettingsTab::general);
    ASSERT_NE(MainWindowController::shared().window(), nullptr);
    EXPECT_TRUE(MainWindowController::shared().window()->isVisible());
    MainWindowController::shared().window()->close();

    f.open();
    pressWithControl(XK_q);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.quits == 1; }));

    const QList<TextButton*> buttons = f.popup->findChildren<TextButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Settings…"));
    EXPECT_EQ(buttons[0]->hint(), QStringLiteral("Ctrl+,"));
    EXPECT_EQ(buttons[1]->hint(), QStringLiteral("Ctrl+Q"));
}

// The popup goes before the recording starts and before it stops, so that nothing holds the
// keyboard when the text is typed.
TEST(PopupView, StartDictationClosesThePopupBeforeRecordingAndStopDelivers) {
    PopupFixture f;
    f.open();
    std::optional<bool> shownWhenRecording;
    QObject::connect(&f.coordinator, &RecordingCoordinator::phaseChanged, [&] {
        if (f.coordinator.phase().kind == PhaseKind::recording) {
            shownWhenRecording = f.window.isVisible();
        }
    });
    PrimaryButton& button = *f.part<DictationSection>().button();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(shownWhenRecording, std::optional(false));
    EXPECT_EQ(f.hides, 1);
    EXPECT_EQ(button.text(), QStringLiteral("Stop"));

    f.engine.queueTexts({QStringLiteral("spoken words")});
    f.io.record(speech(16000));
    f.clock.advance(1);
    f.open();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(f.window.isVisible());
    EXPECT_EQ(f.hides, 1) << "stopping does not hide the application";
    ASSERT_TRUE(f.waitIdle());
    EXPECT_EQ(f.io.inserted, QStringList{QStringLiteral("spoken words")});
    f.settle();
    EXPECT_EQ(f.part<LastDictationCard>().text()->fullText(), QStringLiteral("spoken words"));
}

// Near a panel at the bottom of the screen the popup grows upward, and open lists stay on the
// screen too.
TEST(PopupView, PopupAndItsListsStayInsideTheScreen) {
    PopupFixture f;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    f.window.move(available.right() - 100, available.bottom() - f.window.height() + 1);
    f.settle();
    f.history.setItems(dictations(20));
    f.history.setLast(f.history.items().front());
    f.settle();
    f.settle();
    EXPECT_TRUE(available.contains(f.window.geometry()))
        << f.window.geometry().y() << " " << f.window.geometry().height();
    EXPECT_EQ(f.window.width(), PopupView::popupWidth);

    SelectFieldBase& language = *f.part<PickerRows>().languageField();
    QTest::mouseClick(&language, Qt::LeftButton);
    ASSERT_TRUE(language.isOpen());
    EXPECT_TRUE(available.contains(language.list()->geometry()))
        << language.list()->geometry().y() << " " << language.list()->height();
}

} // namespace
