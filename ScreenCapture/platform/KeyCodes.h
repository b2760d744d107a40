#pragma once
// The editor reads keys as the desktop's virtual key codes and modifier
// flags. On X11 a key event carries the keysym (nativeVirtualKey) and the
// keycode (nativeScanCode); these translate them. Control stands for Command,
// since Control is what Linux shortcuts use where that desktop uses Command.
#include <QtGlobal>
#include <qnamespace.h>

class QKeyEvent;

namespace zc {

namespace VirtualKey {
enum : int {
    None = -1, // no counterpart
    A = 0, S = 1, D = 2, F = 3, H = 4, G = 5, Z = 6, X = 7, C = 8, V = 9,
    B = 11, Q = 12, W = 13, E = 14, R = 15, Y = 16, T = 17,
    Digit1 = 18, Digit2 = 19, Digit3 = 20, Digit4 = 21, Digit6 = 22, Digit5 = 23,
    Equal = 24, Digit9 = 25, Digit7 = 26, Minus = 27, Digit8 = 28, Digit0 = 29,
    RightBracket = 30, O = 31, U = 32, LeftBracket = 33, I = 34, P = 35,
    Return = 36, L = 37, J = 38, Quote = 39, K = 40, Semicolon = 41, Backslash = 42,
    Comma = 43, Slash = 44, N = 45, M = 46, Period = 47,
    Tab = 48, Space = 49, Grave = 50, Delete = 51, Escape = 53,
    RightCommand = 54, Command = 55, Shift = 56, CapsLock = 57, Option = 58,
    Control = 59, RightShift = 60, RightOption = 61,
    KeypadDecimal = 65, KeypadMultiply = 67, KeypadPlus = 69, KeypadClear = 71,
    KeypadDivide = 75, KeypadEnter = 76, KeypadMinus = 78, KeypadEquals = 81,
    Keypad0 = 82, Keypad1 = 83, Keypad2 = 84, Keypad3 = 85, Keypad4 = 86,
    Keypad5 = 87, Keypad6 = 88, Keypad7 = 89, Keypad8 = 91, Keypad9 = 92,
    F5 = 96, F6 = 97, F7 = 98, F3 = 99, F8 = 100, F9 = 101, F11 = 103,
    F10 = 109, F12 = 111, Help = 114, Home = 115, PageUp = 116, ForwardDelete = 117,
    F4 = 118, End = 119, F2 = 120, PageDown = 121, F1 = 122,
    LeftArrow = 123, RightArrow = 124, DownArrow = 125, UpArrow = 126,
};
}

// Modifier flag bits as the editor tests them.
constexpr quint32 ShiftKeyMask = 1u << 17;
constexpr quint32 OptionKeyMask = 1u << 19;
constexpr quint32 CommandKeyMask = 1u << 20;

// The virtual key code of a key event: by its keysym, so that letters follow
// the keyboard's layout (Control+Z is Z wherever Z is), or, for a keysym with
// no counterpart (a shifted digit, a letter of another script), by the
// position of the key (its keycode). VirtualKey::None when neither is known.
int virtualKeyCode(const QKeyEvent& event);
int virtualKeyCode(quint32 keysym, quint32 keycode);

// Shift, Option (Alt) and Command (Control) of the event, as flag bits.
quint32 modifierFlags(Qt::KeyboardModifiers modifiers);
quint32 modifierFlags(const QKeyEvent& event);

} // namespace zc
