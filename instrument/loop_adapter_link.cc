/*
 * Drives the loop adapter through a repeating voltage cycle built on three one-shot timers: a
 * connect check opens the port and sends the request, and the answer schedules the port's closing
 * and the next check. A START merely sets a flag; the next voltage answer then branches into the
 * measurement, whose answer or timeout ends the run. Received bytes collect in a pending buffer
 * until their number fits the awaited answer, and only then are they decoded. State shared by the
 * listener, timer and UI threads is copied out under the mutex before a hook, the port or run
 * control is used.
 */
#include "instrument/loop_adapter_link.h"

#include <cmath>

#include "instrument/run_control.h"
#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/core/text.h"

namespace instrument {

// Here it turns true when an acknowledge arrives and false when the port fails to open. While it
// is false the voltage cycle does not renew itself.
std::atomic<bool> LoopAdapterPresent{false};
// A request good for one start: StartAdapterMeasurement consumes it, and ArmMeasurement drops a
// leftover one so that it cannot cancel the new run.
std::atomic<bool> AdapterStopRequested{false};

namespace {

constexpr std::uint8_t kFrameStart = 0x01;
constexpr std::uint8_t kFrameEnd1 = 0x0A;
constexpr std::uint8_t kFrameEnd2 = 0x04;

std::atomic<LoopAdapterLink*> g_link{nullptr};

bool IsAdapterMode(int mode) { return mode >= 11 && mode <= 13; }

// The receiver of the adapter's port: calibration text goes on through the
// shared adapter receiver, everything else to the link.
class LinkHooks : public AdapterDispatchHooks {
 public:
  // The link is held by reference and must outlive the receiver. The calibration hooks may be
  // null: calibration mode then reads as off and forwarded text is dropped.
  LinkHooks(LoopAdapterLink& link, std::shared_ptr<AdapterDispatchHooks> calibration)
      : link_(link), calibration_(std::move(calibration)) {}
  bool UsbCalibMode() override { return calibration_ && calibration_->UsbCalibMode(); }
  void ForwardToBoard(std::string_view text) override {
    if (calibration_) calibration_->ForwardToBoard(text);
  }
  void OnAdapterBlock(const std::uint8_t* block, std::size_t n) override { link_.OnAdapterBlock(block, n); }

