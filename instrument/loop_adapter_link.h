// The link to the loop adapter, the accessory that measures loop impedance
// for the loop page in its adapter modes (11 L-L, 12 L-N, 13 L-PE). The
// adapter is seen as its own serial port ("COM6:", "COM0:" on the CEDDK
// hardware) and talks in short byte frames:
//
//   sent:      0x01, L, data (n bytes), checksum, 0x0A, 0x04   (L = n + 4)
//   received:  a leading signal byte (0x06 acknowledge, 0x15 refused,
//              0x10 stop) and the adapter's answer frames
//
// While the loop page is shown in an adapter mode the link asks for the mains
// voltage over and over (connect, answer, close, 1.2 s, connect ...); a START
// arms a measurement, which the link starts at the next voltage answer and
// whose result it hands to the page.
//
// The link sits below the shell and the pages: what it asks of them (the
// shown page, the loop mode, the page's handling of a code, the result, the
// voltage field) goes through LoopAdapterHooks, which the loop page and the
// program install; unset hooks do nothing and read as "no".
//
// Threads. OnAdapterBlock and OnReceive run on the port's listener thread,
// the timer routines on timer threads, BeginMeasurement, OnPortRemoved and
// OpenLoopAdapterPort on the UI thread, the rest on any of these. The link's
// state and its pending bytes are under its own mutex, which is never held
// while it sleeps, writes to the port, calls a hook or calls run control. A
// timer routine acts only while its timer is still the link's current one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "instrument/adapter_dispatch.h"
#include "instrument/serial_link.h"
#include "platform/timers/timers.h"

namespace instrument {

// The adapter's port is present.
extern std::atomic<bool> LoopAdapterPresent;
// The loop's stop routine asks a start that is about to happen to give up.
extern std::atomic<bool> AdapterStopRequested;

inline constexpr std::uint8_t kAdapterVoltageCommand = 0x71;
inline constexpr std::uint8_t kAdapterStartCommand = 0x7A;
inline constexpr std::uint8_t kAdapterAck = 0x06;
inline constexpr std::uint8_t kAdapterNak = 0x15;
inline constexpr std::uint8_t kAdapterStopSignal = 0x10;
// Pending bytes of a complete answer, the leading 0x06 counted.
inline constexpr std::size_t kAdapterVoltageAnswerSize = 12;
inline constexpr std::size_t kAdapterMeasurementAnswerSize = 46;

// Codes the link hands to the loop page.
inline constexpr int kAdapterReadyCode = 500;
inline constexpr int kAdapterNotReadyCode = 501;
inline constexpr int kAdapterStatusBase = 550;
inline constexpr int kAdapterOutOfWindowCode = 555;
inline constexpr int kAdapterStopCode = 590;

// Timing.
inline constexpr std::uint32_t kAdapterBeginCheckMs = 2000;
inline constexpr std::uint32_t kAdapterVoltageAnswerMs = 2000;
inline constexpr std::uint32_t kAdapterSettleMs = 200;
inline constexpr std::uint32_t kAdapterCloseMs = 200;
inline constexpr std::uint32_t kAdapterNextCycleMs = 1200;
inline constexpr std::uint32_t kAdapterAfterResultMs = 1000;
inline constexpr std::uint32_t kAdapterStartPauseMs = 1000;
inline constexpr std::uint32_t kAdapterMeasurementAnswerMs = 5000;
inline constexpr std::uint32_t kAdapterRetryMs = 5000;
inline constexpr std::uint32_t kAdapterNakPauseMs = 1000;

// A frame to the adapter with its checksum.
std::vector<std::uint8_t> BuildAdapterFrame(std::span<const std::uint8_t> data);
// 256 - ((0x01 + 0x0A + L + the data bytes) mod 256), 0 for 256.
std::uint8_t AdapterChecksum(std::span<const std::uint8_t> data);
// (a x 256 + b) x 10^c, c a signed byte.
float DecodeAdapterValue(std::uint8_t a, std::uint8_t b, std::uint8_t c);
// The voltage windows, boundaries included: while idle L-L 174-460 V,
// L-N and L-PE 100-265 V; at the start of a measurement L-L 100-460 V.
// Another mode is outside every window.
bool InAdapterIdleWindow(int mode, float volts);
bool InAdapterStartWindow(int mode, float volts);
// The end of the data in a received block: the index of the first run of
// three FillerByte bytes (searched from 0 to size - 3); 0 when there is none.
std::size_t AdapterEndOfData(const std::uint8_t* block, std::size_t size = kReceiveBlockSize);

// What the link asks of the shell, the loop page and the device scan.
struct LoopAdapterHooks {
  std::function<bool()> loopPageShown;  // the loop page is the shown page
  std::function<int()> loopMode;        // ZlineLoopUI::GetMode
  // ZlineLoopUI::OnBoardError with a message holding only this code.
  std::function<void(int code)> handToPage;
  // PassMessageToZlinePage with a message holding only this code.
  std::function<void(int code)> passToPage;
  // The adapter's result: the page keeps R and X and evaluates the loop
  // value with the last voltage (ZlineLoopUI::EvaluateLoopResult).
  std::function<void(float z, float r, float x, float volts)> showResult;
  // The loop page's result box holds a measured value.
  std::function<bool()> resultBoxHasValue;
  std::function<void()> scanDevices;  // ScanDevices
  std::function<bool()> usbCalibMode;
  std::function<void()> clearSupplyOk;
};

class LoopAdapterLink {
 public:
  // The port is "COM0:" on the CEDDK hardware, else "COM6:".
  explicit LoopAdapterLink(bool ceddkHardware = false);
  ~LoopAdapterLink();
  LoopAdapterLink(const LoopAdapterLink&) = delete;
  LoopAdapterLink& operator=(const LoopAdapterLink&) = delete;

