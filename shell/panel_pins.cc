/*
 * Drives and reads the front panel's pins on either board: each pin operation asks for the
 * hardware variant on every call, then uses the CEDDK driver handle or the Q57 pin directly.
 */
#include "shell/panel_pins.h"

#include "instrument/board_protocol.h"
#include "instrument/run_control.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "platform/core/hardware.h"

std::atomic<platform::GpioHandle> GpioDriverHandle{platform::kInvalidGpio};
std::atomic<platform::GpioHandle> IndicatorDriverHandle{platform::kInvalidGpio};

namespace {

std::atomic<bool (*)()> gSafetyInputCheck{nullptr};

}  // namespace

bool CheckHvSafetyInput() {
  // Loaded once into a local, so a SetHvSafetyInputCheck(nullptr) on another thread cannot fall
  // between the test and the call.
  if (bool (*check)() = gSafetyInputCheck.load()) return check();
  return true;
}

void SetHvSafetyInputCheck(bool (*check)()) { gSafetyInputCheck = check; }

bool IsHvSafetyInputClosed() {
  // Through the driver any reading but 1 counts as closed; on the Q57 only exactly 0 does.
  if (platform::IsCeddkHardware()) return platform::GpioRead(GpioDriverHandle.load(), ceddk_pin::kSafetyInput) != 1;
  return platform::GetPinLevel(q57_pin::kSafetyInput) == 0;
}

void EnablePanelSpeaker() {
  if (platform::IsCeddkHardware()) {
    platform::GpioDriveHigh(GpioDriverHandle.load(), ceddk_pin::kSpeaker);
  } else {
    platform::SetPinLevel(q57_pin::kSpeaker, 1);
  }
}

void DisablePanelSpeaker() {
  if (platform::IsCeddkHardware()) {
    platform::GpioDriveLow(GpioDriverHandle.load(), ceddk_pin::kSpeaker);
  } else {
    platform::SetPinLevel(q57_pin::kSpeaker, 0);
  }
}

bool IsKeyLockedOnPage(PageId pageId) {
  // The range test needs the save ids to stay consecutive: 14 lies within 13 to 16 and is locked,
  // 17 is not.
  return (pageId >= kSaveCustomerMenuPage && pageId <= kSelectDepartmentPage) || pageId == kSaveCommentPage;
}

void PassSafetyCode(ShellPage& page, int code) {
  // The page's status-code handler, not its reading handler: only the
  // former knows the safety codes and shows their texts.
  instrument::BoardMessage message;
  message.SetCode(code);
  page.OnBoardIntermediate(message);
}
