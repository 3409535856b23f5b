#include "instrument/bluetooth_link.h"

#include <cstring>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/core/hardware.h"
#include "platform/core/thread.h"

namespace instrument {

std::atomic<int> ModuleReady{0};
std::atomic<int> ModuleSetupStep{0};

namespace {

std::atomic<platform::GpioHandle> gResetDriver{platform::kInvalidGpio};
std::atomic<SerialLink*> gLink{nullptr};
std::atomic<bool> gStarted{false};

bool Starts(const std::uint8_t* block, std::string_view text) {
  return std::memcmp(block, text.data(), text.size()) == 0;
}

// What the module is sent for its next "AOK", by the step it had reached.
const char* SettingAfter(int step) {
  switch (step) {
    case 0: return "SF,1\n";
    case 1: return "SA,0\n";
    case 2: return "SN,MELKARIS3\n";
    case 3: return "---\n";
    default: return nullptr;
  }
}

void DriveReset(int level) {
  if (platform::IsCeddkHardware()) {
    const platform::GpioHandle h = gResetDriver.load();
    if (level) {
      platform::GpioDriveHigh(h, kCeddkBluetoothResetPin);
    } else {
      platform::GpioDriveLow(h, kCeddkBluetoothResetPin);
    }
  } else {
    platform::SetPinLevel(kBluetoothResetPin, level);
  }
}

// The module's connection-state input; -1 when it cannot be read (no CEDDK
// driver handle).
int ConnectionLevel() {
  if (platform::IsCeddkHardware()) {
    const platform::GpioHandle h = gResetDriver.load();
    return h == platform::kInvalidGpio ? -1 : platform::GpioRead(h, kCeddkBluetoothLinkPin);
  }
  return platform::GetPinLevel(kBluetoothLinkPin);
}

}  // namespace

bool BluetoothReceiver::OnBlock(SerialLink& link, const std::uint8_t* block, std::size_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The block is the n bytes and filler, so a test never matches bytes of an
  // earlier read; the request buffer keeps what earlier traffic left behind
  // the new bytes, and only these n bytes are unpacked.
  std::memcpy(requestBuffer_.data(), block, n);
  if (block[0] == 'Z') {
    link.SendText("ECHO\r\n");
    return false;
  }
  if (Starts(block, "CMD") && ModuleSetupStep.load() == 0) {
    ModuleReady = 1;
    link.SendText("SA,1\n");
    return false;
  }
  if (Starts(block, "AOK")) {
    const int step = ModuleSetupStep.fetch_add(1);
    if (const char* next = SettingAfter(step)) link.SendText(next);
    return false;
  }
  HandleRequests(link, block, n);
  return true;
}

bool BluetoothReceiver::ConnectionChanged() {
  const int level = ConnectionLevel();
  if (level < 0) return false;
  const bool changed = connection_ >= 0 && level != connection_;
  connection_ = level;
  return changed;
}

void BluetoothReceiver::DropQueued(SerialLink& link) {
  piece_.clear();
  link.Purge(platform::SerialPort::PURGE_RXCLEAR);
  platform::DebugOutA("PC link: the peer changed, its queued requests dropped\r");
}

void BluetoothReceiver::HandleRequests(SerialLink& link, const std::uint8_t* block, std::size_t n) {
  // A peer that went away since the last look sent these bytes; a peer that
  // just came sends its first request.
  if (ConnectionChanged() && connection_ == 0) {
    DropQueued(link);
    return;
  }
  // The piece of an earlier read goes in front, unless it is stale or this
  // read starts a whole request of its own (the PC gave up on the piece).
  const std::uint64_t now = platform::MonotonicMs();
  std::vector<std::uint8_t> bytes;
  if (!piece_.empty() && now - pieceAtMs_ <= kPcPieceKeepMs && PcLinkCommand::WholeRequestLength(block, n) == 0) {
    bytes = std::move(piece_);
  }
  piece_.clear();
  bytes.insert(bytes.end(), block, block + n);

  // Each whole request is answered in turn. Bytes that start none (noise, a
  // damaged frame) are dropped at once: left behind they would stand in
  // front of the next request, which then went unanswered or answered the
  // one before. The start of a request that this read cut short, with
  // nothing whole after it, is kept for the next read.
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  std::size_t answered = 0;
  std::size_t keepFrom = size;
  while (at < size) {
    const std::size_t length = PcLinkCommand::WholeRequestLength(&bytes[at], size - at);
    if (length == 0) {
      if (keepFrom == size && PcLinkCommand::StartsRequest(&bytes[at], size - at)) keepFrom = at;
      ++at;
      continue;
    }
    keepFrom = size;
    if (answered == kPcMaxRequestsPerRead) {
      platform::DebugOutA("PC link: more requests in one read than are answered, the rest dropped\r");
      return;
    }
    if (ConnectionChanged()) {
      DropQueued(link);
      return;
    }
    PcRequest request;
    PcLinkCommand::UnpackRequest(&bytes[at], length, &request);
    AnswerRequest(link, request);
    ++answered;
    at += length;
  }
  if (keepFrom < size) {
    piece_.assign(bytes.begin() + static_cast<long>(keepFrom), bytes.end());
    pieceAtMs_ = now;
  }
}

void BluetoothReceiver::AnswerRequest(SerialLink& link, const PcRequest& request) {
  const std::uint8_t ack = kPcAck;
  link.WriteBytes(&ack, 1);
  platform::Sleep(kPcReplyDelayMs);
  PcReply reply;
  PcLinkCommand::Dispatch(request, &reply);
  if (reply.send) {
    const std::size_t length =
        reply.longFrame
            ? PcLinkCommand::BuildLongFrame(reply.payload.data(), reply.payload.size(), requestBuffer_.data())
            : PcLinkCommand::BuildShortFrame(reply.payload.data(), reply.payload.size(), requestBuffer_.data());
    link.WriteBytes(requestBuffer_.data(), length);
  }
  requestBuffer_.fill(0);
}

void SetBluetoothResetDriver(platform::GpioHandle handle) { gResetDriver = handle; }

void PulseBluetoothReset() {
  DriveReset(1);
  platform::Sleep(kResetPulseHalfMs);
  DriveReset(0);
  platform::Sleep(kResetPulseHalfMs);
  DriveReset(1);
}

int RunBluetoothBringUp(SerialLink& link) {
  platform::Sleep(kBringUpStartWaitMs);
  link.SetReceiver(std::make_shared<BluetoothReceiver>());
  link.Open("COM2:", 0, 0);
  link.SetLine(115200, 8, 0, 0);
  platform::Sleep(kBringUpResetWaitMs);
  PulseBluetoothReset();
  platform::Sleep(kBringUpResetWaitMs);
  for (int i = 0; i < kProbeCount && ModuleReady.load() == 0; ++i) {
    link.SendText("$");
    platform::Sleep(kProbePeriodMs);
  }
  return 0;
}

int BluetoothBringUp() {
  // Kept for the life of the program and never destroyed, so the end of the
  // program does not wait for its listener.
  auto* link = new SerialLink();
  gLink = link;
  return RunBluetoothBringUp(*link);
}

void StartBluetoothBringUp() {
  if (gStarted.exchange(true)) return;
  platform::StartThread([] { BluetoothBringUp(); });
}

SerialLink* BluetoothLink() { return gLink.load(); }

}  // namespace instrument
