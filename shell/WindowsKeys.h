// The Windows key codes that modules compare the key notice (kNoticeKeyDown) against: the virtual
// key of each key as a Windows key message carries it, and its set-1 scan code, looked up from the
// Qt key of a key press. Shifted symbols of the US layout give the key they are typed on ("!" is
// '1'), so a code names the key, not the character. The table is documented in docs/MODULES.md.
#pragma once

#include <Qt>

#include <cstdint>
#include <optional>

namespace tradeshell {

struct TWindowsKey {
    uint8_t virtualKey; // VK_*
    uint8_t scanCode;   // set 1, without the extended-key prefix
};

// The key of a press, keypad keys told apart by Qt::KeypadModifier; nullopt for keys Windows has no
// code for (dead keys, media keys, input-method keys).
std::optional<TWindowsKey> WindowsKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

// The lParam of a WM_KEYDOWN / WM_SYSKEYDOWN: repeat count 1 (bits 0-15), the scan code in bits
// 16-23, bit 29 while Alt is held, bit 30 for an auto-repeat (the key was down already).
intptr_t KeyMessageLParam(uint8_t scanCode, bool alt, bool repeat);

} // namespace tradeshell
