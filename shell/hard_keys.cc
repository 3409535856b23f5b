/*
 * Polls the front-panel keys on a thread, turns level changes into key actions, and drives the
 * indicators, status LED and HV outputs on two kinds of hardware. Each pass samples the pins into
 * a KeyLevels and, unless keys are ignored, runs the edge detectors, the safety check and the
 * Bluetooth report on that same thread. A separate chain of one-shot timers, guarded by
 * gHvSafetyMutex, makes its own safety check. Pins must be configured and key states cleared
 * before the poll starts.
 */
#include "shell/hard_keys.h"

#include <mutex>
#include <utility>

#include "shell/key_actions.h"
#include "shell/message_boxes.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "shell/program_flags.h"
#include "shell/warning_message.h"
#include "instrument/bluetooth_link.h"
#include "instrument/run_control.h"
#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/core/hardware.h"
#include "platform/sound/sound.h"
#include "store/settings.h"

std::atomic<bool> BlinkLevel{false};
std::atomic<int> BluetoothPinLevel{0};

namespace {

constexpr int kSafetySettingId = 48;
constexpr std::uint32_t kBlinkResolutionMs = 100;
constexpr std::uint32_t kHvSafetyResolutionMs = 10;
constexpr int kHvSafetyStopCode = 798;

std::atomic<HardKeys*> gHardKeys{nullptr};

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
// Kept apart from the timer id because a one-shot timer has already fired when its tick decides
// whether to arm the next.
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

// The roles of the CEDDK pins, by name in dev/gpio.log.
constexpr std::pair<std::uint32_t, const char*> kCeddkPinNames[] = {
    {ceddk_pin::kExit, "EXIT"},
    {ceddk_pin::kMenu, "MENU"},
    {ceddk_pin::kRecall, "RECALL"},
    {ceddk_pin::kFunction, "FUNCTION"},
    {ceddk_pin::kSave, "SAVE"},
    {ceddk_pin::kStart, "START"},
    {ceddk_pin::kStart2, "START2"},
    {ceddk_pin::kSave2, "SAVE2"},
    {ceddk_pin::kSafetyInput, "HV-SAFETY"},
    {ceddk_pin::kBluetoothLink, "BT-LINK"},
    {ceddk_pin::kSpeaker, "SPEAKER"},
    {ceddk_pin::kBoardReset, "BOARD-RESET"},
    {ceddk_pin::kBoardSelect, "BOARD-SELECT"},
    {ceddk_pin::kBluetoothReset, "BT-RESET"},
    {ceddk_pin::kIndicator0, "INDICATOR0"},
    {ceddk_pin::kIndicator1, "INDICATOR1"},
    {ceddk_pin::kIndicator2, "INDICATOR2"},
};

// The CEDDK pin table; unused entries 0.
constexpr std::array<std::uint32_t, HardKeys::kCeddkPinEntries> kCeddkPinTable = {
    ceddk_pin::kSave,        ceddk_pin::kRecall,     ceddk_pin::kMenu,        ceddk_pin::kExit,
    0,                       ceddk_pin::kStart,      ceddk_pin::kFunction,    ceddk_pin::kSpareInputA,
    ceddk_pin::kSpareInputB, 0,                      0,                       0,
    ceddk_pin::kToggleA,     ceddk_pin::kIndicator2, ceddk_pin::kBoardReset,  ceddk_pin::kBoardSelect,
    ceddk_pin::kSafetyInput, ceddk_pin::kStart2,     ceddk_pin::kSave2,
};

// The directions the CEDDK set-up gives, in its order (1 input, 0 output).
constexpr std::pair<std::uint32_t, int> kCeddkDirections[] = {
    {ceddk_pin::kExit, 1},          {ceddk_pin::kStart, 1},       {ceddk_pin::kFunction, 1},
    {ceddk_pin::kRecall, 1},        {ceddk_pin::kSave, 1},        {ceddk_pin::kMenu, 1},
    {ceddk_pin::kSafetyInput, 1},   {ceddk_pin::kSave2, 1},       {ceddk_pin::kStart2, 1},
    {ceddk_pin::kSpareInputA, 1},   {ceddk_pin::kSpareInputB, 1}, {ceddk_pin::kToggleA, 0},
    {ceddk_pin::kIndicator2, 0},    {ceddk_pin::kBoardReset, 0},  {ceddk_pin::kBoardSelect, 0},
    {ceddk_pin::kLowAtStart, 0},    {ceddk_pin::kBluetoothLink, 1}, {ceddk_pin::kBluetoothReset, 0},
};

// Reading order of one CEDDK poll, and each key's pin.
constexpr std::pair<Key, std::uint32_t> kCeddkReadOrder[] = {
    {Key::Exit, ceddk_pin::kExit},     {Key::Start, ceddk_pin::kStart}, {Key::Function, ceddk_pin::kFunction},
    {Key::Recall, ceddk_pin::kRecall}, {Key::Save, ceddk_pin::kSave},   {Key::Menu, ceddk_pin::kMenu},
    {Key::Start2, ceddk_pin::kStart2}, {Key::Save2, ceddk_pin::kSave2},
};

constexpr std::uint32_t kBoardSelectSettleMs = 10;

// The toggle helper's state: the next call drives high when it is clear.
std::atomic<bool> gToggledHigh{false};

void DriveCeddk(platform::GpioHandle h, std::uint32_t pin, bool level) {
  if (level) {
    platform::GpioDriveHigh(h, pin);
  } else {
    platform::GpioDriveLow(h, pin);
  }
}

bool IsStartKey(Key key) { return key == Key::Start || key == Key::Start2; }

// The shown page, while its run is on and the safety input guards it; empty
// otherwise.
platform::ui::Ref<ShellPage> GuardedRunPage() {
  if (!instrument::Run().MeasurementRunning.load()) return {};
  platform::ui::Ref<ShellPage> page = GetShellPage(CurrentPageId.load());
  return page && page->PageTraits().safetyInputGuardsRun ? page : nullptr;
}

bool GuardedRunOn() { return GuardedRunPage() != nullptr; }

// SAFETY on and a test voltage of 1000 V or more on the page.
bool SafetyApplies(ShellPage& page) {
  return PageSettingValue(kSelectProbeModePage, kSafetySettingId) == 1 && page.IsTestVoltageAtLeast1000V();
}

// Stores the flag before touching a pin, so IndicatorState follows the request even when no driver
// is installed. On the Q57 hardware types 0 and 1 change the flag alone.
bool SetIndicator(int type, bool on) {
  if (type < 0 || type > 2) return false;
  Indicator& ind = gIndicators[type];
  ind.state = on;
  if (platform::IsCeddkHardware()) {
    DriveCeddk(IndicatorDriverHandle.load(), ind.ceddkPin, on);
  } else if (type == 2) {
    platform::SetPinLevel(ind.q57Pin, on ? 1 : 0);
  }
  return true;
}

void ArmHvSafetyTimer();

}  // namespace

