// The loopback sockets: the server binds 127.0.0.1 only, sends to a peer
// that has gone fail without a broken-pipe signal, and the notifications.
#include "platform/net/socket.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::net {
namespace {

// A server socket on a free loopback port.
Socket Server(std::uint16_t* port) {
  const Socket s = TcpSocket();
  EXPECT_NE(s, kInvalidSocket);
  EXPECT_TRUE(BindLoopback(s, 0));
  EXPECT_TRUE(Listen(s, 10));
  *port = LocalPort(s);
  return s;
}

TEST(Sockets, StartupReportsTwoPointTwo) {
  std::uint16_t version = 0;
  EXPECT_EQ(Startup(0x0202, &version), 0);
  EXPECT_EQ(version, 0x0202);
  EXPECT_EQ(Cleanup(), 0);
}

TEST(Sockets, ServerIsReachableOnLoopbackOnly) {
  std::uint16_t port = 0;
  const Socket s = Server(&port);
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  EXPECT_EQ(ntohl(addr.sin_addr.s_addr), INADDR_LOOPBACK);
  const Socket client = ConnectLoopback(port);
  ASSERT_NE(client, kInvalidSocket);
  std::string peer;
  const Socket served = Accept(s, &peer);
  ASSERT_NE(served, kInvalidSocket);
  EXPECT_EQ(peer.rfind("127.0.0.1:", 0), 0u) << peer;
  // A second bind of the same port fails.
  const Socket other = TcpSocket();
  EXPECT_FALSE(BindLoopback(other, port));
  Close(other);
  Close(served);
  Close(client);
  Close(s);
}

TEST(Sockets, SendToAGonePeerFailsWithoutSignal) {
  // Default SIGPIPE disposition: a send with the signal would end the test.
  struct sigaction old {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, &old);
  std::uint16_t port = 0;
  const Socket s = Server(&port);
  const Socket client = ConnectLoopback(port);
  const Socket served = Accept(s);
  Close(client);
  const std::string chunk(65536, 'x');
  int result = 0;
  for (int i = 0; i < 100 && result >= 0; ++i) result = Send(served, chunk.data(), chunk.size());
  EXPECT_EQ(result, -1) << "sends to a closed peer never failed";
  EXPECT_TRUE(LastSocketError() == EPIPE || LastSocketError() == ECONNRESET) << LastSocketError();
  Close(served);
  Close(s);
  sigaction(SIGPIPE, &old, nullptr);
}

// Collects notifications.
struct Events {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::uint32_t> seen;
  bool WaitFor(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(5), [&] { return seen.size() >= n; });
  }
  Notify Callback(Socket expected) {
    return [this, expected](Socket s, std::uint32_t event, int error) {
      EXPECT_EQ(s, expected);
      EXPECT_EQ(error, 0);
      std::lock_guard<std::mutex> lock(mutex);
      seen.push_back(event);
      cv.notify_all();
    };
  }
};

TEST(Sockets, NotificationsOfAcceptReadAndClose) {
  std::uint16_t port = 0;
  const Socket s = Server(&port);
  Events listening;
  ASSERT_TRUE(AsyncSelect(s, listening.Callback(s), kAllEvents));
  const Socket client = ConnectLoopback(port);
  ASSERT_TRUE(listening.WaitFor(1)) << "no accept notification came";
  EXPECT_EQ(listening.seen[0], FD_ACCEPT);
  const Socket served = Accept(s);
  ASSERT_NE(served, kInvalidSocket);
  Close(s);

  Events connection;
  ASSERT_TRUE(AsyncSelect(served, connection.Callback(served), kAllEvents));
  ASSERT_EQ(Send(client, "hi", 2), 2);
  ASSERT_TRUE(connection.WaitFor(1)) << "no read notification came";
  EXPECT_EQ(connection.seen[0], FD_READ);
  char buffer[8] = {};
  EXPECT_EQ(Receive(served, buffer, sizeof buffer), 2);
  Close(client);
  ASSERT_TRUE(connection.WaitFor(2)) << "no close notification came";
  EXPECT_EQ(connection.seen[1], FD_CLOSE);
  EXPECT_FALSE(AsyncSelect(served, Notify{}, kAllEvents));
  Close(served);
}

}  // namespace
}  // namespace platform::net

namespace platform::net {
namespace {

// A bounded send gives up on a peer that takes nothing, and waits for one
// that is reading.
TEST(SendAllWithin, GivesUpOnAPeerThatTakesNothingAndWaitsForOneThatReads) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const std::string chunk(65536, 'x');
  bool sent = true;
  std::size_t chunks = 0;
  // Far more than a local socket's buffers hold.
  for (; chunks < 1024 && sent; ++chunks) sent = SendAllWithin(pair[0], chunk.data(), chunk.size(), 50);
  EXPECT_FALSE(sent) << "bytes the peer never took counted as sent";

  // A reader empties the buffers: a large send within a long limit gets
  // through whole.
  std::atomic<std::size_t> got{0};
  std::thread reader([&] {
    char buffer[65536];
    for (ssize_t n; (n = ::recv(pair[1], buffer, sizeof buffer, 0)) > 0;) got += static_cast<std::size_t>(n);
  });
  const std::string big(4 * 1024 * 1024, 'y');
  EXPECT_TRUE(SendAllWithin(pair[0], big.data(), big.size(), 60000));
  ::shutdown(pair[0], SHUT_WR);
  reader.join();
  EXPECT_GE(got.load(), big.size());
  ::close(pair[0]);
  ::close(pair[1]);

  // A peer that has gone fails at once, without a signal.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  ::close(pair[1]);
  EXPECT_FALSE(SendAllWithin(pair[0], "x", 1, 60000));
  ::close(pair[0]);
}

}  // namespace
}  // namespace platform::net