 private:
  LoopAdapterLink& link_;
  std::shared_ptr<AdapterDispatchHooks> calibration_;
};

}  // namespace

std::uint8_t AdapterChecksum(std::span<const std::uint8_t> data) {
  // The length byte is part of the sum, the closing 0x04 is not. For the single byte 0x71: 1 + 10
  // + 5 + 113 = 129, and 256 - 129 = 127 (0x7F). The outer modulo turns 256 into 0 when the sum is
  // a multiple of 256.
  unsigned sum = kFrameStart + kFrameEnd1 + static_cast<unsigned>(data.size() + 4);
  for (std::uint8_t b : data) sum += b;
  return static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

std::vector<std::uint8_t> BuildAdapterFrame(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> frame;
  // Five bytes surround the data: start, length, checksum and two end bytes. The length must fit
  // one byte, so the data may have at most 251 bytes. The request 0x71 becomes 01 05 71 7F 0A 04.
  frame.reserve(data.size() + 5);
  frame.push_back(kFrameStart);
  frame.push_back(static_cast<std::uint8_t>(data.size() + 4));
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(AdapterChecksum(data));
  frame.push_back(kFrameEnd1);
  frame.push_back(kFrameEnd2);
  return frame;
}

float DecodeAdapterValue(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  // The mantissa is unsigned, the exponent signed. Bytes 0x09, 0x01, 0xFF give 9 x 256 + 1 = 2305
  // and an exponent of -1, so 230.5.
  const float mantissa = static_cast<float>(a * 256 + b);
  return mantissa * std::pow(10.0f, static_cast<float>(static_cast<std::int8_t>(c)));
}

bool InAdapterIdleWindow(int mode, float volts) {
  if (mode == 11) return volts >= 174.0f && volts <= 460.0f;
  if (mode == 12 || mode == 13) return volts >= 100.0f && volts <= 265.0f;
  return false;
}

// Wider than the idle window for mode 11 alone: at 150 V the page is told "not ready", yet an
// armed measurement still goes out.
bool InAdapterStartWindow(int mode, float volts) {
  if (mode == 11) return volts >= 100.0f && volts <= 460.0f;
  if (mode == 12 || mode == 13) return volts >= 100.0f && volts <= 265.0f;
  return false;
}

std::size_t AdapterEndOfData(const std::uint8_t* block, std::size_t size) {
  // Written as i + 2 < size so that a size below 3 does not wrap around. A result of 0 also arises
  // when the block begins with filler; the caller treats both as no data.
  for (std::size_t i = 0; i + 2 < size; ++i) {
    if (block[i] == FillerByte && block[i + 1] == FillerByte && block[i + 2] == FillerByte) return i;
  }
  return 0;
}

LoopAdapterLink::LoopAdapterLink(bool ceddkHardware) : portName_(ceddkHardware ? "COM0:" : "COM6:") {}

LoopAdapterLink::~LoopAdapterLink() { Shutdown(); }

// The timers go first, so that a pending connect check does not reopen the port after it is
// closed.
void LoopAdapterLink::Shutdown() {
  Kill(Timer::Answer);
  Kill(Timer::Close);
  Kill(Timer::Check);
  port_.Close();
}

void LoopAdapterLink::SetHooks(LoopAdapterHooks hooks) {
  std::lock_guard<std::mutex> lock(mutex_);
  hooks_ = std::move(hooks);
}

// The change runs with the mutex held, so it may only edit the struct it is given. Calling a link
// method that locks would block on the same non-recursive mutex.
void LoopAdapterLink::UpdateHooks(const std::function<void(LoopAdapterHooks&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  change(hooks_);
}

// Hands out a copy so that hooks run without the lock. A hook replaced in the meantime may
// therefore still be called once from an older copy.
LoopAdapterHooks LoopAdapterLink::Hooks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hooks_;
}

std::shared_ptr<LinkReceiver> LoopAdapterLink::MakeReceiver(std::shared_ptr<AdapterDispatchHooks> calibration) {
  return std::make_shared<AdapterReceiver>(std::make_shared<LinkHooks>(*this, std::move(calibration)));
}

// Returns a reference to guarded state: the caller holds the mutex for as long as it uses it.
platform::TimerId& LoopAdapterLink::Slot(Timer which) {
  switch (which) {
    case Timer::Answer: return answerTimer_;
    case Timer::Close: return closeTimer_;
    default: return checkTimer_;
  }
}

// The slot is emptied before the timer is killed, so a callback that has already fired finds
// another id in Take and gives up. The kill itself is made outside the mutex, which such a
// callback may be waiting for.
void LoopAdapterLink::Kill(Timer which) {
  platform::TimerId id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = Slot(which);
    Slot(which) = 0;
  }
  if (id) platform::TimeKillEvent(id);
}

void LoopAdapterLink::Arm(Timer which, std::uint32_t ms) {
  Kill(which);
  // The slot is written under the mutex before the callback can look at it:
  // the callback takes the same mutex first.
  std::lock_guard<std::mutex> lock(mutex_);
  const platform::TimerId id = platform::TimeSetEvent(
      ms, 10,
      [this, which](platform::TimerId fired) {
        if (!Take(which, fired)) return;
        switch (which) {
          case Timer::Answer: AnswerTimeout(); break;
          case Timer::Close: ClosePort(); break;
          case Timer::Check: ConnectCheck(); break;
        }
      },
      platform::TimerKind::OneShot);
  Slot(which) = id;
}

// Emptying the slot marks the timer as spent, so CycleUnderWay no longer counts it and the routine
// can arm the same kind again.
bool LoopAdapterLink::Take(Timer which, platform::TimerId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Slot(which) != id) return false;
  Slot(which) = 0;
  return true;
}

