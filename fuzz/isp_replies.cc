// The boot loader's replies as the board flasher receives them: a run of
// answers, each counted into the lines its command wants by the flasher's own
// receive (the bytes behind the wanted lines kept for the next answer), then
// stripped and read for the echo and the return code. Each answer's bytes
// come through the half-duplex read-back buffer, which the receive reads as
// it reads the port. Input per answer: the wanted line count, the command's
// index, then one read (fuzz::Input::Read, at most 256 bytes).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "flasher/flasher.h"
#include "flasher/isp_protocol.h"
#include "fuzz/fuzz_support.h"

namespace {

const char* const kCommands[] = {"?", "Synchronized\r\n", "12000\r\n", "A 0\r\n", "U 23130\r\n", "J\r\n",
                                 "K\r\n", "P 0 29\r\n", "E 0 29\r\n", "W 268435968 1080\r\n", "OK\r\n",
                                 "C 0 268435968 4096\r\n", "M 0 268435968 4096\r\n", "R 0 4\r\n", "G 0 T\r\n"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::UseVirtualClock();
  fuzz::Input in(data, size);
  flasher::FlasherJob job;
  job.halfDuplex = 1;
  while (!in.Empty()) {
    const int wanted = in.Byte() % 4 + 1;
    const std::string_view command = kCommands[in.Byte() % (sizeof kCommands / sizeof kCommands[0])];
    const std::string read = in.Read(sizeof job.link.echo - 1);
    std::memcpy(job.link.echo, read.data(), read.size());
    job.link.echo[read.size()] = '\0';
    job.link.echoRead = 0;
    // The answer buffer of the flasher's commands.
    char answer[400];
    const std::size_t n = flasher::ReceiveIspLines(job, answer, sizeof answer - 1, wanted, 3);
    if (n >= sizeof answer || answer[n] != '\0') __builtin_trap();
    const std::string_view text = flasher::CText(answer, n);
    const std::string stripped = flasher::StripIspAnswer(text);
    const int code = flasher::GetIspReturnCode(stripped);
    if (code < 0 || code > 255) __builtin_trap();
    const bool accepted = flasher::IsIspCommandAccepted(command, text);
    fuzz::Touch(stripped.data(), stripped.size());
    fuzz::Touch(&accepted, 1);
  }
  return 0;
}
