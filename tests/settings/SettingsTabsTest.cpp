// The settings screen and its tabs over the application's shared services, in the test's private
// home folder: every control writes where it should and every row follows its state.
#include "core/AppSettings.h"
#include "core/HistoryStore.h"
#include "core/ModelManager.h"
#include "core/PermissionsManager.h"
#include "design/ListRow.h"
#include "design/MonoToggle.h"
#include "design/Palette.h"
#include "design/Rendering.h"
#include "design/SelectFieldBase.h"
#include "design/SelectFieldList.h"
#include "dictation/ShortcutRecorder.h"
#include "platform/PreferencesStore.h"
#include "settings/AboutTab.h"
#include "settings/GeneralTab.h"
#include "settings/ModelsTab.h"
#include "settings/SettingsView.h"
#include "shell/AppRouter.h"
#include "shell/LanguageOptions.h"
#include "support/EventLoopWait.h"
#include "support/FileManagerService.h"
#include "support/LoopbackHub.h"
#include "support/OwnServices.h"
#include "support/PrivateXServer.h"
#include "support/ScopedEnvironment.h"
#include "support/SpokenPhrase.h"
#include "support/UrlRecorder.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <array>
#include <gtest/gtest.h>
#include <optional>

namespace {

using testsupport::waitUntil;

// The shown widgets of type T under `root` whose accessible name is `name`.
template <class T> QList<T*> named(const QWidget& root, const QString& name) {
    QList<T*> found;
    for (T* widget : root.findChildren<T*>()) {
        if (widget->accessibleName() == name || widget->text() == name) {
            found.append(widget);
        }
    }
    return found;
}

// Unlike named(), this keeps only buttons that isVisibleTo(root), so a hidden alternative is left
// out. An example is a row's "Use" kept behind "In use". It still works when root itself has never
// been shown.
QList<QAbstractButton*> buttons(const QWidget& root, const QString& name) {
    QList<QAbstractButton*> found;
    for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(&root) &&
            (button->text() == name || button->accessibleName() == name)) {
            found.append(button);
        }
    }
    return found;
}

// Returns one list of the visible label texts followed by the visible button texts. The tests only
// use contains() and count() on it, so they never depend on the order.
QStringList texts(const QWidget& root) {
    QStringList found;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&root)) {
            found.append(label->text());
        }
    }
    for (const QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(&root)) {
            found.append(button->text());
        }
    }
    return found;
}

// Reads the standard preferences store directly rather than asking AppSettings, so each check
// proves that the value reached the store under that exact key. It returns an empty optional when
// the key was never written.
std::optional<platform::PreferenceValue> stored(const char* key) {
    return platform::PreferencesStore::standard().object(QString::fromLatin1(key));
}

// The settings screen as the main window shows it, 1000 by 660, on the window's flat colour.
class SettingsScreen {
public:
    // The window is filled with Palette::background(), which is the colour hasInk() compares
    // against. Any pixel well above it is therefore something drawn by the settings view.
    explicit SettingsScreen(SettingsTab tab) {
        window_.setFixedSize(1000, 660);
        QPalette palette = window_.palette();
        palette.setColor(QPalette::Window, Palette::background());
        window_.setPalette(palette);
        window_.setAutoFillBackground(true);
        // The router is put on the settings screen and the wanted tab before the view is built, so
        // the view opens on that tab without a switch.
        router_.setScreen(AppRouter::Screen::settings);
        router_.setTab(tab);
        auto* layout = new QVBoxLayout(&window_);
        layout->setContentsMargins(0, 0, 0, 0);
        // The view is parented to window_, which owns and deletes it; view_ is only a borrowed
        // pointer.
        view_ = new SettingsView(router_, PermissionsManager::shared(), &window_);
        layout->addWidget(view_);
        window_.show();
        // Settles here so that every measurement taken after construction sees final sizes,
        // including the heights of wrapped labels.
        settle();
    }

    // Dereferences tabContent() without a check, so callers rely on the view always having a
    // current tab widget.
    QWidget& tab() const { return *view_->tabContent(); }
    // Texts that wrap settle their height once their width is known: let the layout go round.
    void settle() {
        // A single processEvents() pass can post further layout requests, for example a new height
        // once a wrapped label learns its width. Three passes let those follow-ups run too.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::processEvents();
        }
    }
    // Maps the widget's origin into window coordinates, so the rectangle matches pixel positions
    // in the image that render() produces from window_.
    QRect placed(const QWidget& widget) const {
        return {widget.mapTo(&window_, QPoint(0, 0)), widget.size()};
    }
    // Saved under the test's name, followed by `state` when one test renders several.
    QImage render(const QString& state = {}) {
        // RGB32 has no alpha, so unpainted areas show the window's filled background rather than
        // transparency. The image is also saved to the screenshots folder under the build
        // directory for inspection.
        QImage image(window_.size(), QImage::Format_RGB32);
        window_.render(&image);
        image.save(QStringLiteral(BRISSELWAND_BINARY_DIR "/screenshots/") +
                   testing::UnitTest::GetInstance()->current_test_info()->name() +
                   (state.isEmpty() ? QString() : u'-' + state) + QStringLiteral(".png"));
        return image;
    }

