/*
 * Builds the install screen as a StepScaffold. Its right side lists the folder the bundle runs
 * from and the Applications target, with a caption under them; its buttons are Quit and the
 * default "Move and relaunch". Pressing install runs SelfInstaller::installToApplications unless
 * the installer is busy. An error returned at once, or a later relaunchFailed signal, goes through
 * setError, which replaces the caption and colours it amber. refreshButton disables the install
 * button while the installer is busy, and runs after every attempt and every error.
 */
#include "onboarding/InstallView.h"

#include "design/Geist.h"
#include "design/Hairline.h"
#include "design/ListRow.h"
#include "design/Palette.h"
#include "design/PrimaryButton.h"
#include "design/SymbolIcon.h"
#include "design/TextButton.h"
#include "resources/StringTable.h"
#include "shell/DefaultButtonShortcut.h"
#include "shell/SelfInstaller.h"
#include "shell/StepScaffold.h"
#include "shell/WindowNotch.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr qreal rowMinHeight = 64;
constexpr int captionTopPadding = 16;
constexpr int notchIconSide = 12;
constexpr int notchIconSpacing = 8;
// clang-format off
constexpr const char* bodyText = "Brisselwand is running from the disk image. macOS forgets microphone and typing access for apps opened from there.";
// clang-format on

QLabel* label(const QString& text, Geist::Face face, qreal size, const QColor& color) {
    auto* const label = new QLabel(text);
    label->setFont(Geist::font(face, size));
    // The colour is set through the palette's WindowText role, which is what QLabel uses for its
    // text.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// "Disk image" with the folder symbol before it.
QWidget* placeItem() {
    auto* const item = new QWidget;
    auto* const layout = new QHBoxLayout(item);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(notchIconSpacing);
    auto* const icon = new QLabel;
    icon->setPixmap(SymbolIcon::pixmap(QStringLiteral("folder"), notchIconSide, Palette::text(),
                                       icon->devicePixelRatioF()));
    icon->setAccessibleName(QString());
    layout->addWidget(icon);
    layout->addWidget(new QLabel(StringTable::localized("Disk image")));
    return item;
}

QWidget* rowAccessory(const char* word) {
    // The From and To tags are shown in upper case, in small monospace.
    return label(StringTable::localized(word).toUpper(), Geist::Face::monoRegular, 11,
                 Palette::textSecondary());
}

} // namespace

InstallView::InstallView(SelfInstaller& installer, QWidget* parent)
    : QWidget(parent)
    , installer_(installer)
    , caption_(label(StringTable::localized("We move the app, then open it again. Takes a second."),
                     Geist::Face::regular, 13, Palette::textSecondary()))
    , install_(makeMainButton(StringTable::localized("Move and relaunch"))) {
    // Return presses "Move and relaunch", as on the onboarding's pages.
    new DefaultButtonShortcut(*this);
    auto* const right = new QWidget;
    auto* const column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // absolutePath gives the folder that contains the bundle: for a bundle at D/Brisselwand.app it
    // is D. The target row below is found the same way, from the installed program's path.
    const QString from = QFileInfo(applicationBundlePath()).absolutePath();
    const QString to = QFileInfo(installer_.paths().program).absolutePath();
    column->addWidget(new ListRow(std::nullopt, QStringLiteral("Brisselwand"),
                                  QDir::toNativeSeparators(from), rowMinHeight,
                                  {rowAccessory("From")}));
    column->addWidget(new ListRow(std::nullopt, StringTable::localized("Applications"),
                                  QDir::toNativeSeparators(to), rowMinHeight,
                                  {rowAccessory("To")}));
    column->addWidget(new Hairline);
    caption_->setWordWrap(true);
    caption_->setContentsMargins(0, captionTopPadding, 0, 0);
    column->addWidget(caption_);
    column->addStretch();

    auto* const quit = new TextButton(StringTable::localized("Quit"), {false, 36});
    connect(quit, &QAbstractButton::clicked, this, [] { quitApp(); });
    connect(install_, &QAbstractButton::clicked, this, &InstallView::moveAndRelaunch);
    // A failed relaunch reported later takes the same route as an error returned at once.
    connect(&installer_, &SelfInstaller::relaunchFailed, this, &InstallView::setError);

    StepScaffoldSlots content;
    content.eyebrow = StringTable::localized("Install");
    content.title1 = StringTable::localized("Move it to Applications.");
    content.title2 = StringTable::localized("Permissions stick there.");
    content.bodyText = StringTable::localized(bodyText);
    auto* const notInstalled = label(StringTable::localized("not installed"),
                                     Geist::Face::monoRegular, 13, Palette::amber());
    content.notch = {placeItem(), WindowNotch::spacer(), notInstalled};
    content.right = right;
    content.trailing = {quit, install_};

    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new StepScaffold(std::move(content)));
    // Sets the button's state for the installer's current state.
    refreshButton();
}

void InstallView::moveAndRelaunch() {
    // Presses while an install is under way, by mouse or by the Return shortcut, are ignored.
    if (installer_.isBusy()) {
        return;
    }
    // installToApplications returns error text on failure and nothing on success. Either way the
    // button is then refreshed, which disables it while the installer is busy.
    if (const std::optional<QString> error = installer_.installToApplications()) {
        setError(*error);
    }
    refreshButton();
}

void InstallView::setError(const QString& error) {
    // error_ is stored for error(). Nothing in this code puts the caption back to its first text
    // or colour.
    error_ = error;
    caption_->setText(error);
    QPalette palette = caption_->palette();
    palette.setColor(QPalette::WindowText, Palette::amber());
    caption_->setPalette(palette);
    refreshButton();
}

void InstallView::refreshButton() {
    // While the installed copy is starting, a second press would install again
    // over it.
    install_->setEnabled(!installer_.isBusy());
}
