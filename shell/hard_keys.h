// HardKeys: the front-panel keys, the HV safety input and the status outputs,
// all plain GPIO pins (dev/gpio on this platform).
//
// One object for the program: created by start-up (CreateHardKeys) and never
// deleted. Its constructor sets the pins up, pulses the board reset line,
// starts the 500 ms status-LED blink and the key-poll thread. The thread
// samples the keys every 15 ms while KeysIgnored is clear and turns level
// changes into the key actions (key_actions.h), which therefore run one after
// another on that thread; it also stops a running HV test when the safety
// input opens (SAFETY on, test voltage 1000 V or more) and reports the
// Bluetooth link pin's changes on the debug output.
//
// Keys are active low. Each key keeps the level of the previous poll,
// starting at 0, so the first poll after KeysIgnored is cleared reports a
// release of every key that is up.
//
// The output operations are static: they act on the pins of the running
// hardware configuration whether or not the object exists. On the CEDDK
// hardware the HV state outputs do nothing, the speaker is pin 29, the safety
// input pin 152 and the indicators pins 153, 55 and 102, all through the
// CEDDK driver handles that the CEDDK start-up installs (SetCeddkHandles);
// without them these calls do nothing and the safety input reads closed.
//
// Threads: every operation is safe from any thread. The blink and the HV
// safety timer run on multimedia-timer threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/core/thread.h"
#include "platform/gpio/gpio.h"
#include "platform/timers/timers.h"
#include "shell/panel_pins.h"

// The keys in the order of their edge detectors.
enum class Key { Function, Save, Recall, Menu, Start, Exit, Start2, Save2 };
inline constexpr int kKeyCount = 8;

// One poll's sampled levels (0 or 1).
struct KeyLevels {
  std::array<int, kKeyCount> keys{};  // by Key
  int safetyInput = 0;
  int bluetoothLink = 0;
};

class HardKeys {
 public:
  static constexpr std::uint32_t kPollPeriodMs = 15;
  static constexpr std::uint32_t kBlinkPeriodMs = 500;
  static constexpr std::uint32_t kResetPulseMs = 100;
  static constexpr std::uint32_t kHvSafetyPeriodMs = 200;

  // The Q57 set-up: GPIO library, "INIT HARDKEYS\n", pin directions, 127
  // low, a 100 ms high pulse on 47, the blink timer, the key-poll thread,
  // "INIT HARDKEYS END\n". Installs the HV and speaker outputs of the page
  // navigator (pages.h). The program-wide pointer names this object.
  HardKeys();
  // The CEDDK object before its set-up: no pin is touched until InitCeddk.
  struct Unset {};
  explicit HardKeys(Unset);
  // The program never deletes its object; tests do: the poll thread and the
  // blink stop (waiting at most 5 s for the thread), the pointer is cleared.
  ~HardKeys();
  HardKeys(const HardKeys&) = delete;
  HardKeys& operator=(const HardKeys&) = delete;

  static void SetOutput69(bool level);
  static void SetOutput55(bool level);
  // The panel's pins as panel_pins.h drives and reads them.
  static void EnableSpeaker() { EnablePanelSpeaker(); }
  static void DisableSpeaker() { DisablePanelSpeaker(); }
  static bool CheckSafetyInput(int /*a*/, int /*b*/, int /*c*/) { return CheckHvSafetyInput(); }
  static void SetSafetyInputCheck(bool (*check)()) { SetHvSafetyInputCheck(check); }
  static bool IsSafetyInputClosed() { return IsHvSafetyInputClosed(); }
  static bool IsKeyLockedOnPage(PageId pageId) { return ::IsKeyLockedOnPage(pageId); }

