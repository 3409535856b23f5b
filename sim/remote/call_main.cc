// remote-api-call: the PC side of the remote-API service. Sends one request
// given as hex bytes to $KALVOR_ROOT/dev/remote-api and prints the reply as
// hex bytes on one line (an empty line when the library sent no reply).
//
//   remote-api-call HEX...        e.g. remote-api-call 01 06 49 00 00 00
//
// Exit status: 0 served (also with no reply), 1 bad command line, 2 refused
// (printed as "refused" on standard error), 3 host not reachable.
#include <cstdio>
#include <string>

#include "platform/core/root.h"
#include "sim/remote/remote_api.h"

int main(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + " ";
  const auto request = sim::remote::ParseHex(text);
  if (argc < 2 || !request) {
    std::fprintf(stderr, "usage: remote-api-call HEX...   (pairs of hexadecimal digits)\n");
    return 1;
  }
  std::string why;
  const auto reply = sim::remote::Call(platform::DevPath(sim::remote::kSocketEntry), *request, &why);
  if (!reply) {
    std::fprintf(stderr, "remote-api-call: %s\n", why.c_str());
    return 3;
  }
  if (reply->status == sim::remote::Status::Refused) {
    std::fprintf(stderr, "refused\n");
    return 2;
  }
  std::printf("%s\n", sim::remote::ToHex(reply->bytes).c_str());
  return 0;
}
