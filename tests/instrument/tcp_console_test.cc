// The TCP text console by direct calls, with a real client on the loopback
// address and a real results database for its settings.
#include "instrument/tcp_console.h"
#include "shell/instrument_store.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/net/socket.h"
#include "store/database.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"

namespace instrument {
namespace {

namespace net = platform::net;

// A port nobody listens on at the moment.
std::uint16_t FreePort() {
  const net::Socket s = net::TcpSocket();
  net::BindLoopback(s, 0);
  const std::uint16_t port = net::LocalPort(s);
  net::Close(s);
  return port;
}

std::string ReadAnswer(net::Socket client, std::size_t n) {
  std::string got;
  char buffer[512];
  while (got.size() < n) {
    const int r = net::Receive(client, buffer, sizeof buffer);
    if (r <= 0) break;
    got.append(buffer, static_cast<std::size_t>(r));
  }
  return got;
}

class TcpConsoleTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    temp_.MakeDir("dev");
    temp_.MakeDir("FlashDisk/Melkaris");
    ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
    ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (44, ?)", {"\\FlashDisk\\Lang\\ENGLISH.db"});
    ExecNarrowSql("DELETE FROM Settings WHERE SettingID = 9999");
    InstallInstrumentStoreReads();
    port_ = FreePort();
    console_.SetPort(port_);
    console_.SetWindow(1);  // notifications go to a window that is not there
  }
  void TearDown() override {
    console_.Close();
    if (client_ != net::kInvalidSocket) net::Close(client_);
    CloseResultsDatabase();
  }

  // Starts the console and connects one client, greeted.
  void Connect() {
    ASSERT_EQ(console_.Start(), 1);
    client_ = net::ConnectLoopback(port_);
    ASSERT_NE(client_, net::kInvalidSocket);
    ::testing::internal::CaptureStdout();
    console_.OnAccept(console_.Socket());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Client connected!"), std::string::npos) << out;
    EXPECT_EQ(ReadAnswer(client_, 16), "MELKARIS, 0.01\r\n");
  }

  // Sends a command and lets the console answer it.
  std::string Ask(const std::string& command, std::size_t answerSize) {
    EXPECT_EQ(net::Send(client_, command.data(), command.size()), static_cast<int>(command.size()));
    console_.OnReceive();
    return answerSize ? ReadAnswer(client_, answerSize) : std::string();
  }

  TcpConsole console_;
  std::uint16_t port_ = 0;
  net::Socket client_ = net::kInvalidSocket;
};

