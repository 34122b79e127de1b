#pragma once
// The status bar's CAP, NUM and SCRL panes follow the keyboard's lock keys where the platform tells
// their state (X11: the keyboard's indicator lights), and are hidden where it cannot, rather than
// standing there greyed whatever the keys are.

#include <cstdint>
#include <optional>

struct LockKeys {
  bool caps = false;
  bool num = false;
  bool scroll = false;
  bool operator==(const LockKeys&) const = default;
};

// The lock keys as the X server's indicator mask shows them: light 1 is Caps Lock, 2 Num Lock and 3
// Scroll Lock (bit 0, 1 and 2), as X keyboards lay them out.
LockKeys LockKeysFromIndicators(std::uint32_t ledMask);

// The lock keys now; nothing when the platform cannot tell (no X11 display).
std::optional<LockKeys> ReadLockKeys();