  void SetHooks(LoopAdapterHooks hooks);
  // Changes some members of the installed hooks and keeps the others (the
  // loop page adds its own to the program's).
  void UpdateHooks(const std::function<void(LoopAdapterHooks&)>& change);
  SerialLink& Port() { return port_; }
  const std::string& PortName() const { return portName_; }
  // The receiver the port's listener hands its blocks to (calibration
  // forwarding through `calibration`, the adapter's own bytes here).
  std::shared_ptr<LinkReceiver> MakeReceiver(std::shared_ptr<AdapterDispatchHooks> calibration);

  // Arrival of the port, or the loop page's configuration in an adapter
  // mode: adapter mode on, connect wanted, not armed, nothing pending, and a
  // connect check 2 s later.
  void BeginMeasurement();
  void ConnectCheck();
  // One voltage request: (re)opens the port at 9600 8N1, waits 200 ms, sends
  // 0x71 and waits 2 s for the answer. Nothing while connect is not wanted.
  void Connect();
  // The calibration pass-through: 115200 8N1, LF as event character.
  bool OpenLoopAdapterPort();
  void SendFrame(const std::uint8_t* data, std::size_t n);
  void SendAck();
  // A complete answer: 11 bytes of a voltage answer from pending byte 0, or
  // 45 bytes of a measurement answer from pending byte 1.
  void OnReceive(const std::uint8_t* bytes, std::size_t count);
  void OnAdapterNak();
  // START in an adapter mode: the run is on and waits for the next voltage.
  void ArmMeasurement();
  void StartAdapterMeasurement();
  void AnswerTimeout();
  void ClosePort();
  void OnPortRemoved();
  // The adapter mode is on and page 9 is shown (after a device scan).
  bool IsActive();
  void SetValueField(std::function<void(float)> field);
  void ShowVoltage(float volts);

  // The adapter-mode flag ("connected" to the loop page).
  bool AdapterModeOn() const;
  void SetAdapterMode(bool on);
  bool Armed() const;
  // A voltage cycle is under way: an answer awaited, a close or connect
  // check pending, or an answer being handled.
  bool CycleUnderWay() const;
  // Page 9 shown (a return included) or an adapter mode selected: with the
  // adapter present and the mode 11-13, starts the voltage cycle unless one
  // is under way, so that it never runs twice.
  void EnsureVoltageCycle();

  // The adapter's own bytes of one block (outside calibration): the signals,
  // the end of data, the pending bytes and the hand-over of a complete
  // answer. `block` holds kReceiveBlockSize bytes.
  void OnAdapterBlock(const std::uint8_t* block, std::size_t n);
  void ClearPending();
  std::vector<std::uint8_t> PendingBytes() const;
  float MainsVoltage() const;

  // Kills the link's timers and closes its port (shutdown and tests).
  void Shutdown();

 private:
  enum class Timer { Answer, Close, Check };
  // Replaces the timer of that kind; call without the mutex.
  void Arm(Timer which, std::uint32_t ms);
  void Kill(Timer which);
  // Clears the timer slot when `id` is still current; false for a stale one.
  bool Take(Timer which, platform::TimerId id);
  platform::TimerId& Slot(Timer which);
  int Mode() const;
  bool LoopPageShown() const;
  void Hand(int code);
  void Pass(int code);
  // Ends a run the link stops: StopRequested set first, armed cleared.
  void EndRun();
  LoopAdapterHooks Hooks() const;

  const std::string portName_;
  SerialLink port_;

  mutable std::mutex mutex_;  // guards everything below
  LoopAdapterHooks hooks_;
  std::function<void(float)> valueField_;
  float mainsVoltage_ = 0;
  bool adapterMode_ = false;
  bool connectWanted_ = false;
  bool armed_ = false;
  int expected_ = 0;  // 0 voltage answer, 1 measurement answer
  bool handling_ = false;
  std::vector<std::uint8_t> pending_;
  platform::TimerId answerTimer_ = 0;
  platform::TimerId closeTimer_ = 0;
  platform::TimerId checkTimer_ = 0;
};

// The program's one link, installed by start-up (null before).
void SetLoopAdapterLink(LoopAdapterLink* link);
LoopAdapterLink* GetLoopAdapterLink();

}  // namespace instrument
