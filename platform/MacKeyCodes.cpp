#include "platform/MacKeyCodes.h"

#include "platform/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace platform {

namespace {

struct KeyRow {
    int macKeyCode;
    unsigned long keysym;
    const char16_t* label;
};

// The Mac virtual key codes of the keys a shortcut can use, with their X keysym and keycap label.
constexpr KeyRow keyTable[] = {
    {0, XK_a, u"A"},
    {1, XK_s, u"S"},
    {2, XK_d, u"D"},
    {3, XK_f, u"F"},
    {4, XK_h, u"H"},
    {5, XK_g, u"G"},
    {6, XK_z, u"Z"},
    {7, XK_x, u"X"},
    {8, XK_c, u"C"},
    {9, XK_v, u"V"},
    {11, XK_b, u"B"},
    {12, XK_q, u"Q"},
    {13, XK_w, u"W"},
    {14, XK_e, u"E"},
    {15, XK_r, u"R"},
    {16, XK_y, u"Y"},
    {17, XK_t, u"T"},
    {18, XK_1, u"1"},
    {19, XK_2, u"2"},
    {20, XK_3, u"3"},
    {21, XK_4, u"4"},
    {22, XK_6, u"6"},
    {23, XK_5, u"5"},
    {24, XK_equal, u"="},
    {25, XK_9, u"9"},
    {26, XK_7, u"7"},
    {27, XK_minus, u"-"},
    {28, XK_8, u"8"},
    {29, XK_0, u"0"},
    {30, XK_bracketright, u"]"},
    {31, XK_o, u"O"},
    {32, XK_u, u"U"},
    {33, XK_bracketleft, u"["},
    {34, XK_i, u"I"},
    {35, XK_p, u"P"},
    {36, XK_Return, u"↩"},
    {37, XK_l, u"L"},
    {38, XK_j, u"J"},
    {39, XK_apostrophe, u"'"},
    {40, XK_k, u"K"},
    {41, XK_semicolon, u";"},
    {42, XK_backslash, u"\\"},
    {43, XK_comma, u","},
    {44, XK_slash, u"/"},
    {45, XK_n, u"N"},
    {46, XK_m, u"M"},
    {47, XK_period, u"."},
    {48, XK_Tab, u"⇥"},
    {49, XK_space, u"Space"},
    {50, XK_grave, u"`"},
    {51, XK_BackSpace, u"⌫"},
    {53, XK_Escape, u"⎋"},
    {64, XK_F17, u"F17"},
    {65, XK_KP_Decimal, u"."},
    {67, XK_KP_Multiply, u"*"},
    {69, XK_KP_Add, u"+"},
    {71, XK_Clear, u"⌧"},
    {75, XK_KP_Divide, u"/"},
    {76, XK_KP_Enter, u"⌅"},
    {78, XK_KP_Subtract, u"-"},
    {79, XK_F18, u"F18"},
    {80, XK_F19, u"F19"},
    {81, XK_KP_Equal, u"="},
    {82, XK_KP_0, u"0"},
    {83, XK_KP_1, u"1"},
    {84, XK_KP_2, u"2"},
    {85, XK_KP_3, u"3"},
    {86, XK_KP_4, u"4"},
    {87, XK_KP_5, u"5"},
    {88, XK_KP_6, u"6"},
    {89, XK_KP_7, u"7"},
    {90, XK_F20, u"F20"},
    {91, XK_KP_8, u"8"},
    {92, XK_KP_9, u"9"},
    {96, XK_F5, u"F5"},
    {97, XK_F6, u"F6"},
    {98, XK_F7, u"F7"},
    {99, XK_F3, u"F3"},
    {100, XK_F8, u"F8"},
    {101, XK_F9, u"F9"},
    {103, XK_F11, u"F11"},
    {105, XK_F13, u"F13"},
    {106, XK_F16, u"F16"},
    {107, XK_F14, u"F14"},
    {109, XK_F10, u"F10"},
    {111, XK_F12, u"F12"},
    {113, XK_F15, u"F15"},
    {114, XK_Help, u"?⃝"},
    {115, XK_Home, u"↖"},
    {116, XK_Page_Up, u"⇞"},
    {117, XK_Delete, u"⌦"},
    {118, XK_F4, u"F4"},
    {119, XK_End, u"↘"},
    {120, XK_F2, u"F2"},
    {121, XK_Page_Down, u"⇟"},
    {122, XK_F1, u"F1"},
    {123, XK_Left, u"←"},
    {124, XK_Right, u"→"},
    {125, XK_Down, u"↓"},
    {126, XK_Up, u"↑"},
    {10, XK_section, u"§"},
};

const KeyRow* rowForMacKeyCode(int macKeyCode) {
    for (const KeyRow& row : keyTable) {
        if (row.macKeyCode == macKeyCode) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

std::optional<unsigned long> keysymForMacKeyCode(int macKeyCode) {
    const KeyRow* row = rowForMacKeyCode(macKeyCode);
    return row ? std::optional(row->keysym) : std::nullopt;
}

std::optional<int> macKeyCodeForKeysym(unsigned long keysym) {
    // Shifted letters and keypad keys without Num Lock name the same physical key.
    const unsigned long lower = (keysym >= XK_A && keysym <= XK_Z) ? keysym - XK_A + XK_a : keysym;
    for (const KeyRow& row : keyTable) {
        if (row.keysym == lower) {
            return row.macKeyCode;
        }
    }
    return std::nullopt;
}

std::optional<int> macKeyCodeForX11Keycode(unsigned keycode) {
    Display* display = sharedX11Display();
    if (!display || keycode > 255) {
        return std::nullopt;
    }
    return macKeyCodeForKeysym(XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 0));
}

bool isFunctionKey(int macKeyCode) {
    const std::optional<unsigned long> keysym = keysymForMacKeyCode(macKeyCode);
    return keysym && *keysym >= XK_F1 && *keysym <= XK_F20;
}

int carbonModifiersForQt(Qt::KeyboardModifiers modifiers) {
    int carbon = 0;
    if (modifiers & Qt::ControlModifier) {
        carbon |= carbonCommand;
    }
    if (modifiers & Qt::ShiftModifier) {
        carbon |= carbonShift;
    }
    if (modifiers & Qt::AltModifier) {
        carbon |= carbonOption;
    }
    if (modifiers & Qt::MetaModifier) {
        carbon |= carbonControl;
    }
    return carbon;
}

QString macKeyCodeLabel(int macKeyCode) {
    const KeyRow* row = rowForMacKeyCode(macKeyCode);
    return row ? QString::fromUtf16(row->label) : QString();
}

unsigned x11ModifiersForCarbon(int carbonModifiers) {
    unsigned modifiers = 0;
    if (carbonModifiers & carbonCommand) {
        modifiers |= ControlMask;
    }
    if (carbonModifiers & carbonShift) {
        modifiers |= ShiftMask;
    }
    if (carbonModifiers & carbonOption) {
        modifiers |= Mod1Mask;
    }
    if (carbonModifiers & carbonControl) {
        modifiers |= Mod4Mask;
    }
    return modifiers;
}

} // namespace platform
