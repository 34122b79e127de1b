/*
 * Reads the indicator lights over the X connection Qt already holds, and returns nothing when a
 * step on the way fails or the build has no xcb support.
 */
#include "app/lock_key_indicators.h"

#include <QGuiApplication>

#ifdef ODREVO_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

LockKeys LockKeysFromIndicators(std::uint32_t ledMask) {
  // A mask of 5 has bits 0 and 2 set: caps and scroll on, num off.
  return {(ledMask & 1u) != 0, (ledMask & 2u) != 0, (ledMask & 4u) != 0};
}

std::optional<LockKeys> ReadLockKeys() {
#ifdef ODREVO_HAVE_XCB
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  xcb_get_keyboard_control_reply_t* control =
      xcb_get_keyboard_control_reply(connection, xcb_get_keyboard_control(connection), nullptr);
  if (!control) return std::nullopt;
  const LockKeys keys = LockKeysFromIndicators(control->led_mask);
  // The caller owns an xcb reply, so it is freed once the mask is read.
  std::free(control);
  return keys;
#else
  return std::nullopt;
#endif
}
