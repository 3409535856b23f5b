#include "shell/keyboard_input.h"
#include "shell/page_ids.h"
#include "shell/measurement_functions.h"

#include <array>
#include <cstring>
#include <deque>
#include <mutex>

#include "shell/auto_run.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "shell/sounds.h"
#include "shell/window_timers.h"
#include "shell/typed_keys.h"
#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/core/hardware.h"
#include "platform/core/text.h"
#include "platform/core/thread.h"
#include "store/language.h"
#include "store/program_state.h"

using platform::ui::Ref;
using platform::ui::UserControl;

std::atomic<bool> ShiftDown{false};
std::atomic<bool> BarcodeCollecting{false};

namespace {

// The page's own on-screen keyboard, the element every typing page names
// "QWERTYKeyboard".
std::shared_ptr<TypedKeyTarget> PageKeyboard(UserControl& page) {
  return std::dynamic_pointer_cast<TypedKeyTarget>(page.FindName<UserControl>(u"QWERTYKeyboard"));
}

constexpr int kGermanLanguage = 2;

struct KeyEntry {
  std::uint16_t code;
  char16_t character;
};

// A lookup takes the first entry of a code: the later duplicates are never
// found (3D '&' in both, 4E '-' and 49 '.' at the end of the English table).
constexpr std::array<KeyEntry, 44> kEnglishLayout{{
    {0x1C, u'A'}, {0x32, u'B'}, {0x21, u'C'}, {0x23, u'D'}, {0x24, u'E'}, {0x2B, u'F'}, {0x34, u'G'},
    {0x33, u'H'}, {0x43, u'I'}, {0x3B, u'J'}, {0x42, u'K'}, {0x4B, u'L'}, {0x3A, u'M'}, {0x31, u'N'},
    {0x44, u'O'}, {0x4D, u'P'}, {0x15, u'Q'}, {0x2D, u'R'}, {0x1B, u'S'}, {0x2C, u'T'}, {0x3C, u'U'},
    {0x2A, u'V'}, {0x1D, u'W'}, {0x22, u'X'}, {0x35, u'Y'}, {0x1A, u'Z'}, {0x45, u'0'}, {0x16, u'1'},
    {0x1E, u'2'}, {0x26, u'3'}, {0x25, u'4'}, {0x2E, u'5'}, {0x36, u'6'}, {0x3D, u'7'}, {0x3E, u'8'},
    {0x46, u'9'}, {0x4C, u':'}, {0x4A, u'/'}, {0x49, u'.'}, {0x3D, u'&'}, {0x4E, u'-'}, {0x29, u' '},
    {0x4E, u'-'}, {0x49, u'.'},
}};

constexpr std::array<KeyEntry, 44> kGermanLayout{{
    {0x1C, u'A'}, {0x32, u'B'},    {0x21, u'C'},    {0x23, u'D'},   {0x24, u'E'}, {0x2B, u'F'}, {0x34, u'G'},
    {0x33, u'H'}, {0x43, u'I'},    {0x3B, u'J'},    {0x42, u'K'},   {0x4B, u'L'}, {0x3A, u'M'}, {0x31, u'N'},
    {0x44, u'O'}, {0x4D, u'P'},    {0x15, u'Q'},    {0x2D, u'R'},   {0x1B, u'S'}, {0x2C, u'T'}, {0x3C, u'U'},
    {0x2A, u'V'}, {0x1D, u'W'},    {0x22, u'X'},    {0x35, u'Z'},   {0x1A, u'Y'}, {0x45, u'0'}, {0x16, u'1'},
    {0x1E, u'2'}, {0x26, u'3'},    {0x25, u'4'},    {0x2E, u'5'},   {0x36, u'6'}, {0x3D, u'7'}, {0x3E, u'8'},
    {0x46, u'9'}, {0x4A, u'-'},    {0x49, u'.'},    {0x3D, u'&'},   {0x4E, u'?'}, {0x29, u' '}, {0x54, u'\u00DC'},
    {0x4C, u'\u00D6'}, {0x52, u'\u00C4'},
}};

char16_t Shifted(char16_t c, bool german) {
  if (german) {
    if (c == u'7') return u'/';
    if (c == u'6') return u'&';
    if (c == u'.') return u':';
  } else {
    if (c == u'/') return u'?';
    if (c == u'7') return u'&';
  }
  return c;
}

// Touched on the UI thread only.
std::array<char, kBarcodeBufferSize> gBarcode{};
std::size_t gBarcodeIndex = 0;

bool IsSelectPage(PageId page) { return page >= kSelectCustomerPage && page <= kSelectDepartmentPage; }

void CollectBarcodeKey(int code) {
  if (code == kScanLeftShift || code == kScanRightShift) {
    ShiftDown = true;
    return;
  }
  // The last byte stays the terminator.
  if (gBarcodeIndex >= kBarcodeBufferSize - 1) return;
  // A code the table lacks stays as its own byte value.
  const std::optional<char16_t> c = TranslateBarcodeScanCode(code);
  gBarcode[gBarcodeIndex++] = static_cast<char>(c ? static_cast<unsigned char>(*c) : code);
}

void EndBarcode() {
  BarcodeCollecting = false;
  const std::string text(gBarcode.data(), gBarcodeIndex);
  OnBarcodeText(platform::AnsiToWide(text));
  gBarcodeIndex = 0;
  gBarcode.fill(0);
}

// The page button that takes the focus after a typed key.
std::u16string_view FocusButton(PageId page) {
  switch (page) {
    case kSelectCustomerPage:
    case kSelectLocationPage:
    case kSelectDepartmentPage:
      return u"AddCustomer";
    case kSaveCommentPage:
      return u"SpaceButton";
    case kRecallSelectCustomerPage:
    case kChangeLevelnamePage:
    case kAutoCreateNamePage:
      return u"Enter";
    case kSelectOperatorPage:
      return u"AddOperator";
    default:
      return {};
  }
}

void FocusStep(PageId page) {
  std::u16string_view name = FocusButton(page);
  if (name.empty()) return;
  if (Ref<UserControl> p = GetPage(page)) platform::ui::Focus(p->FindElement(name));
}

// Characters waiting for their 5 ms: each worker takes the oldest, so keys
// that come faster than the delay still land in the order they were typed.
std::mutex gTypedMutex;
std::deque<char16_t> gTyped;  // guarded by gTypedMutex

// The character is fixed now; it lands on the UI thread, in the keyboard
// that is active then.
void TypeLater(char16_t c) {
  {
    std::lock_guard<std::mutex> g(gTypedMutex);
    gTyped.push_back(c);
  }
  platform::StartThread([] {
    platform::Sleep(kTypedKeyDelayMs);
    std::lock_guard<std::mutex> g(gTypedMutex);
    if (gTyped.empty()) return;
    const char16_t next = gTyped.front();
    gTyped.pop_front();
    // Posted under the lock, so the next worker's character queues behind.
    if (!platform::ui::PostMessage(HostWindow(), kTypeCharacterMessage, next, 0)) TypeCharacter(next);
  });
}

}  // namespace

