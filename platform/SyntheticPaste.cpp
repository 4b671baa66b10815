#include "platform/SyntheticPaste.h"

#include "platform/KeyMonitor.h"
#include "platform/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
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

} // namespace

bool postPaste() {
    Display* display = sharedX11Display();
    if (!display || !hasXTest(display)) {
        return false;
    }
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode v = XKeysymToKeycode(display, XK_v);
    if (control == 0 || v == 0) {
        return false;
    }
    const std::vector<unsigned> held = heldModifierKeys(display);
    std::vector<SyntheticKey> sequence;
    for (const unsigned keycode : held) {
        sequence.push_back({keycode, false});
    }
    sequence.push_back({control, true});
    sequence.push_back({v, true});
    sequence.push_back({v, false});
    sequence.push_back({control, false});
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