private:
    // Members are destroyed in reverse order, so window_ and the view it owns go before router_,
    // which the view holds by reference.
    AppRouter router_;
    QWidget window_;
    SettingsView* view_ = nullptr;
};

// Whether anything is drawn in the area: a pixel clearly brighter than the window's colour.
bool hasInk(const QImage& image, const QRect& area) {
    // QRect's right() and bottom() are inclusive, hence the <= bounds. An empty rectangle runs no
    // iterations and gives false.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // A pixel counts as ink only when its grey level exceeds the background's by more than
            // 60. For example, with a background grey of 20, only pixels above 80 count, so faint
            // hairlines and antialiasing fringes are ignored.
            if (qGray(image.pixel(x, y)) > qGray(Palette::background().rgb()) + 60) {
                return true;
            }
        }
    }
    return false;
}

// Returns the first label whose text matches exactly, in findChildren order, or nullptr when there
// is none.
QLabel* labelReading(const QWidget& root, const QString& text) {
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text() == text) {
            return label;
        }
    }
    return nullptr;
}

// Returns a new, unparented widget that the caller owns; every test wraps it in a unique_ptr. It
// is built on the shared singletons, so writes made through it land in the same stores the test
// reads.
GeneralTab* generalTab() {
    return new GeneralTab(AppSettings::shared(), HistoryStore::shared(), InputDevice::all());
}

// Each switch is clicked twice and checked against its own starting state, so the test holds
// whatever the defaults are. The second click also restores the preference for the next case.
TEST(GeneralTab, EveryControlWritesItsPreferencesKey) {
    const std::unique_ptr<GeneralTab> tab(generalTab());
    tab->show();
    struct SwitchCase {
        const char* name;
        const char* key;
    };
    for (const SwitchCase& c : {SwitchCase{"Esc cancels", "escCancels"},
                                SwitchCase{"Type while I speak", "streamTranscription"},
                                SwitchCase{"Keep history", "keepHistory"},
                                SwitchCase{"Start and stop sounds", "playSounds"}}) {
        const QList<MonoToggle*> toggles = named<MonoToggle>(*tab, QString::fromUtf8(c.name));
        // Exactly one switch must carry each name; finding none or two stops this case before
        // front() is used.
        ASSERT_EQ(toggles.size(), 1) << c.name;
        const bool before = toggles.front()->isChecked();
        toggles.front()->click();
        // Compares an optional with a plain value: this is equal only when the key is present and
        // holds that value.
        EXPECT_EQ(stored(c.key), platform::PreferenceValue(!before)) << c.name;
        toggles.front()->click();
        EXPECT_EQ(stored(c.key), platform::PreferenceValue(before)) << c.name;
    }

    struct SelectCase {
        const char* name;
        int option;
        const char* key;
        platform::PreferenceValue value;
    };
    // Each case picks an option by index and names the key and value it must store. The language
    // case reads its expected code from languageOptions() instead of hard-coding it.
    for (const SelectCase& c :
         {SelectCase{"Hold to talk", 1, "holdKey", QStringLiteral("rightCommand")},
          SelectCase{"Hold to talk", 3, "holdKey", QStringLiteral("off")},
          SelectCase{"Speech", 0, "languageCode", QStringLiteral("auto")},
          SelectCase{"Speech", 2, "languageCode", languageOptions().at(2).first},
          SelectCase{"Microphone", 0, "inputDeviceUID", QString()}}) {
        const QList<SelectFieldBase*> fields =
            named<SelectFieldBase>(*tab, QString::fromUtf8(c.name));
        ASSERT_EQ(fields.size(), 1) << c.name;
        fields.front()->choose(c.option);
        EXPECT_EQ(stored(c.key), c.value) << c.name;
        // The field must also show the label of the option just chosen.
        EXPECT_EQ(fields.front()->currentLabel(), fields.front()->optionLabel(c.option));
    }
    // The hold key's options read as this desktop names the keys.
    const SelectFieldBase* hold = named<SelectFieldBase>(*tab, QStringLiteral("Hold to talk"))[0];
    // Only options 0 and 2 of the hold key are checked here by label.
    EXPECT_EQ(hold->optionLabel(0), QStringLiteral("Right Alt"));
    EXPECT_EQ(hold->optionLabel(2), QStringLiteral("Menu"));
}

