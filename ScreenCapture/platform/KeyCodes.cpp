#include "platform/KeyCodes.h"

#include <QKeyEvent>

namespace zc {

namespace {

namespace K = VirtualKey;

struct Entry {
    quint32 from;
    int code;
};

// X keysyms (values of the X protocol's keysym encoding) of keys whose
// meaning does not depend on the layout, and of the US layout's symbols.
constexpr Entry keysymTable[] = {
    {0xff08, K::Delete},        // BackSpace: the key left of the desktop's Delete
    {0xff09, K::Tab},           {0xfe20, K::Tab}, // Tab, Shift+Tab
    {0xff0d, K::Return},        {0xff1b, K::Escape},
    {0xffff, K::ForwardDelete}, // Delete
    {0xff63, K::Help},          // Insert sits where Help does
    {0xff50, K::Home},          {0xff57, K::End},
    {0xff55, K::PageUp},        {0xff56, K::PageDown},
    {0xff51, K::LeftArrow},     {0xff52, K::UpArrow},
    {0xff53, K::RightArrow},    {0xff54, K::DownArrow},
    {0xffe1, K::Shift},         {0xffe2, K::RightShift},
    {0xffe3, K::Command},       {0xffe4, K::RightCommand}, // Control_L, Control_R
    {0xffe9, K::Option},        {0xffea, K::RightOption},  // Alt_L, Alt_R
    {0xfe03, K::RightOption},   // AltGr
    {0xffe5, K::CapsLock},
    {0xffbe, K::F1}, {0xffbf, K::F2}, {0xffc0, K::F3}, {0xffc1, K::F4},
    {0xffc2, K::F5}, {0xffc3, K::F6}, {0xffc4, K::F7}, {0xffc5, K::F8},
    {0xffc6, K::F9}, {0xffc7, K::F10}, {0xffc8, K::F11}, {0xffc9, K::F12},
    // Keypad, with Num Lock on and off.
    {0xff8d, K::KeypadEnter},
    {0xff7f, K::KeypadClear},   // Num_Lock sits where Clear does
    {0xffaa, K::KeypadMultiply}, {0xffab, K::KeypadPlus}, {0xffad, K::KeypadMinus},
    {0xffae, K::KeypadDecimal}, {0xff9f, K::KeypadDecimal}, {0xffac, K::KeypadDecimal},
    {0xffaf, K::KeypadDivide},  {0xffbd, K::KeypadEquals},
    {0xffb0, K::Keypad0}, {0xffb1, K::Keypad1}, {0xffb2, K::Keypad2}, {0xffb3, K::Keypad3},
    {0xffb4, K::Keypad4}, {0xffb5, K::Keypad5}, {0xffb6, K::Keypad6}, {0xffb7, K::Keypad7},
    {0xffb8, K::Keypad8}, {0xffb9, K::Keypad9},
    {0xff9e, K::Keypad0}, {0xff9c, K::Keypad1}, {0xff99, K::Keypad2}, {0xff9b, K::Keypad3},
    {0xff96, K::Keypad4}, {0xff9d, K::Keypad5}, {0xff98, K::Keypad6}, {0xff95, K::Keypad7},
    {0xff97, K::Keypad8}, {0xff9a, K::Keypad9},
    // Printable keys of the US layout.
    {0x20, K::Space},
    {0x30, K::Digit0}, {0x31, K::Digit1}, {0x32, K::Digit2}, {0x33, K::Digit3}, {0x34, K::Digit4},
    {0x35, K::Digit5}, {0x36, K::Digit6}, {0x37, K::Digit7}, {0x38, K::Digit8}, {0x39, K::Digit9},
    {0x27, K::Quote}, {0x2c, K::Comma}, {0x2d, K::Minus}, {0x2e, K::Period}, {0x2f, K::Slash},
    {0x3b, K::Semicolon}, {0x3d, K::Equal}, {0x5b, K::LeftBracket}, {0x5c, K::Backslash},
    {0x5d, K::RightBracket}, {0x60, K::Grave},
};

// Letters a to z (keysyms 0x61..0x7a; capitals 0x41..0x5a) in order.
constexpr int letterCodes[26] = {
    K::A, K::B, K::C, K::D, K::E, K::F, K::G, K::H, K::I, K::J, K::K, K::L, K::M,
    K::N, K::O, K::P, K::Q, K::R, K::S, K::T, K::U, K::V, K::W, K::X, K::Y, K::Z,
};

// X keycodes of the printable keys by their position (the evdev numbering:
// the kernel's key number plus 8), for keysyms the tables above don't know.
constexpr Entry keycodeTable[] = {
    {10, K::Digit1}, {11, K::Digit2}, {12, K::Digit3}, {13, K::Digit4}, {14, K::Digit5},
    {15, K::Digit6}, {16, K::Digit7}, {17, K::Digit8}, {18, K::Digit9}, {19, K::Digit0},
    {20, K::Minus}, {21, K::Equal},
    {24, K::Q}, {25, K::W}, {26, K::E}, {27, K::R}, {28, K::T}, {29, K::Y}, {30, K::U},
    {31, K::I}, {32, K::O}, {33, K::P}, {34, K::LeftBracket}, {35, K::RightBracket},
    {38, K::A}, {39, K::S}, {40, K::D}, {41, K::F}, {42, K::G}, {43, K::H}, {44, K::J},
    {45, K::K}, {46, K::L}, {47, K::Semicolon}, {48, K::Quote}, {49, K::Grave},
    {51, K::Backslash},
    {52, K::Z}, {53, K::X}, {54, K::C}, {55, K::V}, {56, K::B}, {57, K::N}, {58, K::M},
    {59, K::Comma}, {60, K::Period}, {61, K::Slash},
    {65, K::Space},
};

int lookup(const Entry* begin, const Entry* end, quint32 value)
{
    for (const Entry* e = begin; e != end; ++e)
        if (e->from == value)
            return e->code;
    return K::None;
}

} // namespace

int virtualKeyCode(quint32 keysym, quint32 keycode)
{
    if (keysym >= 0x61 && keysym <= 0x7a)
        return letterCodes[keysym - 0x61];
    if (keysym >= 0x41 && keysym <= 0x5a)
        return letterCodes[keysym - 0x41];
    const int bySym = lookup(std::begin(keysymTable), std::end(keysymTable), keysym);
    if (bySym != K::None)
        return bySym;
    return lookup(std::begin(keycodeTable), std::end(keycodeTable), keycode);
}

int virtualKeyCode(const QKeyEvent& event)
{
    return virtualKeyCode(event.nativeVirtualKey(), event.nativeScanCode());
}

quint32 modifierFlags(Qt::KeyboardModifiers modifiers)
{
    quint32 flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= ShiftKeyMask;
    if (modifiers & Qt::AltModifier)
        flags |= OptionKeyMask;
    if (modifiers & Qt::ControlModifier)
        flags |= CommandKeyMask;
    return flags;
}

quint32 modifierFlags(const QKeyEvent& event)
{
    return modifierFlags(event.modifiers());
}

} // namespace zc