// Blocks its caller for at least 200 ms, the two reset sleeps. Pin directions are set before the
// first level is written, and the poll starts last, when the pins, previous_ and the program-wide
// pointer are ready for it.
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

  // Set before the poll thread exists, so a key action on that thread already finds the object
  // through TheHardKeys.
  gHardKeys = this;
  SetPanelOutputs({&HardKeys::SetOutput69, &HardKeys::SetOutput55,
                   [](bool on) { on ? HardKeys::EnableSpeaker() : HardKeys::DisableSpeaker(); }});

  blinkTimer_ = platform::TimeSetEvent(kBlinkPeriodMs, kBlinkResolutionMs,
                                       [](platform::TimerId) { OnBlinkTimer(); }, platform::TimerKind::Periodic);
  StartPoll(&HardKeys::KeyPollThread);
  platform::DebugOutA("INIT HARDKEYS END\n");
}

HardKeys::HardKeys(Unset) {}

HardKeys* HardKeys::InitCeddk() {
  ceddkPins_ = kCeddkPinTable;
  // The object is the program's even without a driver: its outputs are then
  // called with no handle and do nothing.
  gHardKeys = this;
  SetPanelOutputs({&HardKeys::SetOutput69, &HardKeys::SetOutput55,
                   [](bool on) { on ? HardKeys::EnableSpeaker() : HardKeys::DisableSpeaker(); }});
  GpioDriverHandle = platform::kInvalidGpio;
  const platform::GpioHandle h = platform::GpioOpen();
  GpioDriverHandle = h;
  // The Bluetooth module's reset line is a pin of the same driver.
  instrument::SetBluetoothResetDriver(h);
  if (h == platform::kInvalidGpio) {
    platform::DebugOutA("Failed to open the GPIO driver\n");
    return this;
  }
  for (const auto& [pin, name] : kCeddkPinNames) platform::NameGpioPin(pin, name);
  platform::GpioDriveLow(h, ceddk_pin::kSpeaker);
  for (const auto& [pin, dir] : kCeddkDirections) platform::GpioSetDirection(h, pin, dir);
  platform::Sleep(kBoardSelectSettleMs);
  // Table entry 15 is board select; entry 14 below is board reset. Changing the order of
  // kCeddkPinTable moves these indexes, and also 7, 8 and 16 used by the reads.
  platform::GpioDriveLow(h, ceddkPins_[15]);
  platform::Sleep(kBoardSelectSettleMs);
  platform::GpioDriveLow(h, ceddk_pin::kLowAtStart);
  platform::Sleep(kResetPulseMs);
  platform::GpioDriveHigh(h, ceddkPins_[14]);
  platform::Sleep(kResetPulseMs);
  platform::GpioDriveLow(h, ceddkPins_[14]);
  previous_.fill(0);
  StartPoll(&HardKeys::KeyPollThreadCeddk);
  hvSafetyStarted_ = true;
  StartHvSafetyTimer();
  platform::DebugOutA("INIT HARDKEYS END\n");
  return this;
}

