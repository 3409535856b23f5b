#include "instrument/bluetooth_link.h"

#include <cstring>
#include <string_view>

#include "platform/core/clock.h"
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
  // The PC link: each whole request in the read is answered in turn. Bytes
  // that start none (noise, a frame cut short or damaged) are dropped at
  // once: left behind they would stand in front of the next request, which
  // then went unanswered or answered the one before. Reading on while the
  // port fills whole blocks leaves nothing of a long burst behind either.
  // A request over the edge of two blocks is dropped; only a burst of more
  // than 270 bytes can bring one there.
  const std::uint8_t* at = block;
  std::size_t left = n;
  while (left > 0) {
    const std::size_t length = PcLinkCommand::WholeRequestLength(at, left);
    if (length == 0) {
      ++at;
      --left;
      continue;
    }
    PcRequest request;
    PcLinkCommand::UnpackRequest(at, length, &request);
    AnswerRequest(link, request);
    at += length;
    left -= length;
  }
  return true;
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