// A choice made elsewhere (in the popup, say) shows at once, at the width its label needs.
TEST(GeneralTab, ASelectTakesTheWidthOfAChoiceMadeElsewhere) {
    AppSettings& settings = AppSettings::shared();
    // The language is set to "ru" before the tab exists, so the Speech field starts on that
    // choice. Its width is awaited because the layout settles across event-loop passes.
    settings.setLanguageCode(QStringLiteral("ru"));
    const std::unique_ptr<GeneralTab> tab(generalTab());
    tab->resize(800, 600);
    tab->show();
    SelectFieldBase* speech = named<SelectFieldBase>(*tab, QStringLiteral("Speech")).front();
    EXPECT_TRUE(waitUntil([&] { return speech->width() == 148; })) << speech->width();

    // The setting changes behind the field's back. The field must still show the new label at once
    // and then grow from 148 to the wider sizeHint that the longer label needs.
    settings.setLanguageCode(QStringLiteral("auto"));
    EXPECT_EQ(speech->currentLabel(), QStringLiteral("Detect automatically"));
    const int natural = speech->sizeHint().width();
    EXPECT_GT(natural, 148);
    EXPECT_TRUE(waitUntil([&] { return speech->width() == natural; })) << speech->width();
}

TEST(GeneralTab, ClearEmptiesTheHistoryAndItsFile) {
    HistoryStore& history = HistoryStore::shared();
    const std::unique_ptr<GeneralTab> tab(generalTab());
    // The history starts empty in each test, so the count reads 0 and Clear is disabled.
    EXPECT_TRUE(texts(*tab).contains(QStringLiteral("0 dictations stored")));
    QAbstractButton* clear = buttons(*tab, QStringLiteral("Clear")).value(0);
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->isEnabled());

    history.add(QStringLiteral("First words"), 1.5);
    // The counter text switches between singular and plural: "1 dictation" but "2 dictations".
    EXPECT_TRUE(texts(*tab).contains(QStringLiteral("1 dictation stored")));
    history.add(QStringLiteral("Second words"), 2);
    EXPECT_TRUE(texts(*tab).contains(QStringLiteral("2 dictations stored")));
    // The history file is checked only after waitForFile(), so writing it may lag behind add().
    history.waitForFile();
    EXPECT_TRUE(QFile::exists(history.fileURL()));
    ASSERT_TRUE(clear->isEnabled());

    // One click must empty the items, drop last(), delete the file, reset the counter and disable
    // Clear again.
    clear->click();
    EXPECT_TRUE(history.items().isEmpty());
    EXPECT_FALSE(history.last().has_value());
    EXPECT_FALSE(QFile::exists(history.fileURL()));
    EXPECT_TRUE(texts(*tab).contains(QStringLiteral("0 dictations stored")));
    EXPECT_FALSE(clear->isEnabled());
}

TEST(GeneralTab, OpenAtLoginWritesTheAutostartEntryAndSpringsBackWhenItCannot) {
    // The autostart entry lives under the writable config location, which for this test is inside
    // its private home folder.
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + "/autostart";
    const QString entry = folder + "/brisselwand.desktop";
    const std::unique_ptr<GeneralTab> tab(generalTab());
    MonoToggle* login = named<MonoToggle>(*tab, QStringLiteral("Open at login")).value(0);
    ASSERT_NE(login, nullptr);
    // The switch starts off, so the first click writes the entry and the second click removes it.
    EXPECT_FALSE(login->isChecked());

    login->click();
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(login->isChecked());
    login->click();
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(login->isChecked());

    // A file where the folder should be: the entry cannot be written, the switch goes back.
    QDir(folder).removeRecursively();
    // A plain file now stands at the folder's path, so the directory cannot be created. The click
    // must then leave the switch off with no entry written.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    login->click();
    EXPECT_FALSE(login->isChecked());
    EXPECT_FALSE(QFile::exists(entry));
}