// Runs the given poll loop on a new thread and brackets it with pollEnded_. The reset comes before
// the start, since a reset made afterwards could wipe out the signal of a loop that had already
// ended.
void HardKeys::StartPoll(void (HardKeys::*body)()) {
  pollEnded_.Reset();
  if (!platform::StartThread([this, body] {
        (this->*body)();
        pollEnded_.Set();
      })) {
    // No thread will signal the end, so it is signalled here; otherwise the destructor would wait
    // its full 5 s for nothing.
    pollEnded_.Set();
  }
}

// stop_ is raised first so the poll can leave its loop while the timers are being stopped. The
// wait is there because the thread uses this object's members.
HardKeys::~HardKeys() {
  stop_ = true;
  platform::TimeKillEvent(blinkTimer_);
  if (hvSafetyStarted_) StopHvSafetyTimer();
  pollEnded_.Wait(5000);
  HardKeys* self = this;
  // Clears the pointer only if it still names this object; one published since by another object
  // stays.
  gHardKeys.compare_exchange_strong(self, nullptr);
  SetPanelOutputs({});
}

void HardKeys::KeyPollThread() {
  while (!stop_) {
    // The pins are read while the keys are ignored too, and what they show
    // is dropped: a key driven from outside is held only until the poll has
    // looked at it, and an ignored key is looked at and let go.
    KeyLevels levels;
    // Sampled in kReadOrder but stored by Key, so ProcessLevels handles the keys in the order of
    // the enum whatever order they were read in.
    for (const auto& [key, pin] : kReadOrder) levels.keys[static_cast<int>(key)] = platform::GetPinLevel(pin);
    levels.safetyInput = platform::GetPinLevel(q57_pin::kSafetyInput);
    levels.bluetoothLink = platform::GetPinLevel(q57_pin::kBluetoothLink);
    // A dropped sample leaves previous_ as it was. A key that was up before, and is pressed and
    // still held when KeysIgnored clears, therefore counts as a press then; one pressed and let go
    // in between leaves no trace.
    if (!KeysIgnored) ProcessLevels(levels);
    platform::Sleep(kPollPeriodMs);
  }
}

void HardKeys::KeyPollThreadCeddk() {
  while (!stop_) {
    // Read while ignored too, as the poll above.
    const platform::GpioHandle h = GpioDriverHandle.load();
    KeyLevels levels;
    for (const auto& [key, pin] : kCeddkReadOrder) levels.keys[static_cast<int>(key)] = platform::GpioRead(h, pin);
    levels.safetyInput = platform::GpioRead(h, ceddkPins_[16]);
    levels.bluetoothLink = platform::GpioRead(h, ceddk_pin::kBluetoothLink);
    if (!KeysIgnored) ProcessLevelsCeddk(levels);
    platform::Sleep(kPollPeriodMs);
  }
}

