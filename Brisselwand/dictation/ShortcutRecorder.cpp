/*
 * Implements the recorder as a row of an amber note, a bordered field and a clear button. The
 * field passes key presses, key releases and focus loss to the recorder through callbacks. takeKey
 * decides whether a key is stored, refused or cancels, and writes through ShortcutStore. refresh
 * then redraws everything from the store's current value and the recorder's flags. Starting to
 * record pauses HotkeyManager and tries a keyboard grab on the window. endRecording drops that
 * grab, and resumeHotkeys lifts the pause, possibly only after the finishing key comes up.
 */
#include "dictation/ShortcutRecorder.h"

#include "design/ButtonSize.h"
#include "design/ContinuousShape.h"
#include "design/Geist.h"
#include "design/KeycapRow.h"
#include "design/Palette.h"
#include "design/StyledLabel.h"
#include "design/SymbolIcon.h"
#include "dictation/HotkeyManager.h"
#include "platform/MacKeyCodes.h"
#include "resources/StringTable.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QWindow>

namespace {

constexpr qreal fieldMinWidth = 148;
constexpr qreal textSize = 13;
constexpr int fieldPadding = 12;
constexpr int clearSide = 24;
constexpr qreal clearSymbolSide = 14;
constexpr int spacing = 4;

// A press of one of these keys alone is swallowed while recording, so the user can hold modifiers
// before the main key without ending the recording.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Menu:
        return true;
    default:
        return false;
    }
}

QLabel* textLabel(const QColor& color, QWidget* parent) {
    return new StyledLabel(QString(), Geist::font(Geist::Face::regular, textSize), color, parent);
}

// The bordered field: the combination's keycaps, or a word while there is none or while it
// records. Every key press goes to the recorder while it records, Tab and application shortcuts
// included.
class RecorderField : public QAbstractButton {
public:
    // This callback is consulted only while recording_ is set. A false answer lets the press go on
    // to QAbstractButton's own handling.
    std::function<bool(QKeyEvent*)> onKeyPress; // while recording; true when the key was used
    // This is called for every release, recording or not, because the finishing key comes up after
    // recording has ended.
    std::function<void(QKeyEvent*)> onKeyRelease;
    std::function<void()> onFocusLost;

    explicit RecorderField(QWidget* parent)
        : QAbstractButton(parent)
        , layout_(new QHBoxLayout(this))
        , placeholder_(textLabel(Palette::textSecondary(), this)) {
        const ButtonMetrics metrics = buttonMetrics(ButtonSize::medium);
        layout_->setContentsMargins(fieldPadding, 0, fieldPadding, 0);
        layout_->setSpacing(0);
        layout_->addWidget(placeholder_);
        layout_->addStretch(1);
        setFixedHeight(static_cast<int>(metrics.height));
        setMinimumWidth(static_cast<int>(fieldMinWidth));
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

    // The keycap row is rebuilt on each call and shown only when there is no word, so a word
    // replaces the keycaps. The old row is hidden at once and destroyed later from the event loop.
    // The accessible name joins the keycaps with '+', for example "A" and "B" give "A+B".
    void show(const QStringList& keycaps, const QString& word, bool recording) {
        recording_ = recording;
        if (keys_ != nullptr) {
            layout_->removeWidget(keys_);
            keys_->hide();
            keys_->deleteLater();
            keys_ = nullptr;
        }
        if (!keycaps.isEmpty() && word.isEmpty()) {
            keys_ = new KeycapRow(keycaps, this);
            layout_->insertWidget(0, keys_, 0, Qt::AlignVCenter);
        }
        placeholder_->setText(word);
        placeholder_->setVisible(!word.isEmpty());
        setAccessibleName(word.isEmpty() ? keycaps.join(u'+') : word);
        update();
    }

    // As tall as a medium select field, whatever its content.
    QSize sizeHint() const override {
        return {QAbstractButton::sizeHint().width(), minimumHeight()};
    }
    QSize minimumSizeHint() const override {
        return {QAbstractButton::minimumSizeHint().width(), minimumHeight()};
    }

protected:
    bool event(QEvent* event) override {
        switch (event->type()) {
        // Accepting the override makes Qt deliver the key to this field as an ordinary KeyPress.
        case QEvent::ShortcutOverride:
            // Keep application shortcuts from taking the keys being recorded.
            if (recording_) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            // Answering true here bypasses QAbstractButton::event, so Tab is recorded instead of
            // moving the focus.
            if (recording_ && onKeyPress && onKeyPress(static_cast<QKeyEvent*>(event))) {
                return true;
            }
            break;
        case QEvent::KeyRelease:
            if (onKeyRelease) {
                onKeyRelease(static_cast<QKeyEvent*>(event));
            }
            break;
        default:
            break;
        }
        return QAbstractButton::event(event);
    }

    void focusOutEvent(QFocusEvent* event) override {
        QAbstractButton::focusOutEvent(event);
        if (onFocusLost) {
            onFocusLost();
        }
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ButtonMetrics metrics = buttonMetrics(ButtonSize::medium);
        // The half-pixel inset puts the 1-pixel stroke on pixel centres.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath outline = ContinuousShape::outline(box, metrics.cornerRadius);
        if (recording_) {
            painter.fillPath(outline, withOpacity(Palette::text(), 0.06));
        }
        const QColor border =
            recording_ || hasFocus() ? withOpacity(Palette::text(), 0.5) : Palette::border();
        painter.strokePath(outline, QPen(border, 1));
    }

private:
    QHBoxLayout* layout_;
    QLabel* placeholder_;
    KeycapRow* keys_ = nullptr;
    bool recording_ = false;
};

// A small symbol-only button that clears the combination.
class ClearButton : public QAbstractButton {
public:
    explicit ClearButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(clearSide, clearSide);
        setCursor(Qt::PointingHandCursor);
        // With tab focus only, a click on this button does not take the focus from the field.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(StringTable::localized("Clear shortcut"));
        setToolTip(accessibleName());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor color = underMouse() || isDown() ? Palette::text() : Palette::textSecondary();
        const QRectF symbol((width() - clearSymbolSide) / 2, (height() - clearSymbolSide) / 2,
                            clearSymbolSide, clearSymbolSide);
        SymbolIcon::paint(painter, symbol, QStringLiteral("xmark"), color);
    }