TEST(GeneralTab, ThePressTalkPressTitleKeepsItsLineBesideTheRecorder) {
    SettingsScreen screen(SettingsTab::general);
    const QLabel* title = labelReading(screen.tab(), QStringLiteral("Press – talk – press"));
    ASSERT_NE(title, nullptr);
    const QRect box = screen.placed(*title);
    // line is the height of one text line, and natural is the width the title needs on a single
    // line.
    const int line = title->fontMetrics().height();
    const int natural = title->fontMetrics().horizontalAdvance(title->text());
    const QImage image = screen.render();
    // The last word ends the first line, and nothing is drawn under it.
    EXPECT_TRUE(hasInk(image, QRect(box.left() + natural - 8, box.top(), 8, line)));
    // The row is taken as the title's grandparent, so this depends on the label sitting two levels
    // inside its row.
    const QWidget* row = title->parentWidget()->parentWidget();
    const QRect rowBox = screen.placed(*row);
    // Checks the band under the first line, as wide as the title and reaching down to the row's
    // bottom, which must be blank. Any ink there would be a second line of the title.
    EXPECT_FALSE(hasInk(
        image, QRect(box.left(), box.top() + line, natural, rowBox.bottom() - box.top() - line)));

    // The recorder keeps its size beside it, and every other text of the tab keeps its line too.
    const auto* recorder = screen.tab().findChild<ShortcutRecorder*>();
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->width(), recorder->sizeHint().width());
    // The recorder must start at least 32 pixels after the point where the title's single line
    // ends.
    EXPECT_GE(screen.placed(*recorder).left() - box.left(), natural + 32);
    for (const QLabel* label : screen.tab().findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) {
            // A label shorter than two line heights has not wrapped; empty and hidden labels are
            // skipped.
            EXPECT_LT(label->height(), 2 * label->fontMetrics().height())
                << label->text().toStdString() << " wraps";
        }
    }
}

TEST(GeneralTab, ListsASourceAddedToTheSoundServer) {
    // Runs the test against a sound server of its own, so the loaded source does not touch any
    // other session.
    RUN_IN_OWN_SERVICES();
    QProcess pactl;
    // Loads a null source with a known name and description. The description is what the list
    // shows, and the name is what gets stored.
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                 QStringLiteral("source_name=settings_test_mic"),
                 QStringLiteral("description=Settings-Test-Mic")});
    // Allows pactl up to 10 seconds to finish, and prints its error output if it fails.
    ASSERT_TRUE(pactl.waitForFinished(10'000));
    ASSERT_EQ(pactl.exitCode(), 0) << pactl.readAllStandardError().toStdString();

    const std::unique_ptr<GeneralTab> tab(generalTab());
    SelectFieldBase* microphone = named<SelectFieldBase>(*tab, QStringLiteral("Microphone"))[0];
    QStringList labels;
    for (int i = 0; i < microphone->optionCount(); ++i) {
        labels.append(microphone->optionLabel(i));
    }
    ASSERT_TRUE(labels.contains(QStringLiteral("Settings-Test-Mic")))
        << labels.join(u',').toStdString();
    // "System default" stays first, ahead of every listed source.
    EXPECT_EQ(labels.front(), QStringLiteral("System default"));
    // indexOf returns a qsizetype, so it is narrowed to match the int taken by choose().
    microphone->choose(static_cast<int>(labels.indexOf(QStringLiteral("Settings-Test-Mic"))));
    // Choosing the source stores its source name, not the description shown in the list.
    EXPECT_EQ(stored("inputDeviceUID"),
              platform::PreferenceValue(QStringLiteral("settings_test_mic")));
}

// The controls a model row shows, by the names a screen reader reads.
QStringList rowControls(const ModelsTab& tab, const char* id) {
    // Finds the row by object name, which is the model id. A missing row gives an empty list, so
    // the checks that follow fail instead of dereferencing null.
    const QWidget* row = tab.findChild<QWidget*>(QString::fromLatin1(id));
    return row ? texts(*row) : QStringList();
}

TEST(ModelsTab, EachStatusShowsItsControls) {
    ModelManager& models = ModelManager::shared();
    // With "small" selected, a ready small row must read "In use" while a ready large-v3 row
    // offers "Use" and "Delete".
    AppSettings::shared().setSelectedModelId(QStringLiteral("small"));
    const std::unique_ptr<ModelsTab> tab(new ModelsTab(models, AppSettings::shared()));
    // As wide as the settings screen shows it: a failure message takes the room left in a row.
    tab->resize(683, tab->sizeHint().height());
    tab->show();
    struct Case {
        ModelStatus status;
        const char* id;
        QStringList shown;
        QStringList absent;
    };
    const QList<Case> cases{
        {ModelStatus::notDownloaded(), "small", {"Download"}, {"In use", "Delete"}},
        {ModelStatus::downloading({0.4, 488}), "small", {"Cancel"}, {"Download"}},
        {ModelStatus::preparing(), "small", {"Setting up…"}, {"Cancel"}},
        {ModelStatus::ready(), "small", {"In use"}, {"Delete", "Use"}},
        {ModelStatus::ready(), "large-v3", {"Delete", "Use"}, {"In use"}},
        {ModelStatus::failed(DownloadFailure::noSpace(700, 12)),
         "small",
         {"Not enough space", "Retry"},
         {"Paused"}},
        {ModelStatus::failed(DownloadFailure::network(0.3)), "small", {"Paused", "Resume"}, {}},
        {ModelStatus::failed(DownloadFailure::other(QStringLiteral("The file is damaged"))),
         "small",
         {"The file is damaged", "Retry"},
         {"Paused", "Resume"}},
    };
    // Each case replaces every status with a one-entry map, so the case's row is the only one with
    // a status set.
    for (const Case& c : cases) {
        ModelStatuses statuses;
        statuses.insert(QString::fromLatin1(c.id), c.status);
        models.setStatuses(statuses);
        const QStringList shown = rowControls(*tab, c.id);
        for (const QString& name : c.shown) {
            EXPECT_TRUE(shown.contains(name)) << c.id << ": no " << name.toStdString() << " in "
                                              << shown.join(u',').toStdString();
        }
        for (const QString& name : c.absent) {
            EXPECT_FALSE(shown.contains(name)) << c.id << ": " << name.toStdString();
        }
        // turbo-compact has no entry in any case's map, and its row must still offer "Download".
        EXPECT_TRUE(rowControls(*tab, "turbo-compact").contains(QStringLiteral("Download")));
    }

    // "Use" selects the row's model; the row turns "In use" and the old one offers "Use".
    ModelStatuses bothReady;
    bothReady.insert(QStringLiteral("small"), ModelStatus::ready());
    bothReady.insert(QStringLiteral("large-v3"), ModelStatus::ready());
    // Both models are made ready so that each row can show either "Use" or "In use", and the click
    // can be seen moving the mark from one to the other.
    models.setStatuses(bothReady);
    QAbstractButton* use =
        buttons(*tab->findChild<QWidget*>(QStringLiteral("large-v3")), QStringLiteral("Use"))
            .value(0);
    ASSERT_NE(use, nullptr);
    use->click();
    EXPECT_EQ(stored("selectedModelId"), platform::PreferenceValue(QStringLiteral("large-v3")));
    EXPECT_TRUE(rowControls(*tab, "large-v3").contains(QStringLiteral("In use")));
    EXPECT_TRUE(rowControls(*tab, "small").contains(QStringLiteral("Use")));
    EXPECT_FALSE(rowControls(*tab, "small").contains(QStringLiteral("In use")));
}

// The rows of the list as drawn: the heights between the hairlines along their top edges.
QList<int> rowHeights(const QImage& image, const QRect& area) {
    // The colour a hairline shows once drawn on the window's background, as over() gives it.
    // Pixels are matched against this colour with near().
    const QColor hairline = over(Palette::hairline(), Palette::background());
    QList<int> tops;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Samples a pixel row at the left, the centre and the right. A row counts as a hairline
        // only when all three match, which rules out text pixels that happen to share the colour.
        const std::array<int, 3> xs{area.left(), area.center().x(), area.right()};
        const bool across = std::all_of(
            xs.begin(), xs.end(), [&](int x) { return near(image.pixelColor(x, y), hairline); });
        if (across) {
            tops.append(y);
        }
    }
    QList<int> heights;
    // Heights are the gaps between successive hairline tops; for example, tops at 100, 164 and 228
    // give 64 and 64.
    for (qsizetype i = 1; i < tops.size(); ++i) {
        heights.append(tops[i] - tops[i - 1]);
    }
    return heights;
}