// Without a hook the mode is 0, which is no adapter mode and lies outside both voltage windows.
int LoopAdapterLink::Mode() const {
  const LoopAdapterHooks h = Hooks();
  return h.loopMode ? h.loopMode() : 0;
}

bool LoopAdapterLink::LoopPageShown() const {
  const LoopAdapterHooks h = Hooks();
  return h.loopPageShown && h.loopPageShown();
}

void LoopAdapterLink::Hand(int code) {
  const LoopAdapterHooks h = Hooks();
  if (h.handToPage) h.handToPage(code);
}

void LoopAdapterLink::Pass(int code) {
  const LoopAdapterHooks h = Hooks();
  if (h.passToPage) h.passToPage(code);
}

// Can be called when the run may already have ended: it then just disarms. StopRequested has to be
// set before StopMeasurement.
void LoopAdapterLink::EndRun() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = false;
  }
  if (!Run().MeasurementRunning) return;
  Run().StopRequested = true;
  StopMeasurement();
}

void LoopAdapterLink::BeginMeasurement() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    adapterMode_ = true;
    // This is the one place that allows connecting again after OpenLoopAdapterPort or
    // OnPortRemoved has forbidden it.
    connectWanted_ = true;
    armed_ = false;
    pending_.clear();
  }
  Arm(Timer::Check, kAdapterBeginCheckMs);
}

void LoopAdapterLink::ConnectCheck() {
  // If a condition fails, no timer is armed and the cycle rests until EnsureVoltageCycle or
  // BeginMeasurement starts it again.
  if (LoopPageShown() && IsAdapterMode(Mode()) && LoopAdapterPresent) Connect();
}

void LoopAdapterLink::Connect() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connectWanted_) return;
  }
  // Armed before the port is opened, so the 2000 ms include the 200 ms settling time and leave
  // about 1800 ms for the answer. After a failed open the timeout still ends a run, but schedules
  // no retry.
  Arm(Timer::Answer, kAdapterVoltageAnswerMs);
  if (!port_.IsOpen()) {
    if (port_.Open(portName_) != 0) {
      LoopAdapterPresent = false;
      return;
    }
  }
  port_.SetLine(9600, 8, 0, 0);
  port_.SetHandshaking(0);
  platform::Sleep(kAdapterSettleMs);
  // The answer is awaited before the request goes out: the adapter may
  // answer (and its answer start a measurement, which awaits the next
  // answer) before the write returns.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    expected_ = 0;
  }
  const std::uint8_t command = kAdapterVoltageCommand;
  SendFrame(&command, 1);
}

bool LoopAdapterLink::OpenLoopAdapterPort() {
  // Closed first because the voltage cycle may have it open at 9600 baud. Once the open succeeds,
  // connectWanted_ goes false, which keeps a later check from setting the line back.
  port_.Close();
  if (port_.Open(portName_) != 0) {
    LoopAdapterPresent = false;
    return false;
  }
  port_.SetLine(115200, 8, 0, 0);
  port_.SetHandshaking(0);
  port_.SetEventCharacter('\n', false);
  port_.SetEventMask(platform::SerialPort::EV_RXFLAG);
  std::lock_guard<std::mutex> lock(mutex_);
  connectWanted_ = false;
  return true;
}

void LoopAdapterLink::SendFrame(const std::uint8_t* data, std::size_t n) {
  const LoopAdapterHooks h = Hooks();
  // During calibration the port carries other traffic, so the frame is dropped silently and the
  // caller gets no sign of it.
  if (h.usbCalibMode && h.usbCalibMode()) return;
  const std::vector<std::uint8_t> frame = BuildAdapterFrame(std::span<const std::uint8_t>(data, n));
  port_.WriteBytes(frame.data(), frame.size());
}

void LoopAdapterLink::SendAck() {
  // The acknowledge goes out as a bare byte, without start byte, length or checksum.
  const std::uint8_t ack = kAdapterAck;
  port_.WriteBytes(&ack, 1);
}

