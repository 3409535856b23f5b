// The boot loader's serial line: "COM1:" at 115200 8N1 with XON/XOFF, polled
// with reads that wait at most 1 ms, answers collected by counting line ends
// within a deadline.
#include <cstring>

#include "flasher/flasher.h"
#include "flasher/isp_protocol.h"
#include "platform/core/result.h"
#include "platform/serial/serial_port.h"
#include "platform/timers/timers.h"

namespace flasher {
namespace {

// Trace hook of the transport; writes nothing.
void TraceIsp(int /*level*/, const void* /*bytes*/, std::size_t /*length*/, const char* /*caption*/) {}

constexpr std::uint32_t kAllBits = 0xFFFFFFFFu;

}  // namespace

// Port and speed are fixed here; job.portWord and job.baudWord are not consulted. A failed Open
// leaves job.port empty, while a failed SetState leaves it set for CloseIspPort to release.
int OpenIspPort(FlasherJob& job) {
  platform::TimeBeginPeriod(1);
  job.port = std::make_unique<platform::SerialPort>();
  if (job.port->Open("COM1:", 32000, 32000, /*startListener=*/false) != 0) {
    job.port.reset();
    return kExitPortOpen;
  }
  platform::SerialPort::State state;
  // Read first so that the fields not set below keep their present values.
  job.port->GetState(&state);
  state.baud = 115200;
  state.dataBits = 8;
  state.parity = 0;
  state.stopBits = 0;
  state.dtr = false;
  state.rts = false;
  state.ctsFlow = false;
  state.dsrFlow = false;
  state.xonOut = true;
  state.xonIn = true;
  state.keepNull = true;
  if (job.port->SetState(state) != 0) return kExitPortSetup;
  job.port->SetMask(platform::SerialPort::EV_RXCHAR | platform::SerialPort::EV_TXEMPTY);
  // In the Win32 timeout scheme this combination returns at once with whatever has arrived, and
  // waits up to 1 ms only when nothing has. The polling loops depend on it to get back to their
  // deadline checks.
  job.port->SetReadTimeouts(kAllBits, kAllBits, 1);
  // Output held by XOFF, or by a peer that does not read, would otherwise
  // keep a write waiting for ever, and the run with it.
  job.port->SetWriteTimeouts(0, kHeldSendMs);
  return 0;
}

// Acts on the port alone: text already kept in job.link.leftover or job.link.echo survives and
// still comes first in the next line receive.
void PurgeIspPort(FlasherJob& job) {
  if (job.port) job.port->Purge(15);
}

void CloseIspPort(FlasherJob& job) {
  if (job.port) job.port->Close();
  job.port.reset();
}

int SetIspXonXoff(FlasherJob& job, bool on) {
  platform::SerialPort::State state;
  if (!job.port) return kExitPortSetup;
  job.port->GetState(&state);
  state.xonOut = on;
  state.xonIn = on;
  if (job.port->SetState(state) != 0) return kExitPortSetup;
  return 0;
}

void SendIspText(FlasherJob& job, std::string_view text) { SendIspBytes(job, text.data(), text.size()); }

// A write that times out sets link.held, and nothing in these functions clears it: later sends
// return at once and IspTimeoutExpired reports true, so a blocked line does not stall every
// following step. In half-duplex mode each byte must come back before the next one goes out, and
// the returned bytes are kept in link.echo for ReadIspPort.
void SendIspBytes(FlasherJob& job, const void* bytes, std::size_t count) {
  TraceIsp(4, bytes, count, "Sending ");
  if (!job.port || job.link.held) return;
  const auto write = [&job](const void* p, std::size_t n) {
    if (job.port->Write(p, n) == platform::ERROR_TIMEOUT) job.link.held = true;
    return !job.link.held;
  };
  if (!job.halfDuplex) {
    write(bytes, count);
    return;
  }
  IspLinkState& link = job.link;
  link.echoRead = 0;
  const auto* p = static_cast<const char*>(bytes);
  // link.echo has to hold these 256 bytes and the closing zero.
  if (count > 256) count = 256;
  // The boot loader does not echo its synchronisation request.
  const bool readBack = !(count == 1 && p[0] == '?');
  std::size_t echoed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!write(p + i, 1)) break;
    if (!readBack) continue;
    const std::uint32_t giveUp = platform::TimeGetTime() + kHalfDuplexEchoWaitMs;
    std::size_t got = 0;
    while (got == 0) {
      job.port->Read(link.echo + echoed, 1, &got);
      if (got == 0 && static_cast<std::int32_t>(giveUp - platform::TimeGetTime()) < 0) break;
    }
    if (got == 0) break;  // the line went quiet: the rest of the send is dropped
    ++echoed;
  }
  link.echo[echoed] = '\0';
}