std::size_t PendingTypedKeys() {
  std::lock_guard<std::mutex> g(gTypedMutex);
  return gTyped.size();
}

namespace {

void EnterKey(PageId page) {
  if (Ref<ShellPage> p = GetShellPage(page)) p->OnEnterKeyTyped();
}

}  // namespace

std::optional<char16_t> TranslateKey(int scanCode, bool shift, bool germanLayout) {
  const auto& table = germanLayout ? kGermanLayout : kEnglishLayout;
  for (const KeyEntry& e : table) {
    if (e.code == scanCode) return shift ? Shifted(e.character, germanLayout) : e.character;
  }
  return std::nullopt;
}

std::optional<char16_t> TranslateScanCode(int scanCode) {
  return TranslateKey(scanCode, ShiftDown.load(), LanguageIndex.load() == kGermanLanguage);
}

std::optional<char16_t> TranslateBarcodeScanCode(int scanCode) {
  return TranslateKey(scanCode, ShiftDown.load(), false);
}

void OnKeyDown(int c) {
  if (IsSelectPage(CurrentPageId.load())) {
    if (c == kScanBarcodeEnd && BarcodeCollecting) EndBarcode();
    if (BarcodeCollecting) CollectBarcodeKey(c);
  }
  if (c == kScanBarcodeStart) {
    BarcodeCollecting = true;
    platform::DebugOutA("START BARCODE\r");
  }
  if (!BarcodeCollecting) {
    if (c == kScanLeftShift || c == kScanRightShift) ShiftDown = true;
    if (platform::IsCeddkHardware()) {
      DispatchHardKeyCeddk(c, ShiftDown.load());
    } else {
      DispatchKeyboardKey(c, ShiftDown.load());
    }
  }
  if (c == kScanBarcodeEnd && BarcodeCollecting) BarcodeCollecting = false;
}

void OnKeyUp(int c) {
  if (c == kScanLeftShift || c == kScanRightShift) ShiftDown = false;
}

