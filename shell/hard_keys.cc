#include "shell/hard_keys.h"

#include <mutex>
#include <utility>

#include "shell/key_actions.h"
#include "shell/message_boxes.h"
#include "shell/pages.h"
#include "shell/shell_state.h"
#include "shell/warning_message.h"
#include "instrument/bluetooth_link.h"
#include "instrument/run_control.h"
#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "store/database.h"
#include "store/settings.h"

std::atomic<bool> BlinkLevel{false};
std::atomic<int> BluetoothPinLevel{0};

namespace {

constexpr int kSafetySettingId = 48;
constexpr std::uint32_t kBlinkResolutionMs = 100;
constexpr std::uint32_t kHvSafetyResolutionMs = 10;
constexpr int kHvSafetyStopCode = 798;

std::atomic<HardKeys*> gHardKeys{nullptr};
std::atomic<platform::GpioHandle> gCeddkGpio{platform::kInvalidGpio};
std::atomic<platform::GpioHandle> gCeddkIndicators{platform::kInvalidGpio};

struct Indicator {
  std::atomic<bool> state;
  std::uint32_t q57Pin;
  std::uint32_t ceddkPin;
};
Indicator gIndicators[3] = {
    {false, 153, ceddk_pin::kIndicator0},
    {true, q57_pin::kHvRunning, ceddk_pin::kIndicator1},
    {true, q57_pin::kIndicator2, ceddk_pin::kIndicator2},
};

// The chain's current timer; 0 while it is stopped.
std::mutex gHvSafetyMutex;
platform::TimerId gHvSafetyTimer = 0;  // guarded by gHvSafetyMutex
bool gHvSafetyOn = false;              // guarded by gHvSafetyMutex

constexpr std::uint32_t kInputs[] = {19, 21, 23, 25, 27, 29, 31, 37, 49, 51, 53, 65, 85, 89};
constexpr std::uint32_t kOutputs[] = {45, 67, 63, 47, 127, 55, 69, 133};

// Reading order of one poll, and each key's pin.
constexpr std::pair<Key, std::uint32_t> kReadOrder[] = {
    {Key::Exit, q57_pin::kExit},     {Key::Start, q57_pin::kStart},   {Key::Function, q57_pin::kFunction},
    {Key::Recall, q57_pin::kRecall}, {Key::Save, q57_pin::kSave},     {Key::Menu, q57_pin::kMenu},
    {Key::Start2, q57_pin::kStart2}, {Key::Save2, q57_pin::kSave2},
};

// The roles of the Q57 pins, by name in dev/gpio.log.
constexpr std::pair<std::uint32_t, const char*> kQ57PinNames[] = {
    {q57_pin::kExit, "EXIT"},
    {q57_pin::kMenu, "MENU"},
    {q57_pin::kRecall, "RECALL"},
    {q57_pin::kFunction, "FUNCTION"},
    {q57_pin::kSave, "SAVE"},
    {q57_pin::kStart, "START"},
    {q57_pin::kSafetyInput, "HV-SAFETY"},
    {q57_pin::kStart2, "START2"},
    {q57_pin::kSave2, "SAVE2"},
    {q57_pin::kBluetoothLink, "BT-LINK"},
    {q57_pin::kSpeaker, "SPEAKER"},
    {q57_pin::kBoardReset, "BOARD-RESET"},
    {q57_pin::kBluetoothReset, "BT-RESET"},
    {q57_pin::kStatusLed, "STATUS-LED"},
    {q57_pin::kHvRunning, "HV-RUNNING"},
    {q57_pin::kHvIdle, "HV-IDLE"},
    {q57_pin::kBoardSelect, "BOARD-SELECT"},
    {q57_pin::kIndicator2, "INDICATOR2"},
};

// The CEDDK pins these operations drive or read.
constexpr std::pair<std::uint32_t, const char*> kCeddkPinNames[] = {
    {ceddk_pin::kSpeaker, "SPEAKER"},       {ceddk_pin::kSafetyInput, "HV-SAFETY"},
    {ceddk_pin::kIndicator0, "INDICATOR0"}, {ceddk_pin::kIndicator1, "INDICATOR1"},
    {ceddk_pin::kIndicator2, "INDICATOR2"},
};

void DriveCeddk(platform::GpioHandle h, std::uint32_t pin, bool level) {
  if (level) {
    platform::GpioDriveHigh(h, pin);
  } else {
    platform::GpioDriveLow(h, pin);
  }
}

bool IsStartKey(Key key) { return key == Key::Start || key == Key::Start2; }

bool HvTestRunning() {
  return CurrentPageId.load() == instrument::kHvFlash && instrument::Run().MeasurementRunning.load();
}

// SAFETY on and a test voltage of 1000 V or more on the HV page.
bool HvSafetyApplies() {
  if (PageSettingValue(kSelectProbeModePage, kSafetySettingId) != 1) return false;
  auto page = GetPage(instrument::kHvFlash);
  const auto row = GetPageHooks(instrument::kHvFlash);
  const KeyRules& rules = row->keys;
  return page && rules.testVoltageAtLeast1000V && rules.testVoltageAtLeast1000V(*page);
}

bool SetIndicator(int type, bool on) {
  if (type < 0 || type > 2) return false;
  Indicator& ind = gIndicators[type];
  ind.state = on;
  if (IsCeddkHardware()) {
    DriveCeddk(gCeddkIndicators.load(), ind.ceddkPin, on);
  } else if (type == 2) {
    platform::SetPinLevel(ind.q57Pin, on ? 1 : 0);
  }
  return true;
}

void ArmHvSafetyTimer();

}  // namespace