// A kept half-duplex echo is delivered before the port is read, so receivers see echo and return
// code in the same order as in full duplex. If it exceeds limit, echoRead marks where the next
// call continues: 10 bytes with limit 4 come out as 4, 4 and 2.
std::size_t ReadIspPort(FlasherJob& job, char* buffer, std::size_t limit) {
  std::size_t count = 0;
  IspLinkState& link = job.link;
  const std::size_t pending = job.halfDuplex ? std::strlen(link.echo + link.echoRead) : 0;
  if (pending > 0) {
    if (pending <= limit) {
      std::memcpy(buffer, link.echo + link.echoRead, pending);
      count = pending;
      link.echo[0] = '\0';
      link.echoRead = 0;
    } else {
      std::memcpy(buffer, link.echo + link.echoRead, limit);
      count = limit;
      link.echoRead += limit;
    }
  } else if (job.port && limit > 0) {
    job.port->Read(buffer, limit, &count);
  }
  TraceIsp(5, buffer, count, "Read(Length=%ld): ");
  if (count == 0) TickIspTimeout(job);
  return count;
}

void StartIspTimeout(FlasherJob& job, std::uint32_t ms) { job.deadline = platform::TimeGetTime() + ms; }

// The signed difference tolerates the 32-bit clock wrapping: deadline 5 at time 0xFFFFFFFE gives
// 7, not yet expired.
bool IspTimeoutExpired(const FlasherJob& job) {
  if (job.link.held) return true;
  return static_cast<std::int32_t>(job.deadline - platform::TimeGetTime()) < 0;
}

// When each empty read waits its full 1 ms, clock and deadline close in on each other by 2 ms per
// read, so 5000 ms of silence ends after about 2500.
void TickIspTimeout(FlasherJob& job) {
  // An empty read already waited up to 1 ms; moving the deadline as well
  // makes a silent line time out sooner than nominal, as the device does.
  if (job.deadline <= 1) {
    job.deadline = 0;
  } else {
    --job.deadline;
  }
}

// The body runs at least once, so leftover text is used even when the line is held. limit includes
// the closing zero and must be at least 1, because limit - 1 is unsigned.
std::size_t ReceiveIspLines(FlasherJob& job, char* buffer, std::size_t limit, int wanted, std::uint32_t ms) {
  StartIspTimeout(job, ms);
  std::size_t length = 0;
  IspLineScan scan;
  char* leftover = job.link.leftover;
  do {
    std::size_t added = 0;
    if (leftover[0] != '\0') {
      added = std::strlen(leftover);
      if (added > limit - 1 - length) added = limit - 1 - length;
      std::memcpy(buffer + length, leftover, added);
      leftover[0] = '\0';
    } else {
      added = ReadIspPort(job, buffer + length, limit - 1 - length);
    }
    ScanIspBytes(scan, buffer, length, length + added, wanted);
    length += added;
  } while (length < limit - 1 && !IspTimeoutExpired(job) && scan.lines < wanted && !scan.stop);

  buffer[length] = '\0';
  // Bytes behind the split belong to the next answer: they move to link.leftover, where the next
  // call picks them up before it reads the port.
  if (scan.split >= 0) {
    const auto split = static_cast<std::size_t>(scan.split);
    std::size_t rest = length - split;
    if (rest > sizeof(job.link.leftover) - 1) rest = sizeof(job.link.leftover) - 1;
    std::memcpy(leftover, buffer + split, rest);
    leftover[rest] = '\0';
    buffer[split] = '\0';
    length = split;
  }
  TraceIsp(3, buffer, length, "Answer(Length=%ld): ");
  return length;
}

// Waits for two line ends, the echo and the return code. The stripped text replaces the raw answer
// in place, ready for GetIspReturnCode; it fits because stripping never lengthens a text. size
// must be at least 2.
bool SendIspCommand(FlasherJob& job, std::string_view command, char* answer, std::size_t size) {
  SendIspText(job, command);
  std::size_t length = ReceiveIspLines(job, answer, size - 1, 2, 5000);
  std::string stripped = StripIspAnswer(CText(answer, length));
  TraceIsp(3, stripped.data(), stripped.size(), "StrippedAnswer(Length=%d): ");
  std::memcpy(answer, stripped.c_str(), stripped.size() + 1);
  return IsIspCommandAccepted(command, stripped);
}

// Returns true on failure, that is when fewer than count bytes came, the opposite sense of
// SendIspCommand. The deadline covers the whole transfer, and link.leftover is not looked at.
bool ReceiveIspBytes(FlasherJob& job, std::uint8_t* buffer, std::size_t count, std::uint32_t ms) {
  StartIspTimeout(job, ms);
  std::size_t got = 0;
  while (got < count && !IspTimeoutExpired(job)) {
    got += ReadIspPort(job, reinterpret_cast<char*>(buffer) + got, count - got);
  }
  TraceIsp(5, buffer, got, "Read(Length=%ld): ");
  return got < count;
}

}  // namespace flasher
