// pc-sim: the PC application's requests over the Bluetooth module simulator.
//
//   pc-sim [--socket PATH] [--timeout MS] [--expect-none] COMMAND [ARGS]
//
//   identity            0x49   the identity fields
//   customers           0xB3   the customer ids
//   name ID             0xB4   the customer's name
//   counters ID         0xC5   the customer's measurement counters
//   header COUNTER      0xC6   the stored header, as hex
//   data COUNTER        0xC7   the stored measurement data, as hex
//   count ID            0xC8   the customer's number of measurements
//   raw HEX...          any bytes as they stand (no frame is built)
//
// The socket is $KALVOR_ROOT/dev/COM2.pc by default. Exit status: 0 when a
// well-formed answer came (with --expect-none: when nothing at all came),
// 1 for a bad command line, 2 when the socket cannot be reached, 3 when the
// answer is missing or malformed (a sentence on stderr says how).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/root.h"
#include "sim/pc/pc_peer.h"

namespace {

using sim::pc::Bytes;

int Usage() {
  std::fprintf(stderr,
               "usage: pc-sim [--socket PATH] [--timeout MS] [--expect-none] identity | customers | name ID |\n"
               "              counters ID | header COUNTER | data COUNTER | count ID | raw HEX...\n");
  return 1;
}

bool Int(const std::string& text, long min, long max, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end || v < min || v > max) return false;
  *out = v;
  return true;
}

std::string Hex(const Bytes& bytes, std::size_t from = 0) {
  std::string out;
  char b[4];
  for (std::size_t i = from; i < bytes.size(); ++i) {
    std::snprintf(b, sizeof b, i == from ? "%02X" : " %02X", bytes[i]);
    out += b;
  }
  return out;
}

// A zero-ended text field of the identity record.
std::string Field(const Bytes& p, std::size_t at, std::size_t size) {
  std::string out;
  for (std::size_t i = at; i < at + size && i < p.size() && p[i]; ++i) out += static_cast<char>(p[i]);
  return out;
}

int Le16(const Bytes& p, std::size_t at) { return p[at] | (p[at + 1] << 8); }

void Print(const std::string& command, const Bytes& p) {
  if (command == "identity" && p.size() == 36) {
    std::printf("tag: %s\ntester: %s\nfirmware: %s\nmodel: %s\n", Field(p, 0, 8).c_str(), Field(p, 8, 8).c_str(),
                Field(p, 16, 14).c_str(), Field(p, 30, 5).c_str());
  } else if (command == "customers") {
    std::string ids;
    for (std::size_t i = 0; i < p.size(); ++i) ids += (i ? " " : "") + std::to_string(p[i]);
    std::printf("ids: %s\n", ids.c_str());
  } else if (command == "name" && p.size() == 27) {
    std::string name;
    for (std::size_t i = 3; i + 1 < p.size(); i += 2) {
      const unsigned unit = (p[i] << 8) | p[i + 1];
      name += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    std::printf("head: %d %d %d\nname: [%s]\n", p[0], p[1], p[2], name.c_str());
  } else if (command == "counters") {
    std::string list;
    for (std::size_t i = 0; i + 1 < p.size(); i += 2) list += (i ? " " : "") + std::to_string(Le16(p, i));
    std::printf("counters: %s\n", list.c_str());
  } else if (command == "count" && p.size() == 2) {
    std::printf("count: %d\n", Le16(p, 0));
  } else {
    std::printf("bytes %zu: %s\n", p.size(), Hex(p).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string socketPath;
  long timeoutMs = 5000;
  bool expectNone = false;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--socket" && i + 1 < argc) {
      socketPath = argv[++i];
    } else if (arg == "--timeout" && i + 1 < argc) {
      if (!Int(argv[++i], 1, 600000, &timeoutMs)) return Usage();
    } else if (arg == "--expect-none") {
      expectNone = true;
    } else {
      break;
    }
  }
  if (i >= argc) return Usage();
  const std::string command = argv[i++];
  std::vector<std::string> args(argv + i, argv + argc);
  if (socketPath.empty()) socketPath = platform::DevPath("COM2.pc");

  Bytes payload;
  Bytes raw;
  long v = 0;
  if (command == "identity" && args.empty()) {
    payload = {0x49};
  } else if (command == "customers" && args.empty()) {
    payload = {0xB3};
  } else if ((command == "name" || command == "counters" || command == "count") && args.size() == 1 &&
             Int(args[0], 0, 255, &v)) {
    const std::uint8_t code = command == "name" ? 0xB4 : command == "counters" ? 0xC5 : 0xC8;
    payload = {code, static_cast<std::uint8_t>(v)};
  } else if ((command == "header" || command == "data") && args.size() == 1 && Int(args[0], -32768, 32767, &v)) {
    const std::uint8_t code = command == "header" ? 0xC6 : 0xC7;
    payload = {code, static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF)};
  } else if (command == "raw" && !args.empty()) {
    for (const std::string& a : args) {
      for (std::size_t k = 0; k + 1 < a.size() + 1; k += 2) {
        if (k + 1 >= a.size() || !Int("0x" + a.substr(k, 2), 0, 255, &v)) return Usage();
        raw.push_back(static_cast<std::uint8_t>(v));
      }
    }
  } else {
    return Usage();
  }

  sim::pc::PcPeer peer;
  std::string error;
  if (!peer.Connect(socketPath, &error)) {
    std::fprintf(stderr, "pc-sim: %s\n", error.c_str());
    return 2;
  }
  if (!peer.Send(raw.empty() ? sim::pc::RequestFrame(payload) : raw)) {
    std::fprintf(stderr, "pc-sim: the request could not be sent\n");
    return 2;
  }
  if (expectNone) {
    const Bytes got = peer.ReadAny(static_cast<int>(timeoutMs));
    if (got.empty()) return 0;
    std::fprintf(stderr, "pc-sim: %zu bytes came back where none were expected: %s\n", got.size(), Hex(got).c_str());
    return 3;
  }
  const sim::pc::Reply reply = peer.ReadReply(static_cast<int>(timeoutMs));
  if (!reply.ok) {
    std::fprintf(stderr, "pc-sim: %s\n", reply.error.c_str());
    return 3;
  }
  std::printf("frame: %s L=%zu\n", reply.longFrame ? "long" : "short", reply.frame.size());
  Print(command, reply.payload);
  return 0;
}
