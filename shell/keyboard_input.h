// Keyboard and barcode input: an external USB keyboard, or a barcode reader
// that behaves as one, sends key messages to the host window with the key's
// PS/2 set-2 make code in bits 16-23 of lParam. They become input for the
// shown page: characters into its on-screen QWERTY keyboard, Enter,
// Backspace and the arrows to the page's own operations, digits to the HV
// password keypad and the date and time page, and a whole barcode, framed by
// the codes 65 and 85, into a new customer, location or department name on
// the select pages (14, 15, 16). Elsewhere everything from 65 to 85 is
// swallowed.
//
// The per-page part (which keyboard is active, what Enter does, the add
// operation a barcode runs) is the page's own (its virtual members,
// shell_page.h).
//
// Threads: the key messages and the routing run on the UI thread. A typed
// character is applied 5 ms after its key: a short-lived worker waits and
// posts it to the host window (kTypeCharacterMessage), so that it lands on
// the UI thread, which owns the on-screen keyboard; the character is fixed
// when its key arrives, and characters land in the order of their keys
// however fast they come. The flags are atomic; the
// barcode buffer is touched on the UI thread only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <memory>

#include "platform/ui/ui.h"

class TypedKeyTarget;

// Scan codes with a fixed role.
inline constexpr int kScanLeftShift = 18;
inline constexpr int kScanRightShift = 89;
inline constexpr int kScanBarcodeStart = 65;
inline constexpr int kScanBarcodeEnd = 85;
inline constexpr int kScanEnter = 90;
inline constexpr int kScanBackspace = 102;
inline constexpr int kScanLeft = 107;
inline constexpr int kScanRight = 116;
inline constexpr int kScanUp = 117;
inline constexpr int kScanDown = 114;

// The host window's message that carries a typed character (wParam) from
// its worker to the UI thread.
inline constexpr std::uint32_t kTypeCharacterMessage = 0x0400 + 0x4B;

// The delay between a key and its character reaching the keyboard.
inline constexpr std::uint32_t kTypedKeyDelayMs = 5;
// The barcode buffer: 39 characters and a terminator.
inline constexpr std::size_t kBarcodeBufferSize = 40;
// A barcode name's length on the customer page and on the two level pages.
inline constexpr std::size_t kBarcodeCustomerLength = 24;
inline constexpr std::size_t kBarcodeLevelLength = 12;

// A shift key is held.
extern std::atomic<bool> ShiftDown;
// A barcode is being read (65 seen, 85 not yet).
extern std::atomic<bool> BarcodeCollecting;

// The scan code of a key message's lParam (bits 16-23).
inline int ScanCodeOf(std::intptr_t lParam) { return static_cast<int>((static_cast<std::uint64_t>(lParam) >> 16) & 0xFF); }

// The character of a scan code in the English or German layout, with that
// layout's shift substitutions; none when the table lacks the code.
std::optional<char16_t> TranslateKey(int scanCode, bool shift, bool germanLayout);
// The current language's layout (German when LanguageIndex is 2) and
// ShiftDown.
std::optional<char16_t> TranslateScanCode(int scanCode);
// The English layout and ShiftDown, whatever the language.
std::optional<char16_t> TranslateBarcodeScanCode(int scanCode);

// WM_KEYDOWN and WM_KEYUP of the host window.
void OnKeyDown(int scanCode);
void OnKeyUp(int scanCode);

// Routes one key to the shown page; after Backspace or a typed key the text
// entry page's button takes the focus.
void DispatchKeyboardKey(int scanCode, bool shift);
// The CEDDK build's routing: the same, except that the focus stays where it
// is. OnKeyDown calls the one of the running hardware.
void DispatchHardKeyCeddk(int scanCode, bool shift);
// A completed barcode for the shown select page: cut to 24 (page 14) or 12
// (15, 16) characters and added as a new name while the page's add panel is
// open; dropped otherwise.
void OnBarcodeText(std::u16string_view text);

// The on-screen keyboard that takes typed keys on the shown page, or empty.
std::shared_ptr<TypedKeyTarget> GetActiveQwerty();
// Characters typed whose worker has not yet handed them to the UI thread.
std::size_t PendingTypedKeys();

// The typed character reaches the then active keyboard (UI thread).
void TypeCharacter(char16_t c);

// The barcode collected so far (tests).
std::string BarcodeBufferText();
// Clears the flags and the buffer (tests).
void ResetKeyboardInput();