// Runs on the listener thread and reads the bytes according to expected_, not to their content.
// Both branches renew the cycle by arming the close and the next check, except when an armed
// measurement takes over.
void LoopAdapterLink::OnReceive(const std::uint8_t* bytes, std::size_t count) {
  Kill(Timer::Answer);
  int expected;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    expected = expected_;
  }
  if (expected == 0) {
    // The voltage is decoded from bytes 3 to 5, so a shorter answer is ignored.
    if (count < 6) return;
    const float volts = DecodeAdapterValue(bytes[3], bytes[4], bytes[5]);
    bool armed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      mainsVoltage_ = volts;
      armed = armed_;
    }
    const LoopAdapterHooks h = Hooks();
    // A measured result in the box is not overwritten by the idle voltage.
    if (!(h.resultBoxHasValue && h.resultBoxHasValue())) ShowVoltage(volts);
    platform::DebugOutA(platform::Format("RX VOLTAGE: %f\r", static_cast<double>(volts)));
    // No acknowledge and no close here: the port stays open for the start command. The pending
    // bytes are cleared first because the measurement answer collects in the same buffer.
    if (armed) {
      ClearPending();
      Hand(kAdapterNotReadyCode);
      StartAdapterMeasurement();
      return;
    }
    // The port closes after 200 ms and the next check comes after 1200 ms, so it stays closed for
    // about a second between requests.
    Arm(Timer::Close, kAdapterCloseMs);
    Arm(Timer::Check, kAdapterNextCycleMs);
    // In mode 11, 180 V reports code 500 and 160 V code 501. During a run the page is not given
    // this code.
    const int code = InAdapterIdleWindow(Mode(), volts) ? kAdapterReadyCode : kAdapterNotReadyCode;
    if (!Run().MeasurementRunning) Hand(code);
    SendAck();
  } else {
    // The last value ends at byte 11, so fewer than 12 bytes cannot be decoded.
    if (count < 12) return;
    SendAck();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      armed_ = false;
    }
    Arm(Timer::Close, kAdapterCloseMs);
    Arm(Timer::Check, kAdapterAfterResultMs);
    const int status = bytes[2];
    if (status != 0) {
      // The run ends through the page's handling of the status; where the
      // page has no row for it, the link ends it.
      if (Run().MeasurementRunning) Run().StopRequested = true;
      // A status of 3 reaches the page as 553. EndRun afterwards has no run to stop if the page
      // has already ended it.
      Pass(kAdapterStatusBase + status);
      ClearPending();
      EndRun();
    } else {
      const LoopAdapterHooks h = Hooks();
      if (h.clearSupplyOk) h.clearSupplyOk();
      // The three values share one scale: bytes 0x01, 0xF4, 0x00 decode to 500 and become 0.5.
      const float z = DecodeAdapterValue(bytes[3], bytes[4], bytes[5]) / 1000.0f;
      const float r = DecodeAdapterValue(bytes[6], bytes[7], bytes[8]) / 1000.0f;
      const float x = DecodeAdapterValue(bytes[9], bytes[10], bytes[11]) / 1000.0f;
      float volts;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        volts = mainsVoltage_;
      }
      // Set before the page gets the result and before StopMeasurement, so both see a run that is
      // meant to end. The voltage passed along is the one from the answer that started this
      // measurement.
      Run().StopRequested = true;
      if (h.showResult) h.showResult(z, r, x, volts);
      StopMeasurement();
      std::lock_guard<std::mutex> lock(mutex_);
      expected_ = 0;
    }
  }
  ClearPending();
}

void LoopAdapterLink::OnAdapterNak() {
  platform::Sleep(kAdapterNakPauseMs);
  {
    // The request about to go out is for the voltage, whatever was awaited
    // before; set first, as in Connect.
    std::lock_guard<std::mutex> lock(mutex_);
    expected_ = 0;
    pending_.clear();
  }
  const std::uint8_t command = kAdapterVoltageCommand;
  SendFrame(&command, 1);
}

