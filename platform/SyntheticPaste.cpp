#include "platform/SyntheticPaste.h"

#include "platform/KeyMonitor.h"
#include "platform/X11Display.h"

#include <QByteArray>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

namespace {

bool hasXTest(Display* display) {
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    return XTestQueryExtension(display, &event, &error, &major, &minor) == True;
}

// The modifier keys that are down now: they would turn Ctrl+V into another combination.
std::vector<unsigned> heldModifierKeys(Display* display) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    XModifierKeymap* map = XGetModifierMapping(display);
    std::vector<unsigned> held;
    if (!map) {
        return held;
    }
    for (int modifier = 0; modifier < 8; ++modifier) {
        if (modifier == LockMapIndex) {
            continue;
        }
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode keycode = map->modifiermap[modifier * map->max_keypermod + i];
            const bool down = keycode != 0 && (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
            const KeySym keysym = XkbKeycodeToKeysym(display, keycode, 0, 0);
            if (down && keysym != XK_Num_Lock) {
                held.push_back(keycode);
            }
        }
    }
    XFreeModifiermap(map);
    return held;
}

// Terminal emulators take Ctrl+V as a literal key (the text would be lost for a ^V) and paste
// on Ctrl+Shift+V. They are known by the instance or class name of their windows' WM_CLASS.
constexpr std::string_view terminalClasses[] = {
    "alacritty",
    "blackbox",
    "com.gexperts.tilix",
    "com.mitchellh.ghostty",
    "com.raggesilver.blackbox",
    "contour",
    "cool-retro-term",
    "deepin-terminal",
    "foot",
    "footclient",
    "ghostty",
    "gnome-terminal",
    "gnome-terminal-server",
    "guake",
    "io.elementary.terminal",
    "kgx",
    "kitty",
    "konsole",
    "lxterminal",
    "mate-terminal",
    "org.gnome.console",
    "org.gnome.ptyxis",
    "org.kde.konsole",
    "org.wezfurlong.wezterm",
    "ptyxis",
    "qterminal",
    "sakura",
    "st-256color",
    "terminator",
    "terminology",
    "tilda",
    "tilix",
    "wezterm",
    "xfce4-terminal",
    "yakuake",
    "zutty",
};

// Terminals that type both Ctrl+V and Ctrl+Shift+V as a literal ^V and paste a selection on
// Shift+Insert: the primary one, or the clipboard in termit. uxterm is xterm under a class of its
// own; mlterm calls its instance xterm, and Eterm its instance after the program it runs.
constexpr std::string_view shiftInsertClasses[] = {
    "eterm", "mlterm", "pterm", "termit", "urxvt", "uxterm", "xterm",
};

bool listed(std::span<const std::string_view> names, const char* name) {
    if (!name) {
        return false;
    }
    const QByteArray lower = QByteArray(name).toLower();
    return std::ranges::find(names, std::string_view(lower.constData(),
                                                     static_cast<std::size_t>(lower.size()))) !=
           names.end();
}

PasteKeys pasteKeysOf(const XClassHint& hint) {
    if (listed(shiftInsertClasses, hint.res_name) || listed(shiftInsertClasses, hint.res_class)) {
        return PasteKeys::shiftInsert;
    }
    if (listed(terminalClasses, hint.res_name) || listed(terminalClasses, hint.res_class)) {
        return PasteKeys::controlShiftV;
    }
    return PasteKeys::controlV;
}

// The keysyms of the chord: modifiers first, the key last.
std::vector<KeySym> chordOf(PasteKeys keys) {
    switch (keys) {
    case PasteKeys::controlV:
        return {XK_Control_L, XK_v};
    case PasteKeys::controlShiftV:
        return {XK_Control_L, XK_Shift_L, XK_v};
    case PasteKeys::shiftInsert:
        return {XK_Shift_L, XK_Insert};
    }
    return {};
}

// The core keyboard mapping as the X server has it now. Xlib's own copy would miss a layout
// switched since its first lookup: only events that this connection never reads refresh it.
class Keymap {
public:
    explicit Keymap(Display* display) {
        XDisplayKeycodes(display, &min_, &max_);
        symbols_.reset(XGetKeyboardMapping(display, static_cast<KeyCode>(min_), max_ - min_ + 1,
                                           &perKeycode_));
        if (!symbols_) {
            max_ = min_ - 1;
        }
    }

    // A keycode that types the keysym in some group and level, the lowest column first as Xlib
    // looks it up; 0 when none does.
    KeyCode find(KeySym keysym) const {
        for (int column = 0; column < perKeycode_; ++column) {
            for (int keycode = min_; keycode <= max_; ++keycode) {
                if (symbolsOf(keycode)[static_cast<std::size_t>(column)] == keysym) {
                    return static_cast<KeyCode>(keycode);
                }
            }
        }
        return 0;
    }

    // A keycode without symbols that no modifier uses; 0 when none is left.
    KeyCode spare(const XModifierKeymap& modifiers) const {
        const std::span<const KeyCode> modifierKeys(
            modifiers.modifiermap, static_cast<std::size_t>(8 * modifiers.max_keypermod));
        for (int keycode = min_; keycode <= max_; ++keycode) {
            if (std::ranges::all_of(symbolsOf(keycode),
                                    [](KeySym keysym) { return keysym == NoSymbol; }) &&
                std::ranges::find(modifierKeys, keycode) == modifierKeys.end()) {
                return static_cast<KeyCode>(keycode);
            }
        }
        return 0;
    }

private:
    std::span<const KeySym> symbolsOf(int keycode) const {
        return {symbols_.get() + static_cast<std::ptrdiff_t>(keycode - min_) * perKeycode_,
                static_cast<std::size_t>(perKeycode_)};
    }