  // One poll's work on already sampled levels: the eight edge detectors in
  // their order, the HV safety stop and the Bluetooth report. Key-poll
  // thread.
  void ProcessLevels(const KeyLevels& levels);
  // The same on the CEDDK hardware, whose poll reports the Bluetooth link
  // before it checks the HV safety input.
  void ProcessLevelsCeddk(const KeyLevels& levels);
  // The CEDDK driver handles (GPIO and indicator); kInvalidGpio: none.
  static void SetCeddkHandles(platform::GpioHandle gpio, platform::GpioHandle indicator);

  // The CEDDK set-up of an Unset object: the pin table, the driver opened
  // into GpioDriverHandle (on failure "Failed to open the GPIO driver\n"
  // and nothing more), speaker off, the directions, board select low, pin 74
  // low, a 100 ms pulse on the board reset 176, the key states cleared, the
  // key poll and the HV safety chain started, "INIT HARDKEYS END\n". Names
  // this object as the program's. Returns this.
  HardKeys* InitCeddk();
  // Never returns while the object lives: one pass every 15 ms over the
  // CEDDK pins (EXIT, START, FUNCTION, RECALL, SAVE, MENU, START2, SAVE2,
  // HV safety, Bluetooth link) while KeysIgnored is clear.
  void KeyPollThreadCeddk();
  // Alternately: 97 high then 102 high; 102 low then 97 low.
  static void ToggleOutputsCeddk();
  // The levels of the spare inputs 118 and 137 (pin table entries 7 and 8)
  // through the driver; 0 without a read for any other pin.
  int ReadKeyPinCeddk(std::uint32_t pin) const;

  // The CEDDK pin table, by index (0 where an entry is unused).
  static constexpr int kCeddkPinEntries = 19;
  const std::array<std::uint32_t, kCeddkPinEntries>& CeddkPins() const { return ceddkPins_; }

 private:
  void KeyPollThread();
  void Edge(Key key, int level);
  void CheckHvSafety(int safetyInput);
  void ReportBluetooth(int link);
  void StartPoll(void (HardKeys::*body)());

  std::array<std::uint32_t, kCeddkPinEntries> ceddkPins_{};
  bool hvSafetyStarted_ = false;

  std::array<int, kKeyCount> previous_{};  // key-poll thread only
  int bluetoothReported_ = 0;              // key-poll thread only
  platform::TimerId blinkTimer_ = 0;
  std::atomic<bool> stop_{false};
  platform::Event pollEnded_{true, true};  // set while no poll thread runs
};

// The program's object, or null before start-up created it.
HardKeys* TheHardKeys();
// Start-up: creates the object once (later calls return the same one).
HardKeys* CreateHardKeys();

// CEDDK start-up: creates the object unset and runs InitCeddk once (later
// calls return the same object).
HardKeys* CreateHardKeysCeddk();
// CEDDK start-up: IndicatorDriverHandle taken from GpioDriverHandle, 153, 55
// and 102 made outputs, then on (1), on (0), off (2). The last step's result.
bool SetupOutputsCeddk();
// Both wave channels at percent of full scale (97: 63568 each); outside 0 to
// 100 nothing changes.
void SetVolumePercent(int percent);

// The level last written to the status LED.
extern std::atomic<bool> BlinkLevel;
// The Bluetooth link pin as last sampled.
extern std::atomic<int> BluetoothPinLevel;

// Indicator outputs, types 0, 1, 2: set or clear the type's state flag; type
// 2 also drives its pin (Q57: 133; CEDDK: every type drives 153, 55, 102).
// False and nothing changed for any other type.
bool SetIndicatorOn(int type);
bool SetIndicatorOff(int type);
// The state flag of a type (false for other types).
bool IndicatorState(int type);
// Start-up: 133 made an output, then on (1), on (0), off (2).
void InitIndicatorOutputs();
// Toggles the status LED (the blink timer's tick).
void OnBlinkTimer();
// The 200 ms HV safety check, re-arming itself: stops an HV test when the
// safety check fails (it never does). Start when the start page is shown;
// Stop ends the chain (tests).
void StartHvSafetyTimer();
void StopHvSafetyTimer();
void OnHvSafetyTimer();