// The run flags are set before armed_, because a voltage answer on the listener thread may start
// the measurement as soon as it sees armed_.
void LoopAdapterLink::ArmMeasurement() {
  Run().MeasurementRunning = true;
  SetStopAllowed(true);
  AdapterStopRequested = false;
  std::lock_guard<std::mutex> lock(mutex_);
  armed_ = true;
}

// Called from OnReceive, so its pause holds up the listener thread. handling_ keeps CycleUnderWay
// true during the pause, when the answer timer is already dead; otherwise EnsureVoltageCycle could
// begin a second cycle.
void LoopAdapterLink::StartAdapterMeasurement() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    expected_ = 1;
    handling_ = true;
  }
  platform::Sleep(kAdapterStartPauseMs);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handling_ = false;
  }
  // The exchange reads and clears the request in one step. Giving up only disarms and returns to
  // the voltage cycle; the run itself is not ended here.
  if (AdapterStopRequested.exchange(false)) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      armed_ = false;
      expected_ = 0;
    }
    Arm(Timer::Check, kAdapterNextCycleMs);
    return;
  }
  const int mode = Mode();
  if (IsAdapterMode(mode)) Hand(kAdapterNotReadyCode);
  float volts;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    volts = mainsVoltage_;
  }
  // At 90 V, for instance, no command is sent in any mode: the page gets code 555 and the run
  // ends.
  if (!InAdapterStartWindow(mode, volts)) {
    if (Run().MeasurementRunning) Run().StopRequested = true;
    Hand(kAdapterOutOfWindowCode);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.clear();
      expected_ = 0;
    }
    Arm(Timer::Close, kAdapterCloseMs);
    EndRun();
    // Back to the voltage cycle, as after every other end.
    Arm(Timer::Check, kAdapterNextCycleMs);
    return;
  }
  // Adapters in use take the command byte alone; the prepared parameters
  // (start voltage 400.0, 230 V, the mode) are not sent.
  const std::uint8_t mode_byte = mode == 11 ? 2 : (mode == 12 ? 1 : 0);
  const std::uint8_t prepared[6] = {kAdapterStartCommand, 0x01, 0x90, 0x00, 0xE6, mode_byte};
  // The length of 1 sends the command byte alone. The frame is 01 05 7A 76 0A 04, since 1 + 10 + 5
  // + 122 = 138 and 256 - 138 = 118.
  SendFrame(prepared, 1);
  Arm(Timer::Answer, kAdapterMeasurementAnswerMs);
}

void LoopAdapterLink::AnswerTimeout() {
  port_.Purge();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    expected_ = 0;
  }
  // Comes before the presence test so that a run also ends when the adapter is gone. Only a
  // present adapter is asked again, after 5 s.
  EndRun();
  if (!LoopAdapterPresent) return;
  ClearPending();
  Arm(Timer::Close, kAdapterCloseMs);
  Arm(Timer::Check, kAdapterRetryMs);
  ShowVoltage(0.0f);
  Hand(kAdapterNotReadyCode);
}

void LoopAdapterLink::ClosePort() { port_.Close(); }

void LoopAdapterLink::OnPortRemoved() {
  Kill(Timer::Answer);
  port_.Purge();
  port_.Close();
  {
    // The close and check timers are left alone: a check that still fires finds connectWanted_
    // false and Connect returns at once.
    std::lock_guard<std::mutex> lock(mutex_);
    adapterMode_ = false;
    connectWanted_ = false;
    expected_ = 0;
    pending_.clear();
  }
  // A measurement the adapter took with it ends as an unanswered one.
  EndRun();
  if (IsAdapterMode(Mode())) Hand(kAdapterNotReadyCode);
  ShowVoltage(0.0f);
}

bool LoopAdapterLink::IsActive() {
  const LoopAdapterHooks h = Hooks();
  if (h.scanDevices) h.scanDevices();
  return AdapterModeOn() && LoopPageShown();
}

void LoopAdapterLink::SetValueField(std::function<void(float)> field) {
  std::lock_guard<std::mutex> lock(mutex_);
  valueField_ = std::move(field);
}

void LoopAdapterLink::ShowVoltage(float volts) {
  std::function<void(float)> field;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    field = valueField_;
  }
  if (field) field(volts);
}