    // The symbol's colour depends on underMouse, so entering and leaving must repaint.
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        update();
    }

    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

} // namespace

ShortcutRecorder::ShortcutRecorder(const ShortcutName& name, ChangeCallback onChange,
                                   QWidget* parent)
    : QWidget(parent)
    , name_(name)
    , onChange_(std::move(onChange))
    , field_(new RecorderField(this))
    , clearButton_(new ClearButton(this))
    , note_(textLabel(Palette::amber(), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(note_, 0, Qt::AlignVCenter);
    row->addWidget(field_, 0, Qt::AlignVCenter);
    row->addWidget(clearButton_, 0, Qt::AlignVCenter);
    note_->setText(StringTable::localized("In use by another app"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // A row whose title wraps lays out by height for width, which would squeeze the field.
    setMinimumHeight(field_->minimumHeight());

    // field_ always holds the RecorderField created in the initializer list, so this cast is
    // valid.
    auto* field = static_cast<RecorderField*>(field_);
    field->onKeyPress = [this](QKeyEvent* event) {
        // Auto-repeats are swallowed, so a held key is taken only once.
        if (event->isAutoRepeat()) {
            return true;
        }
        return takeKey(event->key(), event->nativeScanCode(), event->modifiers());
    };
    field->onKeyRelease = [this](QKeyEvent* event) {
        // HotkeyManager resumes only on the release of the key that ended recording, matched by
        // native scan code. Other releases are ignored.
        if (!event->isAutoRepeat() && finishingKey_ == event->nativeScanCode()) {
            resumeHotkeys();
        }
    };
    // Hotkeys resume here even while a finishing key is pending, since its release would then go
    // to another widget.
    field->onFocusLost = [this] {
        cancelRecording();
        resumeHotkeys();
    };
    connect(field_, &QAbstractButton::clicked, this, [this] {
        if (recording_) {
            cancelRecording();
        } else {
            startRecording();
        }
    });
    connect(clearButton_, &QAbstractButton::clicked, this, &ShortcutRecorder::clear);
    // shortcutChanged also comes from the store's grab when the held-elsewhere state changes, so
    // the note follows it too.
    connect(&ShortcutStore::shared(), &ShortcutStore::shortcutChanged, this,
            [this](const QString& changed) {
                if (changed == name_.name) {
                    refresh();
                }
            });
    refresh();
}

// Destroying the recorder mid-recording, or while it waits for a finishing key, still drops the
// grab and lifts the pause.
ShortcutRecorder::~ShortcutRecorder() {
    cancelRecording();
    resumeHotkeys();
}

void ShortcutRecorder::startRecording() {
    if (recording_) {
        return;
    }
    recording_ = true;
    // The flags of the last attempt are reset, so an earlier refusal or in-use note does not carry
    // over. pausedHotkeys_ keeps pause from being called twice while a previous finishing key
    // still holds it.
    refusedBareKey_ = false;
    attemptInUse_ = false;
    finishingKey_.reset();
    if (!pausedHotkeys_) {
        pausedHotkeys_ = true;
        HotkeyManager::shared().pause();
    }
    field_->setFocus(Qt::MouseFocusReason);
    // Every key comes here while recording, also a combination that another program has claimed
    // for itself: only so can the recorder see it and say that it is taken.
    QWindow* window = field_->window()->windowHandle();
    // The flag records whether the grab succeeded, so endRecording releases only a grab it holds.
    // Without a window handle recording still runs on ordinary focus.
    grabbedKeyboard_ = window != nullptr && window->setKeyboardGrabEnabled(true);
    refresh();
}

void ShortcutRecorder::cancelRecording() {
    if (recording_) {
        endRecording(std::nullopt);
        refresh();
    }
}

// A finishing key of 0 counts as none and resumes at once.
void ShortcutRecorder::endRecording(std::optional<unsigned> finishingKey) {
    recording_ = false;
    if (grabbedKeyboard_) {
        grabbedKeyboard_ = false;
        if (QWindow* window = field_->window()->windowHandle()) {
            window->setKeyboardGrabEnabled(false);
        }
    }
    // The key's press also reaches HotkeyManager through its own connection to the X server,
    // perhaps only after this: it stays paused until the key comes up, so that the Escape that
    // ended recording cannot also cancel a dictation.
    if (finishingKey && *finishingKey != 0) {
        finishingKey_ = finishingKey;
    } else {
        resumeHotkeys();
    }
}

void ShortcutRecorder::resumeHotkeys() {
    finishingKey_.reset();
    if (pausedHotkeys_) {
        pausedHotkeys_ = false;
        HotkeyManager::shared().resume();
    }
}

void ShortcutRecorder::clear() {
    cancelRecording();
    attemptInUse_ = false;
    ShortcutStore::shared().setShortcut(name_, std::nullopt);
    refresh();
    if (onChange_) {
        onChange_(std::nullopt);
    }
}

// For example, Escape alone ends recording and stores nothing. Ctrl+Escape is recorded like any
// other combination. Shift+A has no modifier besides Shift and A is not a function key, so it is
// refused and recording goes on. Ctrl+A is stored. A key with no Mac key code is refused in the
// same way.
bool ShortcutRecorder::takeKey(int qtKey, unsigned nativeKeycode, Qt::KeyboardModifiers modifiers) {
    if (isModifierKey(qtKey)) {
        return true;
    }
    const int carbonModifiers = platform::carbonModifiersForQt(modifiers);
    if (qtKey == Qt::Key_Escape && carbonModifiers == 0) {
        endRecording(nativeKeycode);
        refresh();
        return true;
    }
    const std::optional<int> keyCode = platform::macKeyCodeForX11Keycode(nativeKeycode);
    // Shift alone would take a capital letter from every text field.
    const bool hasModifier = (carbonModifiers & ~platform::carbonShift) != 0;
    if (!keyCode || (!hasModifier && !platform::isFunctionKey(*keyCode))) {
        refusedBareKey_ = true;
        refresh();
        return true;
    }
    const Shortcut shortcut{*keyCode, carbonModifiers};
    // Stored while the grabs are still suspended, so the probe for another program's grab does
    // not meet our own grab of the previous combination.
    const bool stored = ShortcutStore::shared().setShortcut(name_, shortcut);
    // Recording ends even when the store refused the combination, and the previous combination
    // stays. attemptInUse_ is set after recording_ clears, so refresh shows the note at once.
    endRecording(nativeKeycode);
    attemptInUse_ = !stored;
    refresh();
    // The change callback runs only after a successful store.
    if (stored && onChange_) {
        onChange_(shortcut);
    }
    return true;
}

bool ShortcutRecorder::showsInUse() const {
    // The note is hidden while recording. Otherwise it shows either the refused attempt or the
    // store's report that the stored combination is held elsewhere.
    return !recording_ && (attemptInUse_ || ShortcutStore::shared().isHeldElsewhere(name_.name));
}

// While recording, the field shows a prompt, which changes after a refused bare key. When not
// recording and nothing is stored it shows "Set shortcut", otherwise the keycaps. updateGeometry
// is called because the width follows the content.
void ShortcutRecorder::refresh() {
    const std::optional<Shortcut> current = ShortcutStore::shared().shortcut(name_.name);
    QString word;
    if (recording_) {
        word =
            StringTable::localized(refusedBareKey_ ? "Add Ctrl, Alt or Super" : "Press the keys…");
    } else if (!current) {
        word = StringTable::localized("Set shortcut");
    }
    static_cast<RecorderField*>(field_)->show(
        current ? localizedKeycaps(current->keycaps()) : QStringList(), word, recording_);
    // The clear button appears only for a stored combination outside recording.
    clearButton_->setVisible(current.has_value() && !recording_);
    note_->setVisible(showsInUse());
    updateGeometry();
}