TEST_F(TcpConsoleTest, AnswersEachCommand) {
  struct Case {
    std::string command, answer;
  };
  const Case cases[] = {
      {"help\r\n", "help, read, rpe2wire, rpe4wire\r\n"},
      {"help read\r\n", "avalible commands: read setting...\r\n"},
      {"help read setting\r\n", "usage: read setting XXXX, replace XXXX with 4 digit setting ID\r\n"},
      {"rpe2wire\r\n", "NOT YET IMPLEMENTED :)\r\n"},
      {"rpe4wire\r\n", "NOT YET IMPLEMENTED :)\r\n"},
      {"kdo je bog\r\n", "Bren je bog\r\n"},
      {"read setting 0044\r\n", "ID: 44, VALUE: \\FlashDisk\\Lang\\ENGLISH.db \r\n"},
      {"read setting 0044", "ID: 44, VALUE: \\FlashDisk\\Lang\\ENGLISH.db \r\n"},
      {"read setting 0044\n", "ID: 44, VALUE: \\FlashDisk\\Lang\\ENGLISH.db \r\n"},
      {"read setting 9999\r\n", "ID: 9999, VALUE:  \r\n"},
      {"read setting 44\r\n", "invalid setting number\r\n"},
      {"read setting 00441\r\n", "invalid setting number\r\n"},
      {"read setting 00a4\r\n", "invalid setting number\r\n"},
      {"read sett\r\n", "invalid read format, use help read for more information\r\n"},
      {"read\r\n", "invalid read format, use help read for more information\r\n"},
      {"help\n", ""},
      {"help me\r\n", ""},
      {"rpe2wire", "not recognized as an internal or external command\r\n"},
      {"dir\r\n", "not recognized as an internal or external command\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(TcpConsole::Answer(c.command), c.answer) << c.command;
}

TEST_F(TcpConsoleTest, ServesOneClientOverLoopback) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(console_.ClientAddress().rfind("127.0.0.1:", 0), 0u);
  // A help text that is neither help command gets nothing: the next answer
  // is the next command's own.
  Ask("help me\r\n", 0);
  EXPECT_EQ(Ask("kdo je bog\r\n", 13), "Bren je bog\r\n");
  const std::string answer = "ID: 44, VALUE: \\FlashDisk\\Lang\\ENGLISH.db \r\n";
  EXPECT_EQ(Ask("read setting 0044\r\n", answer.size()), answer);
  // The listening socket is gone: a second client finds nobody.
  const net::Socket second = net::ConnectLoopback(port_);
  // A connect to a port nobody listens on in the ephemeral range may meet
  // itself (TCP's simultaneous open); that is no server letting it in.
  const bool selfConnected = second != net::kInvalidSocket && net::LocalPort(second) == port_;
  EXPECT_TRUE(second == net::kInvalidSocket || selfConnected) << "a second client was let in";
  if (second != net::kInvalidSocket) net::Close(second);
}

TEST_F(TcpConsoleTest, ListensOnTheLoopbackAddressAndConfiguredPort) {
  ASSERT_EQ(console_.Start(), 1);
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(console_.Socket(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
  EXPECT_EQ(ntohl(addr.sin_addr.s_addr), INADDR_LOOPBACK);
  EXPECT_EQ(ntohs(addr.sin_port), port_);
  EXPECT_EQ(TcpConsole::kDefaultPort, 99);
}

TEST_F(TcpConsoleTest, StartFailuresWriteTheirMessage) {
  const net::Socket taken = net::TcpSocket();
  ASSERT_TRUE(net::BindLoopback(taken, port_));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(console_.Start(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Napaka startanju serverja\n");
  EXPECT_EQ(console_.Socket(), net::kInvalidSocket);
  net::Close(taken);

  TcpConsole windowless;
  windowless.SetPort(port_);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(windowless.Start(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Napaka kreiranju asinhronega poslusatelja\n");
}

TEST_F(TcpConsoleTest, SendToAClientThatHasGoneFails) {
  struct sigaction old {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, &old);
  ASSERT_NO_FATAL_FAILURE(Connect());
  net::Close(client_);
  client_ = net::kInvalidSocket;
  bool sent = true;
  const std::string chunk(65536, 'x');
  for (int i = 0; i < 100 && sent; ++i) sent = console_.Send(chunk);
  EXPECT_FALSE(sent) << "a send to a client that has gone counted as sent";
  // A receive from the gone client answers nothing.
  console_.OnReceive();
  sigaction(SIGPIPE, &old, nullptr);
}

TEST_F(TcpConsoleTest, GreetingThatCannotBeSentClosesTheConnection) {
  struct sigaction old {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, &old);
  ASSERT_EQ(console_.Start(), 1);
  client_ = net::ConnectLoopback(port_);
  ASSERT_NE(client_, net::kInvalidSocket);
  // The client resets the connection before it is accepted.
  linger hard{1, 0};
  setsockopt(client_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  net::Close(client_);
  client_ = net::kInvalidSocket;
  // The reset connection waits in the listening socket's queue.
  pollfd queued{static_cast<int>(console_.Socket()), POLLIN, 0};
  ASSERT_EQ(::poll(&queued, 1, 10000), 1) << "the connection never reached the listening socket";
  ::testing::internal::CaptureStdout();
  console_.OnAccept(console_.Socket());
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("send failed with error: "), std::string::npos) << out;
  EXPECT_EQ(console_.Socket(), net::kInvalidSocket);
  sigaction(SIGPIPE, &old, nullptr);
}

}  // namespace
}  // namespace instrument

namespace instrument {
namespace {

// The console waited without limit to send to a client that read nothing,
// and the thread driving it (the UI thread) stood still with it.
TEST_F(TcpConsoleTest, AClientThatTakesNoAnswerIsClosed) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  console_.SetSendLimitMs(200);
  std::atomic<bool> done{false};
  bool sent = true;
  std::thread driver([&] {
    // Far more than the loopback's buffers hold.
    const std::string chunk(65536, 'x');
    for (int i = 0; i < 4096 && sent; ++i) sent = console_.Send(chunk);
    done = true;
  });
  const bool ended = testing_support::WaitFor([&] { return done.load(); }, 30000);
  if (!ended) {
    // A reset frees the driver stuck in its send.
    linger hard{1, 0};
    setsockopt(client_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    net::Close(client_);
    client_ = net::kInvalidSocket;
  }
  driver.join();
  ASSERT_TRUE(ended) << "a send to a client that reads nothing never gave up";
  EXPECT_FALSE(sent) << "bytes the client never took counted as sent";

  // The next command's answer cannot go either: the client is closed.
  ASSERT_EQ(net::Send(client_, "kdo je bog\r\n", 12), 12);
  ::testing::internal::CaptureStdout();
  console_.OnReceive();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(console_.Socket(), net::kInvalidSocket) << "a client that takes no answer was kept";
  EXPECT_EQ(out, "Client closed: it took no answer\n");
}

}  // namespace
}  // namespace instrument
