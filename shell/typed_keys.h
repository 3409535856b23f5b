// What the external keyboard's routing (keyboard_input.h) needs of an
// on-screen keyboard. The on-screen keyboard control implements it, so the
// shell routes typed keys without knowing the control's class.
//
// Threads: the UI thread (typed characters arrive there through the host
// window; arrows and Backspace act on the key's own thread as on the device).
#pragma once

#include <limits>

// Font size of an entry box that holds text: NaN leaves the size to the box
// (the size its XAML gave). The on-screen keyboard and the barcode routing
// set it.
inline constexpr float kEntryFontSize = std::numeric_limits<float>::quiet_NaN();

class TypedKeyTarget {
 public:
  virtual ~TypedKeyTarget() = default;
  // Types one character at the caret.
  virtual void OnKey(char16_t c) = 0;
  // One back step.
  virtual void OnBackspace() = 0;
  // The caret one character left or right.
  virtual void MoveCaretLeft() = 0;
  virtual void MoveCaretRight() = 0;
  // Reloads what the keyboard holds from its text box (after a barcode
  // replaced the box's text).
  virtual void SyncFromTarget() = 0;
};
