// remote-api-host: the device's remote-API service for the run command and
// the system tests. Serves $KALVOR_ROOT/dev/remote-api until SIGINT or
// SIGTERM. Prints "remote-api-host: ready" once it listens.
// Exit status: 0 after a signal, 2 when the socket cannot be made.
#include <signal.h>

#include <cstdio>

#include "sim/remote/remote_api_host.h"

int main() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  sim::remote::RemoteApiHost host;
  if (!host.Start()) {
    std::fprintf(stderr, "remote-api-host: cannot listen on dev/remote-api\n");
    return 2;
  }
  std::printf("remote-api-host: ready\n");
  std::fflush(stdout);
  int signal = 0;
  sigwait(&signals, &signal);
  host.Stop();
  return 0;
}