void HardKeys::ProcessLevels(const KeyLevels& levels) {
  for (int k = 0; k < kKeyCount; ++k) Edge(static_cast<Key>(k), levels.keys[k]);
  CheckHvSafety(levels.safetyInput);
  ReportBluetooth(levels.bluetoothLink);
}

void HardKeys::ProcessLevelsCeddk(const KeyLevels& levels) {
  for (int k = 0; k < kKeyCount; ++k) Edge(static_cast<Key>(k), levels.keys[k]);
  ReportBluetooth(levels.bluetoothLink);
  CheckHvSafety(levels.safetyInput);
}

void HardKeys::CheckHvSafety(int safetyInput) {
  // 1 means the input is open. This is a level test, not an edge: while the input stays open and
  // the guarded run stays on, each processed poll asks for the stop again.
  if (safetyInput != 1) return;
  const platform::ui::Ref<ShellPage> page = GuardedRunPage();
  if (page && SafetyApplies(*page)) instrument::StopMeasurement();
}

// bluetoothReported_ starts at 0, so a first sample of 1 prints CONNECTED while a first sample of
// 0 prints nothing. BluetoothPinLevel is stored on each call, changed or not.
void HardKeys::ReportBluetooth(int link) {
  BluetoothPinLevel = link;
  if (link != bluetoothReported_) {
    platform::DebugOutA(link == 1 ? "BLUE TOOTH CONNECTED\n" : "BLUE TOOTH DISCONNECTED\n");
    bluetoothReported_ = link;
  }
}

void HardKeys::ToggleOutputsCeddk() {
  const platform::GpioHandle h = GpioDriverHandle.load();
  if (!gToggledHigh.exchange(!gToggledHigh.load())) {
    platform::GpioDriveHigh(h, ceddk_pin::kToggleA);
    platform::GpioDriveHigh(h, ceddk_pin::kIndicator2);
  } else {
    platform::GpioDriveLow(h, ceddk_pin::kIndicator2);
    platform::GpioDriveLow(h, ceddk_pin::kToggleA);
  }
}

int HardKeys::ReadKeyPinCeddk(std::uint32_t pin) const {
  if (pin == ceddk_pin::kSpareInputA) return platform::GpioRead(GpioDriverHandle.load(), ceddkPins_[7]);
  if (pin == ceddk_pin::kSpareInputB) return platform::GpioRead(GpioDriverHandle.load(), ceddkPins_[8]);
  return 0;
}

// Compares a sample with the key's previous level: 1 then 0 is a press, 0 then 1 a release, and
// equal levels do nothing. The samples 1, 0, 0, 1 give one press at the second and one release at
// the fourth.
void HardKeys::Edge(Key key, int level) {
  int& previous = previous_[static_cast<int>(key)];
  if (level == 0 && previous == 1) {
    // A START press during an HV test waits: it is taken at the first poll
    // after the test, if the key is still held.
    if (IsStartKey(key) && GuardedRunOn()) return;
    // The return above skips this line, so previous stays 1 and the same press is found again at
    // the next poll. If the key goes up before the run ends, the level is 1 against a stored 1,
    // and neither a press nor a release is reported.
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
    // Stored for each key, though only the START keys act on a release. With previous_ still 0 at
    // the first processed sample, StartKeyReleased can run without a press before it.
    previous = 1;
    if (IsStartKey(key)) StartKeyReleased();
  }
}

void HardKeys::SetOutput69(bool level) {
  if (!platform::IsCeddkHardware()) platform::SetPinLevel(q57_pin::kHvIdle, level ? 1 : 0);
}

void HardKeys::SetOutput55(bool level) {
  if (!platform::IsCeddkHardware()) platform::SetPinLevel(q57_pin::kHvRunning, level ? 1 : 0);
}

