/*
 * Sets the X server's keyboard layouts by running setxkbmap, then locks a group through XKB and
 * reads the state back to confirm it; the destructor takes the same path with "us" and group 0.
 * The static queries each open a fresh display connection and read the core keymap the server has
 * at the moment of the call.
 */
#include "support/KeyboardLayout.h"

#include <QProcess>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <memory>
#include <span>

namespace testsupport {

namespace {

using DisplayHandle = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

DisplayHandle openDisplay() {
    return DisplayHandle(XOpenDisplay(nullptr), &XCloseDisplay);
}

// False when setxkbmap exits non-zero, the display cannot be opened, the lock request fails, or
// the group read back differs from the one asked for.
bool setLayouts(const QString& layouts, int group) {
    if (QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layouts}) != 0) {
        return false;
    }
    const DisplayHandle display = openDisplay();
    if (!display || !XkbLockGroup(display.get(), XkbUseCoreKbd, static_cast<unsigned>(group))) {
        return false;
    }
    XkbStateRec state{};
    return XkbGetState(display.get(), XkbUseCoreKbd, &state) == Success && state.group == group;
}

// The core keyboard mapping the server has now.
struct Keymap {
    std::unique_ptr<KeySym, decltype(&XFree)> owned{nullptr, &XFree};
    std::span<const KeySym> symbols;
    // Symbols per keycode: symbols holds one row of this many entries for each keycode, starting
    // at keycode min.
    std::size_t perKeycode = 1;
    int min = 0;
};

Keymap keymapOf(Display* display) {
    Keymap keymap;
    if (!display) {
        return keymap;
    }
    int max = 0;
    XDisplayKeycodes(display, &keymap.min, &max);
    int perKeycode = 0;
    keymap.owned.reset(XGetKeyboardMapping(display, static_cast<KeyCode>(keymap.min),
                                           max - keymap.min + 1, &perKeycode));
    if (keymap.owned) {
        keymap.perKeycode = static_cast<std::size_t>(perKeycode);
        // With keycodes 8 to 255 and 4 symbols each, the span covers 248 * 4 = 992 entries; if the
        // mapping cannot be fetched it stays empty.
        keymap.symbols = {keymap.owned.get(),
                          static_cast<std::size_t>(max - keymap.min + 1) * keymap.perKeycode};
    }
    return keymap;
}

} // namespace

KeyboardLayout::KeyboardLayout(const QString& layouts, int lockedGroup)
    : set_(setLayouts(layouts, lockedGroup)) {}

KeyboardLayout::~KeyboardLayout() {
    setLayouts(QStringLiteral("us"), 0);
}

bool KeyboardLayout::types(unsigned long keysym) {
    const DisplayHandle display = openDisplay();
    const Keymap keymap = keymapOf(display.get());
    return std::ranges::find(keymap.symbols, keysym) != keymap.symbols.end();
}

void KeyboardLayout::useEveryKeycode() {
    const DisplayHandle display = openDisplay();
    const Keymap keymap = keymapOf(display.get());
    // Each step visits one keycode's row; with perKeycode 4 and min 8, the row starting at 12 is
    // keycode 8 + 12 / 4 = 11.
    for (std::size_t at = 0; at < keymap.symbols.size(); at += keymap.perKeycode) {
        if (std::ranges::all_of(keymap.symbols.subspan(at, keymap.perKeycode),
                                [](KeySym keysym) { return keysym == NoSymbol; })) {
            KeySym filler = XK_F35;
            XChangeKeyboardMapping(display.get(),
                                   static_cast<int>(keymap.min + at / keymap.perKeycode), 1,
                                   &filler, 1);
        }
    }
    XSync(display.get(), False);
}

} // namespace testsupport