HardKeys::HardKeys() {
  for (const auto& [pin, name] : kQ57PinNames) platform::NameGpioPin(pin, name);
  platform::InitGPIOLib();
  platform::DebugOutA("INIT HARDKEYS\n");
  for (std::uint32_t pin : kInputs) platform::SetPinAltFn(pin, -1, 0);
  for (std::uint32_t pin : kOutputs) platform::SetPinAltFn(pin, -1, 1);
  platform::SetPinLevel(q57_pin::kBoardSelect, 0);
  platform::Sleep(kResetPulseMs);
  platform::SetPinLevel(q57_pin::kBoardReset, 1);
  platform::Sleep(kResetPulseMs);
  platform::SetPinLevel(q57_pin::kBoardReset, 0);
  previous_.fill(0);

  gHardKeys = this;
  SetPanelOutputs({&HardKeys::SetOutput69, &HardKeys::SetOutput55,
                   [](bool on) { on ? HardKeys::EnableSpeaker() : HardKeys::DisableSpeaker(); }});

  blinkTimer_ = platform::TimeSetEvent(kBlinkPeriodMs, kBlinkResolutionMs,
                                       [](platform::TimerId) { OnBlinkTimer(); }, platform::TimerKind::Periodic);
  pollEnded_.Reset();
  if (!platform::StartThread([this] { KeyPollThread(); })) pollEnded_.Set();
  platform::DebugOutA("INIT HARDKEYS END\n");
}

HardKeys::~HardKeys() {
  stop_ = true;
  platform::TimeKillEvent(blinkTimer_);
  pollEnded_.Wait(5000);
  HardKeys* self = this;
  gHardKeys.compare_exchange_strong(self, nullptr);
  SetPanelOutputs({});
}

void HardKeys::KeyPollThread() {
  while (!stop_) {
    if (!KeysIgnored) {
      KeyLevels levels;
      for (const auto& [key, pin] : kReadOrder) levels.keys[static_cast<int>(key)] = platform::GetPinLevel(pin);
      levels.safetyInput = platform::GetPinLevel(q57_pin::kSafetyInput);
      levels.bluetoothLink = platform::GetPinLevel(q57_pin::kBluetoothLink);
      ProcessLevels(levels);
    }
    platform::Sleep(kPollPeriodMs);
  }
  pollEnded_.Set();
}

void HardKeys::ProcessLevels(const KeyLevels& levels) {
  for (int k = 0; k < kKeyCount; ++k) Edge(static_cast<Key>(k), levels.keys[k]);

  if (levels.safetyInput == 1 && HvTestRunning() && HvSafetyApplies()) instrument::StopMeasurement();

  BluetoothPinLevel = levels.bluetoothLink;
  if (levels.bluetoothLink != bluetoothReported_) {
    platform::DebugOutA(levels.bluetoothLink == 1 ? "BLUE TOOTH CONNECTED\n" : "BLUE TOOTH DISCONNECTED\n");
    bluetoothReported_ = levels.bluetoothLink;
  }
}

void HardKeys::Edge(Key key, int level) {
  int& previous = previous_[static_cast<int>(key)];
  if (level == 0 && previous == 1) {
    // A START press during an HV test waits: it is taken at the first poll
    // after the test, if the key is still held.
    if (IsStartKey(key) && HvTestRunning()) return;
    previous = 0;
    switch (key) {
      case Key::Function: FunctionKeyPressed(); break;
      case Key::Save:
      case Key::Save2: SaveKeyPressed(); break;
      case Key::Recall: RecallKeyPressed(); break;
      case Key::Menu: MenuKeyPressed(); break;
      case Key::Start:
        SecondStartFlag = false;
        StartKeyPressed();
        break;
      case Key::Exit: ExitKeyPressed(); break;
      case Key::Start2: SecondStartKeyPressed(); break;
    }
  } else if (level == 1 && previous == 0) {
    previous = 1;
    if (IsStartKey(key)) StartKeyReleased();
  }
}