// How far the texts of a model's row reach on the screen.
int textsEnd(const SettingsScreen& screen, const ListRow& row) {
    // Uses where the text itself ends, the label's left edge plus its full advance, rather than
    // the label's width. A stretched label would otherwise seem to reach further.
    int end = 0;
    for (const QLabel* text : {row.titleLabel(), row.detailLabel()}) {
        end = std::max(end, screen.placed(*text).left() +
                                text->fontMetrics().horizontalAdvance(text->text()));
    }
    return end;
}

TEST(ModelsTab, OnTheScreenRowsKeepTheirHeightAndAFailureMessageTakesTheRoomBesideTheTexts) {
    ModelManager& models = ModelManager::shared();
    AppSettings::shared().setSelectedModelId(QStringLiteral("small"));
    const QString early = QStringLiteral("The model hub closed the connection early");
    struct Case {
        QString model;
        QString message;
        bool whole;
    };
    // The hub's own answer to a missing file, on the row with the shortest texts and on the one
    // with the longest; and a message longer than any room.
    const QString notFound = QStringLiteral("The model hub answered: 404 Not Found.");
    // Each case is a model, its failure message and whether that message must fit whole. The last
    // case repeats its text four times so that no room can hold it.
    const std::array cases{Case{QStringLiteral("small"), notFound, true},
                           Case{QStringLiteral("large-v3-turbo"), notFound, true},
                           Case{QStringLiteral("small"), early, true},
                           Case{QStringLiteral("small"), early.repeated(4), false}};
    for (size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.model.toStdString() + ": " + c.message.toStdString());
        ModelStatuses statuses;
        // large-v3 is downloading at the same time, so another row shows its progress controls
        // while the failed row is measured.
        statuses.insert(QStringLiteral("large-v3"), ModelStatus::downloading({0.4, 3100}));
        statuses.insert(c.model, ModelStatus::failed(DownloadFailure::other(c.message)));
        models.setStatuses(statuses);
        // A fresh screen for each case lays out from scratch, and its screenshot is saved with the
        // case index as its suffix.
        SettingsScreen screen(SettingsTab::models);
        const QImage image = screen.render(QString::number(index));
        const QRect tab = screen.placed(screen.tab());

        // Four rows of 64 and the hairline that closes them, then the memory section.
        EXPECT_EQ(rowHeights(image, tab).mid(0, 4), QList<int>({64, 64, 64, 64}));

        // The sizes line up at the trailing edge, 12 beside each row's controls.
        for (const ModelDefinition& model : ModelDefinition::all()) {
            const QWidget* row = screen.tab().findChild<QWidget*>(model.id);
            ASSERT_NE(row, nullptr);
            const QLabel* size = labelReading(*row, sizeText(model.sizeMB));
            ASSERT_NE(size, nullptr);
            EXPECT_EQ(screen.placed(*size).right(), tab.right());
            for (const QWidget* controls : size->parentWidget()->findChildren<QWidget*>(
                     QString(), Qt::FindDirectChildrenOnly)) {
                if (controls != size) {
                    // The minus one is there because QRect::right() is inclusive. For example,
                    // controls ending at x 599 and a size starting at 612 give 612 − 599 − 1 = 12
                    // pixels between them.
                    EXPECT_EQ(screen.placed(*size).left() - screen.placed(*controls).right() - 1,
                              12)
                        << model.id.toStdString();
                }
            }
        }

        // The message runs from the row's spacing of 32 beside the texts to 12 before "Retry",
        // and is cut only when it is longer than that; the texts keep their whole lines.
        const auto* row = screen.tab().findChild<ListRow*>(c.model);
        ASSERT_NE(row, nullptr);
        const QLabel* shown = nullptr;
        // The message label is found by its accessible name, which keeps the full message even
        // when the drawn text is cut. The last match is kept.
        for (const QLabel* label : row->findChildren<QLabel*>()) {
            if (label->accessibleName() == c.message) {
                shown = label;
            }
        }
        ASSERT_NE(shown, nullptr);
        const QRect box = screen.placed(*shown);
        const QRect retry = screen.placed(*buttons(*row, QStringLiteral("Retry")).value(0));
        // Allows one pixel either way for the 32-pixel gap after the texts.
        EXPECT_NEAR(box.left() - textsEnd(screen, *row), 32, 1);
        EXPECT_EQ(retry.left() - box.right() - 1, 12);
        // A whole message must be drawn unchanged and have at least its full advance. The overlong
        // one must instead end in an ellipsis.
        if (c.whole) {
            EXPECT_EQ(shown->text().toStdString(), c.message.toStdString());
            EXPECT_GE(box.width(), shown->fontMetrics().horizontalAdvance(c.message));
        } else {
            EXPECT_TRUE(shown->text().endsWith(u'…')) << shown->text().toStdString();
        }
        // The title and detail keep their full text width, so the message takes only the room left
        // beside them.
        for (const QLabel* text : {row->titleLabel(), row->detailLabel()}) {
            EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(text->text()));
        }
        // The message's box must actually contain drawn pixels.
        EXPECT_TRUE(hasInk(image, box));
    }
}