void HardKeys::SetCeddkHandles(platform::GpioHandle gpio, platform::GpioHandle indicator) {
  GpioDriverHandle = gpio;
  IndicatorDriverHandle = indicator;
  // The Bluetooth module's reset line is a pin of the same driver.
  instrument::SetBluetoothResetDriver(gpio);
  if (gpio != platform::kInvalidGpio) {
    for (const auto& [pin, name] : kCeddkPinNames) platform::NameGpioPin(pin, name);
  }
}

HardKeys* TheHardKeys() { return gHardKeys.load(); }

// The constructor publishes itself through gHardKeys, so the result of new is not kept. Concurrent
// first callers wait until it has finished. After a deletion the spent once flag keeps this
// function from building a new object.
HardKeys* CreateHardKeys() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!gHardKeys.load()) new HardKeys;  // lives as long as the program
  });
  return gHardKeys.load();
}

HardKeys* CreateHardKeysCeddk() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!gHardKeys.load()) (new HardKeys(HardKeys::Unset{}))->InitCeddk();  // lives as long as the program
  });
  return gHardKeys.load();
}

bool SetupOutputsCeddk() {
  const platform::GpioHandle h = GpioDriverHandle.load();
  // Must precede the calls below: SetIndicator drives the CEDDK pins through
  // IndicatorDriverHandle, not GpioDriverHandle.
  IndicatorDriverHandle = h;
  for (std::uint32_t pin : {ceddk_pin::kIndicator0, ceddk_pin::kIndicator1, ceddk_pin::kIndicator2}) {
    platform::GpioSetDirection(h, pin, 0);
  }
  SetIndicatorOn(1);
  SetIndicatorOn(0);
  return SetIndicatorOff(2);
}

void SetVolumePercent(int percent) {
  if (percent < 0 || percent > 100) return;
  // Integer division rounds down: 97 * 65535 / 100 gives 63568, or 0xF850, and the next line sends
  // 0xF850F850. At 100 the product is 6553500, well within 32 bits, and the result is the full
  // 0xFFFF.
  const std::uint32_t level = static_cast<std::uint32_t>(percent) * 0xFFFFu / 100u;
  platform::SetWaveVolume((level << 16) | level);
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
  // wasOn is the level before the toggle, so the pin gets the opposite: the first tick finds
  // false, sets BlinkLevel to true and writes 1.
  platform::SetPinLevel(q57_pin::kStatusLed, wasOn ? 0 : 1);
}

namespace {

void ArmHvSafetyTimer() {
  std::lock_guard<std::mutex> lock(gHvSafetyMutex);
  // Tested under the lock that StopHvSafetyTimer holds, so a tick already running when the chain
  // is stopped cannot arm another timer.
  if (!gHvSafetyOn) return;
  gHvSafetyTimer = platform::TimeSetEvent(HardKeys::kHvSafetyPeriodMs, kHvSafetyResolutionMs,
                                          [](platform::TimerId) { OnHvSafetyTimer(); },
                                          platform::TimerKind::OneShot);
}

}  // namespace

void StartHvSafetyTimer() {
  {
    std::lock_guard<std::mutex> lock(gHvSafetyMutex);
    // A second start returns here; without this two chains would run side by side and only the
    // newer id would be known to StopHvSafetyTimer.
    if (gHvSafetyOn) return;
    gHvSafetyOn = true;
  }
  // Called after the block has released gHvSafetyMutex, because ArmHvSafetyTimer locks it again
  // and std::mutex is not recursive.
  ArmHvSafetyTimer();
}

void StopHvSafetyTimer() {
  std::lock_guard<std::mutex> lock(gHvSafetyMutex);
  gHvSafetyOn = false;
  platform::TimeKillEvent(gHvSafetyTimer);
  gHvSafetyTimer = 0;
}

void OnHvSafetyTimer() {
  // Arms the next tick before the checks, so the early returns below do not end the chain and the
  // time they take does not stretch the 200 ms period.
  ArmHvSafetyTimer();
  const platform::ui::Ref<ShellPage> page = GuardedRunPage();
  // No stop is made while a message is up or the page swallows the START release; the next tick
  // looks again.
  if (!page || MessageShown.load() || page->SwallowsStartRelease()) return;
  if (HardKeys::CheckSafetyInput(0, 0, 0)) return;
  instrument::StopMeasurement();
  PassSafetyCode(*page, kHvSafetyStopCode);
}