void HardKeys::SetOutput69(bool level) {
  if (!IsCeddkHardware()) platform::SetPinLevel(q57_pin::kHvIdle, level ? 1 : 0);
}

void HardKeys::SetOutput55(bool level) {
  if (!IsCeddkHardware()) platform::SetPinLevel(q57_pin::kHvRunning, level ? 1 : 0);
}

void HardKeys::EnableSpeaker() {
  if (IsCeddkHardware()) {
    platform::GpioDriveHigh(gCeddkGpio.load(), ceddk_pin::kSpeaker);
  } else {
    platform::SetPinLevel(q57_pin::kSpeaker, 1);
  }
}

void HardKeys::DisableSpeaker() {
  if (IsCeddkHardware()) {
    platform::GpioDriveLow(gCeddkGpio.load(), ceddk_pin::kSpeaker);
  } else {
    platform::SetPinLevel(q57_pin::kSpeaker, 0);
  }
}

bool HardKeys::CheckSafetyInput(int a, int b, int c) {
  (void)a;
  (void)b;
  (void)c;
  return true;
}

bool HardKeys::IsSafetyInputClosed() {
  if (IsCeddkHardware()) return platform::GpioRead(gCeddkGpio.load(), ceddk_pin::kSafetyInput) != 1;
  return platform::GetPinLevel(q57_pin::kSafetyInput) == 0;
}

bool HardKeys::IsKeyLockedOnPage(int pageId) {
  return (pageId >= 13 && pageId <= 16) || pageId == 22;
}

void HardKeys::SetCeddkHandles(platform::GpioHandle gpio, platform::GpioHandle indicator) {
  gCeddkGpio = gpio;
  gCeddkIndicators = indicator;
  // The Bluetooth module's reset line is a pin of the same driver.
  instrument::SetBluetoothResetDriver(gpio);
  if (gpio != platform::kInvalidGpio) {
    for (const auto& [pin, name] : kCeddkPinNames) platform::NameGpioPin(pin, name);
  }
}

HardKeys* TheHardKeys() { return gHardKeys.load(); }

HardKeys* CreateHardKeys() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!gHardKeys.load()) new HardKeys;  // lives as long as the program
  });
  return gHardKeys.load();
}

bool SetIndicatorOn(int type) { return SetIndicator(type, true); }
bool SetIndicatorOff(int type) { return SetIndicator(type, false); }
bool IndicatorState(int type) { return type >= 0 && type <= 2 && gIndicators[type].state.load(); }

void InitIndicatorOutputs() {
  platform::SetPinAltFn(q57_pin::kIndicator2, -1, 1);
  SetIndicatorOn(1);
  SetIndicatorOn(0);
  SetIndicatorOff(2);
}

void OnBlinkTimer() {
  // exchange keeps the toggle whole should two ticks ever meet.
  const bool wasOn = BlinkLevel.exchange(!BlinkLevel.load());
  platform::SetPinLevel(q57_pin::kStatusLed, wasOn ? 0 : 1);
}

namespace {

void ArmHvSafetyTimer() {
  std::lock_guard<std::mutex> lock(gHvSafetyMutex);
  if (!gHvSafetyOn) return;
  gHvSafetyTimer = platform::TimeSetEvent(HardKeys::kHvSafetyPeriodMs, kHvSafetyResolutionMs,
                                          [](platform::TimerId) { OnHvSafetyTimer(); },
                                          platform::TimerKind::OneShot);
}

}  // namespace

void StartHvSafetyTimer() {
  {
    std::lock_guard<std::mutex> lock(gHvSafetyMutex);
    if (gHvSafetyOn) return;
    gHvSafetyOn = true;
  }
  ArmHvSafetyTimer();
}

void StopHvSafetyTimer() {
  std::lock_guard<std::mutex> lock(gHvSafetyMutex);
  gHvSafetyOn = false;
  platform::TimeKillEvent(gHvSafetyTimer);
  gHvSafetyTimer = 0;
}

void OnHvSafetyTimer() {
  ArmHvSafetyTimer();
  if (!HvTestRunning() || MessageShown.load() || IgnoreNextStartRelease.load()) return;
  if (HardKeys::CheckSafetyInput(0, 0, 0)) return;
  instrument::StopMeasurement();
  const auto hooks = GetPageHooks(instrument::kHvFlash);
  auto page = GetPage(instrument::kHvFlash);
  if (hooks->boardResult && page) {
    instrument::BoardMessage message;
    message.SetCode(kHvSafetyStopCode);
    hooks->boardResult(*page, message);
  }
}
