// The HV page's own START, START release, EXIT and SAVE, and what leaving
// it for the save page or MENU takes down: the password, the probe choice,
// READY and the hold-to-run test.
#include "instrument/run_control.h"
#include "measure/insulation/hv_rules.h"
#include "measure/insulation/hv_ui.h"
#include "platform/core/thread.h"
#include "platform/timers/timers.h"
#include "shell/key_actions.h"
#include "shell/keyboard_input.h"
#include "shell/messages.h"
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/panel_pins.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/warning_message.h"
#include "shell/window_timers.h"
#include "store/language.h"
#include "store/list_and_blink.h"
#include "store/program_state.h"

namespace insulation {
namespace {

constexpr int kHvKeysSafetySettingId = 48;
constexpr int kHvKeysSafetyStartCode = 799;
constexpr std::uint32_t kHvKeysProbeChoiceDelayMs = 100;
constexpr std::uint32_t kHvKeysWarningSoundMs = 10000;
constexpr std::uint32_t kHvKeysWarningSoundResolutionMs = 100;
constexpr std::uint32_t kHvKeysSettleWaitMs = 30;
constexpr int kHvKeysSettleWaits = 3;

}  // namespace

int HVFlashUI::OnOwnStartKey() {
  if (!HvUnlocked) {
    if (!PasswordPadShown()) {
      PlayButtonSound();
      OpenPasswordPad();
    } else {
      PlayDisabledSound();
    }
    return 0;
  }
  StopLedBlink();

  if (!probeConfirmed_) {
    if (!SecondStartFlag) PlayButtonSound();
    SelectMeasurementTab();
    platform::Sleep(kHvKeysProbeChoiceDelayMs);
    ClearRunDisplay();
    swallowRelease_ = true;
    instrument::Run().MeasurementRunning = false;
    instrument::SetStopAllowed(false);
    MessageShown = true;
    OfferProbeChoice();
    if (SecondStartFlag) {
      StartHvWarningSound();
      keysHeld_ = true;
      // The timer keeps the page alive until it fires.
      auto self = std::static_pointer_cast<HVFlashUI>(shared_from_this());
      platform::TimeSetEvent(
          kHvKeysWarningSoundMs, kHvKeysWarningSoundResolutionMs,
          [self](platform::TimerId) { OnHvWarningSoundTimeout(*self); }, platform::TimerKind::OneShot);
      SecondStartFlag = false;
    }
    return 0;
  }

  probeConfirmed_ = false;
  if (!CheckHvSafetyInput()) {
    // A failed safety-input check: the page shows it as the board's 799,
    // with its voltage and result cleared; nothing starts.
    ClearRunDisplay();
    PassSafetyCode(*this, kHvKeysSafetyStartCode);
    return 0;
  }
  // SAFETY as the SAFETY page holds it for this run.
  const bool safetyOn = PageSettingValue(kSelectProbeModePage, kHvKeysSafetySettingId) == 1;
  if (safetyOn && IsTestVoltageAtLeast1000V() && !IsHvSafetyInputClosed()) {
    OnExitKey();
    SetOutput69(true);
    SetOutput55(false);
    if (platform::ui::Ref<WarningMessage> w = WarningOverlay()) {
      w->RefreshOkButton();
      w->SetText(GetText(kSafetyOpenTextId));
      w->SetVisibility(platform::ui::Visibility::Visible);
      w->StartAutoHide();
    }
    MessageShown = true;
    PlayErrorSound();
    return 0;
  }
  instrument::SetStopAllowed(true);
  instrument::Run().MeasurementRunning = true;
  StartHvFlash(*this);
  StartMeasurementPageTimer();
  return 1;
}

void HVFlashUI::OnOwnStartRelease() {
  instrument::MeasurementRun& run = instrument::Run();
  if (swallowRelease_.exchange(false)) return;
  if (MessageShown) {
    swallowRelease_ = true;
    probeConfirmed_ = false;
    run.MeasurementRunning = false;
    return;
  }
  if (instrument::StopAllowed()) {
    // A hold-to-run HV test ends with the key; its start frame gets a moment
    // to settle first, so the stop does not overtake it.
    instrument::KillNoAnswerTimer();
    for (int i = 0; i < kHvKeysSettleWaits && !StartSettled(); ++i) platform::Sleep(kHvKeysSettleWaitMs);
    instrument::StopMeasurement();
  }
}

void HVFlashUI::OnOwnExitKey() {
  if (PasswordPadShown()) {
    ClosePasswordPad();
    PlayButtonSound();
    return;
  }
  StopLedBlink();
  if (OnExitKey()) {
    SetOutput69(true);
    SetOutput55(false);
  } else {
    SetOutput69(false);
    SetOutput55(false);
    ShowBootScreen();
  }
}

bool HVFlashUI::RefusesSaveKey(bool hasResult) {
  if (GetMode() == kHvBurn && hasResult) {
    ShowShellMessage(kBurnNotSavedTextId);
    return true;
  }
  StopLedBlink();
  return false;
}

bool HVFlashUI::RefusesStoredSave() {
  if (GetMode() != kHvBurn) return false;
  ShowShellMessage(kBurnResultNotSavedTextId);
  return true;
}

void HVFlashUI::OnLeavingForSave(bool) {
  instrument::Run().SkipNextTimeout = false;
  probeConfirmed_ = false;
  swallowRelease_ = false;
  if (auto ready = FindElement(u"ReadyText")) ready->SetVisibility(platform::ui::Visibility::Collapsed);
  KillReadyTimer();
}

void HVFlashUI::OnLeavingForMenu() {
  probeConfirmed_ = false;
  swallowRelease_ = false;
  KillReadyTimer();
}

void HVFlashUI::OnTypedKeySeen(int scanCode, std::optional<char16_t> typed) {
  if (typed && *typed >= u'0' && *typed <= u'9') OnPasswordDigit(*typed);
  if (scanCode == kScanEnter) OnPasswordEnter();
  if (scanCode == kScanBackspace) OnPasswordBackspace();
}

}  // namespace insulation