TEST(ModelsTab, MeasuresTheDiskWhenShownAndAfterADeletion) {
    ModelManager& models = ModelManager::shared();
    const ModelDefinition small = *ModelDefinition::find(QStringLiteral("small"));
    const QString folder = models.variantFolder(small);
    // Writes a 3,000,000-byte file where the small model belongs. refreshStatuses() then reports
    // it ready, so the disk figure has something to count.
    QDir().mkpath(folder);
    QFile model(folder + "/" + ModelManager::modelFileName(small));
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    model.write(QByteArray(3'000'000, 'x'));
    model.close();
    models.refreshStatuses();
    ASSERT_TRUE(models.status(QStringLiteral("small")).is(ModelStatus::Case::ready));
    // Another model is selected so that small is not in use and its row offers "Delete".
    AppSettings::shared().setSelectedModelId(QStringLiteral("turbo-compact"));

    const std::unique_ptr<ModelsTab> tab(new ModelsTab(models, AppSettings::shared()));
    // The disk figure arrives later than construction, so the test waits until one is shown before
    // reading it.
    ASSERT_TRUE(waitUntil([&] { return tab->diskUsageShown().has_value(); }));
    EXPECT_GE(*tab->diskUsageShown(), 3.0);
    EXPECT_TRUE(texts(*tab).contains(QStringLiteral("Models take 3 MB on disk")))
        << texts(*tab).join(u',').toStdString();

    // Progress reports leave the figure alone.
    const std::optional<double> before = tab->diskUsageShown();
    buttons(*tab->findChild<QWidget*>(QStringLiteral("small")), QStringLiteral("Delete"))
        .value(0)
        ->click();
    // Deleting runs while the test waits: first the folder must disappear, then the shown figure
    // must drop below the earlier one.
    ASSERT_TRUE(waitUntil([&] { return !QDir(folder).exists(); }));
    EXPECT_TRUE(waitUntil([&] { return tab->diskUsageShown() < before; }));
    EXPECT_TRUE(texts(*tab).contains(QStringLiteral("Models take 0 MB on disk")));
}

