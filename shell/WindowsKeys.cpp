/*
 * Translates a Qt key press into Windows codes by table and packs a scan code into the lParam of a
 * key message. WindowsKeyOf tries the keypad table first, then computes letters, digits and
 * function keys from their offset in Qt's consecutive key values, and searches the named keys
 * last. The tables are constant and no state is kept, so calls do not depend on one another.
 */
#include "shell/WindowsKeys.h"

#include <array>

namespace tradeshell {

namespace {

// Rows are read from the Qt key to the Windows key only. The way back is not unique: Key_Semicolon
// and Key_Colon both give 0xBA, and Pause and NumLock share scan code 0x45.
struct TKeyRow {
    int qtKey;
    uint8_t virtualKey;
    uint8_t scanCode;
};

// Keys whose Qt key is not a letter, a digit or a function key.
constexpr std::array kNamedKeys{
    TKeyRow{Qt::Key_Backspace, 0x08, 0x0E}, TKeyRow{Qt::Key_Tab, 0x09, 0x0F},
    TKeyRow{Qt::Key_Backtab, 0x09, 0x0F},   TKeyRow{Qt::Key_Clear, 0x0C, 0x4C},
    TKeyRow{Qt::Key_Return, 0x0D, 0x1C},    TKeyRow{Qt::Key_Enter, 0x0D, 0x1C},
    TKeyRow{Qt::Key_Shift, 0x10, 0x2A},     TKeyRow{Qt::Key_Control, 0x11, 0x1D},
    TKeyRow{Qt::Key_Alt, 0x12, 0x38},       TKeyRow{Qt::Key_AltGr, 0x12, 0x38},
    TKeyRow{Qt::Key_Pause, 0x13, 0x45},     TKeyRow{Qt::Key_CapsLock, 0x14, 0x3A},
    TKeyRow{Qt::Key_Escape, 0x1B, 0x01},    TKeyRow{Qt::Key_Space, 0x20, 0x39},
    TKeyRow{Qt::Key_PageUp, 0x21, 0x49},    TKeyRow{Qt::Key_PageDown, 0x22, 0x51},
    TKeyRow{Qt::Key_End, 0x23, 0x4F},       TKeyRow{Qt::Key_Home, 0x24, 0x47},
    TKeyRow{Qt::Key_Left, 0x25, 0x4B},      TKeyRow{Qt::Key_Up, 0x26, 0x48},
    TKeyRow{Qt::Key_Right, 0x27, 0x4D},     TKeyRow{Qt::Key_Down, 0x28, 0x50},
    TKeyRow{Qt::Key_Print, 0x2C, 0x37},     TKeyRow{Qt::Key_SysReq, 0x2C, 0x37},
    TKeyRow{Qt::Key_Insert, 0x2D, 0x52},    TKeyRow{Qt::Key_Delete, 0x2E, 0x53},
    TKeyRow{Qt::Key_Help, 0x2F, 0x63},      TKeyRow{Qt::Key_Meta, 0x5B, 0x5B},
    TKeyRow{Qt::Key_Super_L, 0x5B, 0x5B},   TKeyRow{Qt::Key_Super_R, 0x5C, 0x5C},
    TKeyRow{Qt::Key_Menu, 0x5D, 0x5D},      TKeyRow{Qt::Key_NumLock, 0x90, 0x45},
    TKeyRow{Qt::Key_ScrollLock, 0x91, 0x46},
    // Punctuation of the US layout, shifted or not.
    TKeyRow{Qt::Key_Semicolon, 0xBA, 0x27}, TKeyRow{Qt::Key_Colon, 0xBA, 0x27},
    TKeyRow{Qt::Key_Equal, 0xBB, 0x0D},     TKeyRow{Qt::Key_Plus, 0xBB, 0x0D},
    TKeyRow{Qt::Key_Comma, 0xBC, 0x33},     TKeyRow{Qt::Key_Less, 0xBC, 0x33},
    TKeyRow{Qt::Key_Minus, 0xBD, 0x0C},     TKeyRow{Qt::Key_Underscore, 0xBD, 0x0C},
    TKeyRow{Qt::Key_Period, 0xBE, 0x34},    TKeyRow{Qt::Key_Greater, 0xBE, 0x34},
    TKeyRow{Qt::Key_Slash, 0xBF, 0x35},     TKeyRow{Qt::Key_Question, 0xBF, 0x35},
    TKeyRow{Qt::Key_QuoteLeft, 0xC0, 0x29}, TKeyRow{Qt::Key_AsciiTilde, 0xC0, 0x29},
    TKeyRow{Qt::Key_BracketLeft, 0xDB, 0x1A}, TKeyRow{Qt::Key_BraceLeft, 0xDB, 0x1A},
    TKeyRow{Qt::Key_Backslash, 0xDC, 0x2B}, TKeyRow{Qt::Key_Bar, 0xDC, 0x2B},
    TKeyRow{Qt::Key_BracketRight, 0xDD, 0x1B}, TKeyRow{Qt::Key_BraceRight, 0xDD, 0x1B},
    TKeyRow{Qt::Key_Apostrophe, 0xDE, 0x28}, TKeyRow{Qt::Key_QuoteDbl, 0xDE, 0x28},
    // The shifted digits give their digit key.
    TKeyRow{Qt::Key_ParenRight, '0', 0x0B}, TKeyRow{Qt::Key_Exclam, '1', 0x02},
    TKeyRow{Qt::Key_At, '2', 0x03},         TKeyRow{Qt::Key_NumberSign, '3', 0x04},
    TKeyRow{Qt::Key_Dollar, '4', 0x05},     TKeyRow{Qt::Key_Percent, '5', 0x06},
    TKeyRow{Qt::Key_AsciiCircum, '6', 0x07}, TKeyRow{Qt::Key_Ampersand, '7', 0x08},
    TKeyRow{Qt::Key_Asterisk, '8', 0x09},   TKeyRow{Qt::Key_ParenLeft, '9', 0x0A},
};

// Keypad keys (Qt::KeypadModifier set).
constexpr std::array kKeypadKeys{
    TKeyRow{Qt::Key_0, 0x60, 0x52},        TKeyRow{Qt::Key_1, 0x61, 0x4F},      TKeyRow{Qt::Key_2, 0x62, 0x50},
    TKeyRow{Qt::Key_3, 0x63, 0x51},        TKeyRow{Qt::Key_4, 0x64, 0x4B},      TKeyRow{Qt::Key_5, 0x65, 0x4C},
    TKeyRow{Qt::Key_6, 0x66, 0x4D},        TKeyRow{Qt::Key_7, 0x67, 0x47},      TKeyRow{Qt::Key_8, 0x68, 0x48},
    TKeyRow{Qt::Key_9, 0x69, 0x49},        TKeyRow{Qt::Key_Asterisk, 0x6A, 0x37}, TKeyRow{Qt::Key_Plus, 0x6B, 0x4E},
    TKeyRow{Qt::Key_Minus, 0x6D, 0x4A},    TKeyRow{Qt::Key_Period, 0x6E, 0x53}, TKeyRow{Qt::Key_Comma, 0x6E, 0x53},
    TKeyRow{Qt::Key_Slash, 0x6F, 0x35},    TKeyRow{Qt::Key_Enter, 0x0D, 0x1C},
};

// Set-1 scan codes of the letters A-Z and the digits 0-9.
constexpr std::array<uint8_t, 26> kLetterScanCodes{0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                   0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                   0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Indexed by the digit itself, so 0 comes first although its key ends the row: index 0 gives 0x0B,
// index 1 gives 0x02.
constexpr std::array<uint8_t, 10> kDigitScanCodes{0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
// F1-F12; F13-F24 have no set-1 code of their own that modules see (0).
constexpr std::array<uint8_t, 12> kFunctionScanCodes{0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                                     0x41, 0x42, 0x43, 0x44, 0x57, 0x58};

// Searches from the top, so the first row wins should a Qt key ever be listed twice. The size is a
// template parameter to let tables of different lengths share the search.
template <size_t N>
std::optional<TWindowsKey> Find(const std::array<TKeyRow, N>& rows, int qtKey)
{
    for (const TKeyRow& row : rows)
        if (row.qtKey == qtKey) return TWindowsKey{row.virtualKey, row.scanCode};
    return std::nullopt;
}

} // namespace

std::optional<TWindowsKey> WindowsKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Has to come before the digit range, or a keypad 5 would give '5' (0x35) instead of 0x65. A
    // keypad key without a row here falls through to the general rules: Key_Home with the keypad
    // modifier finds 0x24 among the named keys.
    if (modifiers.testFlag(Qt::KeypadModifier))
        if (auto key = Find(kKeypadKeys, qtKey)) return key;
    // Key_C has offset 2, which gives 'C' (0x43) and scan code 0x2E.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return TWindowsKey{uint8_t('A' + (qtKey - Qt::Key_A)), kLetterScanCodes[size_t(qtKey - Qt::Key_A)]};
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return TWindowsKey{uint8_t('0' + (qtKey - Qt::Key_0)), kDigitScanCodes[size_t(qtKey - Qt::Key_0)]};
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        const int index = qtKey - Qt::Key_F1;
        // F5 has index 4 and gives 0x74 with scan code 0x3F. F13 has index 12, past the end of the
        // scan code table, and gives 0x7C with 0; the bound check keeps the read inside the twelve
        // entries.
        return TWindowsKey{uint8_t(0x70 + index), index < 12 ? kFunctionScanCodes[size_t(index)] : uint8_t(0)};
    }
    // Shifted digits and punctuation end up here, since their Qt keys lie outside the ranges
    // above; a key without a row gives nullopt.
    return Find(kNamedKeys, qtKey);
}

// Scan code 0x1E auto-repeating without Alt gives 1 + 0x1E0000 + 0x40000000 = 0x401E0001.
intptr_t KeyMessageLParam(uint8_t scanCode, bool alt, bool repeat)
{
    uint32_t value = 1u | (uint32_t(scanCode) << 16);
    if (alt) value |= 1u << 29;
    if (repeat) value |= 1u << 30;
    // Bit 31 is never set, so the result is positive whether intptr_t has 32 or 64 bits.
    return static_cast<intptr_t>(value);
}

} // namespace tradeshell