bool LoopAdapterLink::AdapterModeOn() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return adapterMode_;
}

void LoopAdapterLink::SetAdapterMode(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  adapterMode_ = on;
}

bool LoopAdapterLink::Armed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return armed_;
}

bool LoopAdapterLink::CycleUnderWay() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // handling_ fills the gap between an answer killing its timer and the next timers being armed.
  return answerTimer_ != 0 || closeTimer_ != 0 || checkTimer_ != 0 || handling_;
}

// Looks at the timers and handling_ under one lock, then calls Connect without it, since Connect
// locks the mutex itself.
void LoopAdapterLink::EnsureVoltageCycle() {
  if (!LoopAdapterPresent || !IsAdapterMode(Mode())) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    adapterMode_ = true;
    if (answerTimer_ != 0 || closeTimer_ != 0 || checkTimer_ != 0 || handling_) return;
  }
  Connect();
}

void LoopAdapterLink::OnAdapterBlock(const std::uint8_t* block, std::size_t n) {
  (void)n;
  // Searches a full kReceiveBlockSize regardless of n, so the buffer must be that large. Three
  // filler bytes in a row end the data wherever they stand.
  const std::size_t end = AdapterEndOfData(block);
  // A refusal discards the rest of the block, repeats the voltage request after a pause and then
  // ends the run.
  if (block[0] == kAdapterNak) {
    OnAdapterNak();
    EndRun();
    return;
  }
  std::size_t start = 0;
  if (block[0] == kAdapterStopSignal) {
    start = 1;
    // A run whose stop is armed (the START release arms it) ends at the
    // first call; the page must hear of the signal all the same. The
    // measurement it ended awaits no answer: back to the voltage cycle.
    const bool running = Run().MeasurementRunning;
    if (running) {
      Kill(Timer::Answer);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
        expected_ = 0;
      }
      StopMeasurement();
      Arm(Timer::Close, kAdapterCloseMs);
      Arm(Timer::Check, kAdapterNextCycleMs);
    }
    if (LoopPageShown() && running) Hand(kAdapterStopCode);
  }
  if (block[0] == kAdapterAck) {
    LoopAdapterPresent = true;
    // An acknowledge starts a new answer, so older bytes go. The acknowledge itself stays in the
    // block and becomes pending byte 0, which the answer sizes count.
    ClearPending();
  }
  std::vector<std::uint8_t> answer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (end > start) pending_.insert(pending_.end(), block + start, block + end);
    // Past the longest answer nothing can complete any more.
    if (pending_.size() > kAdapterMeasurementAnswerSize) {
      pending_.clear();
      return;
    }
    // The count must match exactly: 12 pending bytes pass on the first 11, 46 pass on the last 45.
    // Because the measurement answer drops byte 0, its status at index 2 in OnReceive is pending
    // byte 3.
    if (pending_.size() == kAdapterVoltageAnswerSize && expected_ == 0) {
      answer.assign(pending_.begin(), pending_.begin() + 11);
    } else if (pending_.size() == kAdapterMeasurementAnswerSize && expected_ == 1) {
      answer.assign(pending_.begin() + 1, pending_.end());
    }
    // Set under the same lock that found the answer complete, before OnReceive kills the answer
    // timer, so the cycle never looks idle in between.
    if (!answer.empty()) handling_ = true;
  }
  if (answer.empty()) return;
  OnReceive(answer.data(), answer.size());
  std::lock_guard<std::mutex> lock(mutex_);
  handling_ = false;
}

void LoopAdapterLink::ClearPending() {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.clear();
}

std::vector<std::uint8_t> LoopAdapterLink::PendingBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_;
}

float LoopAdapterLink::MainsVoltage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mainsVoltage_;
}

// Stores the bare pointer without taking ownership; whoever installs a link keeps it alive while
// others can fetch it.
void SetLoopAdapterLink(LoopAdapterLink* link) { g_link = link; }
LoopAdapterLink* GetLoopAdapterLink() { return g_link; }

}  // namespace instrument
