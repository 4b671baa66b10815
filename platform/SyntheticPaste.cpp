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
    "terminator",
    "terminology",
    "tilda",
    "tilix",
    "urxvt",
    "wezterm",
    "xfce4-terminal",
};

// xterm types both Ctrl+V and Ctrl+Shift+V as a literal ^V; uxterm is xterm under a class of its
// own.
constexpr std::string_view xtermClasses[] = {"uxterm", "xterm"};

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
    if (listed(xtermClasses, hint.res_name) || listed(xtermClasses, hint.res_class)) {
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

bool postPaste(PasteKeys keys) {
    Display* display = sharedX11Display();
    if (!display || !hasXTest(display)) {
        return false;
    }
    std::vector<unsigned> chord;
    for (const KeySym keysym : chordOf(keys)) {
        const KeyCode keycode = XKeysymToKeycode(display, keysym);
        if (keycode == 0) {
            return false;
        }
        chord.push_back(keycode);
    }
    const unsigned pasteKey = chord.back();
    const std::vector<unsigned> modifiers(chord.begin(), chord.end() - 1);
    const std::vector<unsigned> held = heldModifierKeys(display);
    std::vector<SyntheticKey> sequence;
    for (const unsigned keycode : held) {
        sequence.push_back({keycode, false});
    }
    for (const unsigned keycode : modifiers) {
        sequence.push_back({keycode, true});
    }
    sequence.push_back({pasteKey, true});
    sequence.push_back({pasteKey, false});
    for (auto keycode = modifiers.rbegin(); keycode != modifiers.rend(); ++keycode) {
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
    return true;
}

} // namespace platform
