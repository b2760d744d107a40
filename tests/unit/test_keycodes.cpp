// X11 key events (keysym and keycode as the xcb platform reports them) to the
// desktop virtual key codes and modifier flags the editor reads.
#include "platform/KeyCodes.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace zc {
namespace {

struct KeyCase {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    quint32 keycode; // X keycode (evdev numbering)
    quint32 keysym;  // X keysym
    int code;
    quint32 flags;
};

constexpr quint32 None = 0;

const KeyCase keyCases[] = {
    // The keys of the state machine.
    {"Escape", Qt::Key_Escape, Qt::NoModifier, 9, 0xff1b, 53, None},
    {"Return", Qt::Key_Return, Qt::NoModifier, 36, 0xff0d, 36, None},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 104, 0xff8d, 76, None},
    {"W", Qt::Key_W, Qt::NoModifier, 25, 0x77, 13, None},
    {"Z", Qt::Key_Z, Qt::NoModifier, 52, 0x7a, 6, None},
    {"Control+Z is Command+Z", Qt::Key_Z, Qt::ControlModifier, 52, 0x7a, 6, CommandKeyMask},
    {"Shift+Z gives the capital keysym", Qt::Key_Z, Qt::ShiftModifier, 52, 0x5a, 6, ShiftKeyMask},
    {"BackSpace is Delete", Qt::Key_Backspace, Qt::NoModifier, 22, 0xff08, 51, None},
    {"Delete is forward delete", Qt::Key_Delete, Qt::NoModifier, 119, 0xffff, 117, None},
    {"Tab", Qt::Key_Tab, Qt::NoModifier, 23, 0xff09, 48, None},
    {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, 23, 0xfe20, 48, ShiftKeyMask},
    {"Space", Qt::Key_Space, Qt::NoModifier, 65, 0x20, 49, None},
    // Modifier keys. X reports the modifiers held before the event; the
    // event's own modifier counts from its press on.
    {"left Shift", Qt::Key_Shift, Qt::NoModifier, 50, 0xffe1, 56, ShiftKeyMask},
    {"right Shift", Qt::Key_Shift, Qt::NoModifier, 62, 0xffe2, 60, ShiftKeyMask},
    {"left Control is Command", Qt::Key_Control, Qt::NoModifier, 37, 0xffe3, 55, CommandKeyMask},
    {"right Control is right Command", Qt::Key_Control, Qt::NoModifier, 105, 0xffe4, 54, CommandKeyMask},
    {"left Alt is Option", Qt::Key_Alt, Qt::NoModifier, 64, 0xffe9, 58, OptionKeyMask},
    {"Shift with Control held", Qt::Key_Shift, Qt::ControlModifier, 50, 0xffe1, 56, ShiftKeyMask | CommandKeyMask},
    {"Caps Lock", Qt::Key_CapsLock, Qt::NoModifier, 66, 0xffe5, 57, None},
    {"Control+Shift+Alt", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, 38, 0x41, 0,
     CommandKeyMask | ShiftKeyMask | OptionKeyMask},
    // Letters, digits and arrows.
    {"A", Qt::Key_A, Qt::NoModifier, 38, 0x61, 0, None},
    {"S", Qt::Key_S, Qt::NoModifier, 39, 0x73, 1, None},
    {"Q", Qt::Key_Q, Qt::NoModifier, 24, 0x71, 12, None},
    {"M", Qt::Key_M, Qt::NoModifier, 58, 0x6d, 46, None},
    {"1", Qt::Key_1, Qt::NoModifier, 10, 0x31, 18, None},
    {"5", Qt::Key_5, Qt::NoModifier, 14, 0x35, 23, None},
    {"6", Qt::Key_6, Qt::NoModifier, 15, 0x36, 22, None},
    {"0", Qt::Key_0, Qt::NoModifier, 19, 0x30, 29, None},
    {"Shift+1 (exclam) by its key", Qt::Key_Exclam, Qt::ShiftModifier, 10, 0x21, 18, ShiftKeyMask},
    {"left arrow", Qt::Key_Left, Qt::NoModifier, 113, 0xff51, 123, None},
    {"right arrow", Qt::Key_Right, Qt::NoModifier, 114, 0xff53, 124, None},
    {"down arrow", Qt::Key_Down, Qt::NoModifier, 116, 0xff54, 125, None},
    {"up arrow", Qt::Key_Up, Qt::NoModifier, 111, 0xff52, 126, None},
    // Layouts: a letter follows the keysym, not the key's position (Z on a
    // German keyboard sits where Y is on the US one) ...
    {"Z of a German layout", Qt::Key_Z, Qt::ControlModifier, 29, 0x7a, 6, CommandKeyMask},
    // ... and a letter of another script falls back to the key's position.
    {"Cyrillic ya on the Z key", 0x44f, Qt::ControlModifier, 52, 0x6d1, 6, CommandKeyMask},
    // Keys without a counterpart.
    {"Super", Qt::Key_Super_L, Qt::NoModifier, 133, 0xffeb, VirtualKey::None, None},
    {"unknown keysym and keycode", Qt::Key_unknown, Qt::NoModifier, 0, 0, VirtualKey::None, None},
};

class KeyCodes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCodes, translatesTheX11KeyEvent)
{
    const KeyCase& c = GetParam();
    QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, c.keycode, c.keysym, 0);
    EXPECT_EQ(virtualKeyCode(event), c.code) << c.name;
    EXPECT_EQ(modifierFlags(event), c.flags) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, KeyCodes, ::testing::ValuesIn(keyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(KeyCodeFlags, keypadAndMetaAreNotFlags)
{
    EXPECT_EQ(modifierFlags(Qt::KeypadModifier | Qt::MetaModifier), 0u);
}

} // namespace
} // namespace zc