TEST(ModelsTab, DownloadsFromTheHubThenUsesShowsAndDeletesTheModel) {
    // Owns the file manager's name on a session bus of its own.
    RUN_IN_OWN_SERVICES();
    const ModelDefinition small = *ModelDefinition::find(QStringLiteral("small"));
    // Serves a model file that speaks "hello world" from a local hub. HF_ENDPOINT points downloads
    // at that hub for the lifetime of endpoint.
    LoopbackHub hub;
    hub.addFile(modelRepositoryId, ModelManager::modelFileName(small),
                testsupport::phraseModel(QStringLiteral("hello world")));
    const ScopedEnvironment endpoint("HF_ENDPOINT", hub.endpoint().toEncoded());
    ModelManager& models = ModelManager::shared();
    // Another model is selected, so once small is ready its row shows "Use" rather than "In use".
    AppSettings::shared().setSelectedModelId(QStringLiteral("turbo-compact"));
    // Every control the row showed on the way.
    QStringList seen;
    // seen is declared before tab, so tab and the connection that uses tab as its context are
    // destroyed first, while seen is still alive.
    const std::unique_ptr<ModelsTab> tab(new ModelsTab(models, AppSettings::shared()));
    ASSERT_TRUE(waitUntil([&] { return tab->diskUsageShown().has_value(); }));
    EXPECT_EQ(*tab->diskUsageShown(), 0);

    // On each status change this adds any new control of the small row to seen. Brief states such
    // as "Cancel" and "Setting up…" are kept even after they disappear from the row.
    QObject::connect(&models, &ModelManager::statusesChanged, tab.get(), [&] {
        for (const QString& control : rowControls(*tab, "small")) {
            if (!seen.contains(control)) {
                seen.append(control);
            }
        }
    });
    buttons(*tab->findChild<QWidget*>(QStringLiteral("small")), QStringLiteral("Download"))
        .value(0)
        ->click();
    // The row reaches "Use" only when the download has finished and the model has been set up. On
    // failure, the controls seen on the way are printed.
    ASSERT_TRUE(waitUntil([&] {
        return rowControls(*tab, "small").contains(QStringLiteral("Use"));
    })) << seen.join(u',').toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("Cancel"))) << seen.join(u',').toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("Setting up…"))) << seen.join(u',').toStdString();
    EXPECT_TRUE(waitUntil([&] { return tab->diskUsageShown() > 0; }));

    buttons(*tab->findChild<QWidget*>(QStringLiteral("small")), QStringLiteral("Use"))
        .value(0)
        ->click();
    EXPECT_EQ(stored("selectedModelId"), platform::PreferenceValue(QStringLiteral("small")));
    EXPECT_TRUE(rowControls(*tab, "small").contains(QStringLiteral("In use")));

    // "Show in Files" asks the file manager for the model folder.
    std::optional<FileManagerService> fileManager(std::in_place);
    ASSERT_TRUE(fileManager->isRegistered());
    buttons(*tab, QStringLiteral("Show in Files")).value(0)->click();
    EXPECT_TRUE(waitUntil([&] { return !fileManager->shown.isEmpty(); }));
    // Exactly one request must arrive, naming the file URL of the models' base folder.
    EXPECT_EQ(fileManager->shown, QStringList{QUrl::fromLocalFile(models.baseURL()).toString()});
    fileManager.reset();

    // The selection is moved first, because a row marked "In use" offers no "Delete".
    AppSettings::shared().setSelectedModelId(QStringLiteral("turbo-compact"));
    buttons(*tab->findChild<QWidget*>(QStringLiteral("small")), QStringLiteral("Delete"))
        .value(0)
        ->click();
    // The row offers "Download" as soon as the click returns, while the disk figure is awaited
    // because it is measured later.
    EXPECT_TRUE(rowControls(*tab, "small").contains(QStringLiteral("Download")));
    EXPECT_TRUE(waitUntil([&] { return tab->diskUsageShown() == 0.0; }));
    EXPECT_FALSE(QDir(models.variantFolder(small)).exists());
}