    int min_ = 0;
    int max_ = -1;
    int perKeycode_ = 0;
    std::unique_ptr<KeySym, decltype(&XFree)> symbols_{nullptr, &XFree};
};

// A key that sets the modifier of a chord's modifier keysym: that key, else any other key the
// modifier map gives the modifier. A keysym bound to a spare keycode would set no modifier.
KeyCode modifierKey(const Keymap& keymap, const XModifierKeymap& modifiers, KeySym keysym) {
    if (const KeyCode keycode = keymap.find(keysym)) {
        return keycode;
    }
    const int row = keysym == XK_Control_L ? ControlMapIndex : ShiftMapIndex;
    const std::span<const KeyCode> keys(modifiers.modifiermap + row * modifiers.max_keypermod,
                                        static_cast<std::size_t>(modifiers.max_keypermod));
    const auto found = std::ranges::find_if(keys, [](KeyCode keycode) { return keycode != 0; });
    return found == keys.end() ? 0 : *found;
}

// Binds the keysym, in lower and upper case, to the keycode, or takes every symbol off it.
void bind(Display* display, KeyCode keycode, KeySym keysym) {
    KeySym symbols[2] = {NoSymbol, NoSymbol};
    if (keysym != NoSymbol) {
        XConvertCase(keysym, &symbols[0], &symbols[1]);
    }
    XChangeKeyboardMapping(display, keycode, 2, symbols, 1);
    XSync(display, False);
}

} // namespace

// The focus may rest on a window inside the application's top-level one, so the search climbs to
// the root for the first window with a WM_CLASS.
PasteKeys focusedPasteKeys() {
    Display* display = sharedX11Display();
    if (!display) {
        return PasteKeys::controlV;
    }
    Window window = None;
    int revert = 0;
    XGetInputFocus(display, &window, &revert);
    const Window root = DefaultRootWindow(display);
    while (window != None && window != PointerRoot && window != root) {
        XClassHint hint{nullptr, nullptr};
        if (XGetClassHint(display, window, &hint) != 0) {
            const PasteKeys keys = pasteKeysOf(hint);
            XFree(hint.res_name);
            XFree(hint.res_class);
            return keys;
        }
        Window treeRoot = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &treeRoot, &parent, &children, &count) == 0) {
            return PasteKeys::controlV;
        }
        if (children) {
            XFree(children);
        }
        window = parent;
    }
    return PasteKeys::controlV;
}

long focusedProcess() {
    Display* display = sharedX11Display();
    if (!display) {
        return 0;
    }
    Window window = None;
    int revert = 0;
    XGetInputFocus(display, &window, &revert);
    return window == PointerRoot ? 0 : x11ProcessOf(window);
}

std::unique_ptr<PasteChord> PasteChord::make(PasteKeys keys) {
    Display* display = sharedX11Display();
    if (!display || !hasXTest(display)) {
        return nullptr;
    }
    const Keymap keymap(display);
    const std::unique_ptr<XModifierKeymap, decltype(&XFreeModifiermap)> modifiers(
        XGetModifierMapping(display), &XFreeModifiermap);
    if (!modifiers) {
        return nullptr;
    }
    std::vector<KeySym> keysyms = chordOf(keys);
    const KeySym pasteKeysym = keysyms.back();
    keysyms.pop_back();
    std::vector<unsigned> modifierKeys;
    for (const KeySym keysym : keysyms) {
        const KeyCode keycode = modifierKey(keymap, *modifiers, keysym);
        if (keycode == 0) {
            return nullptr;
        }
        modifierKeys.push_back(keycode);
    }
    if (const KeyCode keycode = keymap.find(pasteKeysym)) {
        return std::unique_ptr<PasteChord>(new PasteChord(std::move(modifierKeys), keycode, 0));
    }
    const KeyCode spare = keymap.spare(*modifiers);
    if (spare == 0) {
        return nullptr;
    }
    bind(display, spare, pasteKeysym);
    return std::unique_ptr<PasteChord>(new PasteChord(std::move(modifierKeys), spare, spare));
}

PasteChord::PasteChord(std::vector<unsigned> modifiers, unsigned key, unsigned bound)
    : modifiers_(std::move(modifiers))
    , key_(key)
    , bound_(bound) {}

PasteChord::~PasteChord() {
    if (bound_ != 0) {
        bind(sharedX11Display(), static_cast<KeyCode>(bound_), NoSymbol);
    }
}

void PasteChord::post() const {
    Display* display = sharedX11Display();
    const std::vector<unsigned> held = heldModifierKeys(display);
    std::vector<SyntheticKey> sequence;
    for (const unsigned keycode : held) {
        sequence.push_back({keycode, false});
    }
    for (const unsigned keycode : modifiers_) {
        sequence.push_back({keycode, true});
    }
    sequence.push_back({key_, true});
    sequence.push_back({key_, false});
    for (auto keycode = modifiers_.rbegin(); keycode != modifiers_.rend(); ++keycode) {
        sequence.push_back({*keycode, false});
    }
    // What the user still holds goes down again, as it is physically.
    for (const unsigned keycode : held) {
        sequence.push_back({keycode, true});
    }
    KeyMonitor::expectSyntheticKeys(sequence);
    for (const SyntheticKey& key : sequence) {
        XTestFakeKeyEvent(display, key.keycode, key.press ? True : False, CurrentTime);
    }
    XSync(display, False);
}

} // namespace platform