namespace {

// Both builds' dispatcher; only the Q57 one moves the focus after a typed
// key or Backspace.
void DispatchKey(int c, bool shift, bool moveFocus) {
  const PageId page = CurrentPageId.load();
  const std::optional<char16_t> ch = TranslateKey(c, shift, LanguageIndex.load() == kGermanLanguage);
  Ref<ShellPage> p = GetShellPage(page);

  if (p) p->OnTypedKeySeen(c, ch);
  if (page == kSetDateTimePage) return;
  if (c == kScanUp || c == kScanDown) {
    const Ref<AutoMenuSteps> menu = page == kAutoMenuPage ? PageAs<AutoMenuSteps>(page) : nullptr;
    if (menu && c == kScanUp) menu->SelectPreviousRow();
    if (menu && c == kScanDown) menu->SelectNextRow();
    return;
  }

  std::shared_ptr<TypedKeyTarget> k = GetActiveQwerty();
  // Enter reaches a function page (COMPLETE of the step being built) with no
  // keyboard up.
  const bool enterToPage = c == kScanEnter && (IsFunctionPage(page) || page == kAutoSelectStepPage);
  if (!k && !enterToPage) {
    PlayDisabledSound();
    return;
  }
  switch (c) {
    case kScanRight:
      if (page != kRecallSelectCustomerPage) k->MoveCaretRight();
      return;
    case kScanLeft:
      if (page != kRecallSelectCustomerPage) k->MoveCaretLeft();
      return;
    case kScanEnter:
      EnterKey(page);
      return;
    case kScanBackspace:
      PlayButtonSound();
      k->OnBackspace();
      if (moveFocus) FocusStep(page);
      return;
    default:
      if (ch) TypeLater(*ch);
      if (moveFocus) FocusStep(page);
      return;
  }
}

}  // namespace

void DispatchKeyboardKey(int c, bool shift) { DispatchKey(c, shift, true); }

void DispatchHardKeyCeddk(int c, bool shift) { DispatchKey(c, shift, false); }

void OnBarcodeText(std::u16string_view text) {
  const PageId page = CurrentPageId.load();
  if (!IsSelectPage(page)) return;
  Ref<UserControl> p = GetPage(page);
  if (!p) return;
  auto panel = p->FindElement(u"AddNewCustomer");
  if (!panel || !panel->IsVisible()) return;

  const std::u16string name(text.substr(0, page == kSelectCustomerPage ? kBarcodeCustomerLength : kBarcodeLevelLength));
  PlayButtonSound();
  static constexpr std::u16string_view kDebugPrefix[] = {u"barcode dobil podatke ..  ", u"barcode dobil podatke -... ",
                                                         u"barcode dobil podatke --.... "};
  // The name is stored as scanned; its control bytes would end the log line
  // or act on a terminal showing it, so the log writes them out.
  platform::DebugOut(std::u16string(kDebugPrefix[PageSlot(page) - PageSlot(kSelectCustomerPage)]) +
                     platform::EscapeControls(name) + u"\r");

  // The scanned name replaces whatever was typed.
  auto box = p->FindName<platform::ui::TextBox>(u"TNameTextBox");
  if (box) box->SetText(name);
  if (auto after = p->FindName<platform::ui::TextBlock>(u"OstanekTexta")) after->SetText(u"");
  if (auto k = PageKeyboard(*p)) k->SyncFromTarget();

  const Ref<ShellPage> shellPage = GetShellPage(page);
  int added = -1;
  BarcodeEntry = true;
  if (shellPage) added = shellPage->AddScannedName();
  BarcodeEntry = false;
  if (added == 0 && box) box->SetFontSize(kEntryFontSize);
}

std::shared_ptr<TypedKeyTarget> GetActiveQwerty() {
  const PageId page = CurrentPageId.load();
  switch (page) {
    case kSelectCustomerPage:
    case kSelectLocationPage:
    case kSelectDepartmentPage:
    case kSaveCommentPage:
    case kChangeLevelnamePage:
    case kSelectOperatorPage:
    case kRecallSelectCustomerPage:
    case kAutoCreateNamePage:
    case kAutoMenuPage:
      break;
    default: {
      // A measurement function's page types when its traits say so.
      const Ref<ShellPage> shellPage = GetShellPage(page);
      return shellPage && shellPage->PageTraits().typesIntoKeyboard ? shellPage->ActiveKeyboard() : nullptr;
    }
  }
  if (Ref<ShellPage> shellPage = GetShellPage(page)) return shellPage->ActiveKeyboard();
  Ref<UserControl> p = GetPage(page);
  if (!p) return nullptr;
  // Pages 18, 42 and 49 take keys only while their keyboard is up: their
  // page says when.
  if (page == kRecallSelectCustomerPage || page == kAutoCreateNamePage || page == kAutoMenuPage) return nullptr;
  return PageKeyboard(*p);
}

void TypeCharacter(char16_t c) {
  if (std::shared_ptr<TypedKeyTarget> k = GetActiveQwerty()) k->OnKey(c);
}

std::string BarcodeBufferText() { return std::string(gBarcode.data(), gBarcodeIndex); }

void ResetKeyboardInput() {
  {
    std::lock_guard<std::mutex> g(gTypedMutex);
    gTyped.clear();
  }
  ShiftDown = false;
  BarcodeCollecting = false;
  gBarcodeIndex = 0;
  gBarcode.fill(0);
}