TEST(SettingsView, ShowsMissingPermissionsWithoutSoundServerOrXTest) {
    // A private display without the XTEST extension, and a sound server address that does not
    // exist, leave two permissions off.
    const PrivateXServer withoutXTest({QStringLiteral("-extension"), QStringLiteral("XTEST")});
    RUN_IN_OWN_SERVICES(withoutXTest.display());
    const ScopedEnvironment noSoundServer("PULSE_SERVER", QByteArray("unix:/nonexistent/native"));
    AppRouter router;
    router.setScreen(AppRouter::Screen::settings);
    router.setTab(SettingsTab::permissions);
    SettingsView view(router, PermissionsManager::shared());
    // The sidebar item for permissions reports that it needs attention in addition to being
    // selected.
    EXPECT_EQ(
        view.findChild<QAbstractButton*>(QStringLiteral("permissions"))->accessibleDescription(),
        QStringLiteral("Selected, Needs attention"));
    const QStringList shown = texts(view);
    EXPECT_EQ(shown.count(QStringLiteral("Off")), 2) << shown.join(u',').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Open Settings")));
    // Exactly one "Fix" is offered, and it leads to the accessibility step of onboarding.
    ASSERT_EQ(buttons(view, QStringLiteral("Fix")).size(), 1);
    buttons(view, QStringLiteral("Fix"))[0]->click();
    EXPECT_EQ(router.screen(), AppRouter::Screen::onboarding);
    EXPECT_EQ(router.step(), OnboardingStep::accessibility);
}

TEST(AboutTab, ShowsTheVersionAndOpensTheSite) {
    // Empty version and build strings fall back to 1.0 and 1.
    EXPECT_EQ(AboutTab::versionText(QString(), QString()), QStringLiteral("Version 1.0 (1)"));
    EXPECT_EQ(AboutTab::versionText(QStringLiteral("2.3"), QStringLiteral("45")),
              QStringLiteral("Version 2.3 (45)"));
    // Catches URLs opened with the https scheme, so clicking the link records it instead of
    // opening anything.
    const UrlRecorder opener({QStringLiteral("https")});
    const std::unique_ptr<AboutTab> tab(new AboutTab);
    EXPECT_TRUE(texts(*tab).contains(AboutTab::versionText()));
    buttons(*tab, QStringLiteral("brisselwand.app")).value(0)->click();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.front(), QUrl(QStringLiteral("https://brisselwand.app")));
}

TEST(SettingsView, TheSidebarSelectsTabsAndRunsSetupAgain) {
    AppRouter router;
    router.setScreen(AppRouter::Screen::settings);
    SettingsView view(router, PermissionsManager::shared());
    // With no tab set, the router opens the settings view on the general tab.
    EXPECT_NE(qobject_cast<GeneralTab*>(view.tabContent()), nullptr);

    QAbstractButton* models = view.findChild<QAbstractButton*>(QStringLiteral("models"));
    ASSERT_NE(models, nullptr);
    models->click();
    EXPECT_EQ(router.tab(), SettingsTab::models);
    EXPECT_NE(qobject_cast<ModelsTab*>(view.tabContent()), nullptr);
    EXPECT_EQ(models->accessibleDescription(), QStringLiteral("Selected"));

    // The tab already shown: no change, the same view.
    int changes = 0;
    // From here on, clicking the selected tab again must emit no tabChanged and keep the same tab
    // widget.
    QObject::connect(&router, &AppRouter::tabChanged, [&changes] { ++changes; });
    const QWidget* shown = view.tabContent();
    models->click();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(view.tabContent(), shown);
    EXPECT_EQ(models->accessibleDescription(), QStringLiteral("Selected"));

    view.findChild<QAbstractButton*>(QStringLiteral("about"))->click();
    EXPECT_TRUE(texts(view).contains(QStringLiteral("Brisselwand")));
    EXPECT_TRUE(texts(view).contains(QStringLiteral("Local dictation for the Linux desktop.")));

    // The router is put on settings again just before "Run setup again", so the switch to
    // onboarding's welcome step can only come from that click.
    router.setScreen(AppRouter::Screen::settings);
    buttons(view, QStringLiteral("Run setup again")).value(0)->click();
    EXPECT_EQ(router.screen(), AppRouter::Screen::onboarding);
    EXPECT_EQ(router.step(), OnboardingStep::welcome);
}

} // namespace
