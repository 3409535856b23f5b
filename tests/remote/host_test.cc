#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "sim/remote/remote_api.h"
#include "sim/remote/remote_api_host.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/bin_dir.h"
#include "tests/support/scoped_state.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using remote_test::Bytes;
using sim::remote::Reply;
using sim::remote::Status;
using testing_support::Count;
using testing_support::WaitFor;

const std::string kLevel2Request = Bytes({0x01, 0x06, 0xC9, 2, 0, 0});

// A device root with the remote-message library installed and PC calls
// admitted.
class HostRootTest : public remote_test::RemoteTest {
 protected:
  void SetUp() override {
    RemoteTest::SetUp();
    Exec("INSERT INTO Location (Location_name) VALUES ('HALL'), ('WORKSHOP-NORTH-2')");
    temp_.MakeDir("Windows");
    temp_.MakeDir("dev");
    Install("Lunetra.so");
    SetPolicy(1);
  }
  // Puts a built library in place as the main program does: a new file
  // renamed over the old one.
  void Install(const std::string& built) {
    const std::string next = root_ + "/Windows/.next";
    fs::copy_file(testing_support::BinDir() + "/" + built, next, fs::copy_options::overwrite_existing);
    fs::rename(next, root_ + "/Windows/Lunetra.dll");
  }
  void SetPolicy(std::uint32_t value) {
    platform::RegistryKey key;
    ASSERT_EQ(key.Create(u"Security\\Policies\\Policies"), platform::ERROR_SUCCESS);
    ASSERT_EQ(key.SetDword(u"00001001", value), platform::ERROR_SUCCESS);
  }
  std::string SocketPath() const { return root_ + "/dev/remote-api"; }
  std::optional<Reply> Send(const std::string& request) { return sim::remote::Call(SocketPath(), request); }
  int Connect() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", SocketPath().c_str());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  }
  std::string DebugLog() const { return temp_.Read("dev/debug.log"); }
};

class RemoteHostTest : public HostRootTest {
 protected:
  void SetUp() override {
    HostRootTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(host_.Start()) << "the host could not listen";
  }
  void TearDown() override {
    host_.Stop();
    HostRootTest::TearDown();
  }

  sim::remote::RemoteApiHost host_;
};

std::string Level2Frame() {
  std::string payload = Bytes({0x00, 0x01, 0x00, 0x02, 0x00, 0x18});
  for (const std::u16string& name : {std::u16string(u"HALL        "), std::u16string(u"WORKSHOP-NOR")}) {
    for (char16_t c : name) payload += Bytes({c >> 8, c & 0xFF});
  }
  unsigned sum = 2 + 10 + (payload.size() + 5);
  for (unsigned char c : payload) sum += c;
  return Bytes({0x06, 0x02, static_cast<int>(payload.size() + 5), 0x00}) + payload +
         Bytes({static_cast<int>((256 - sum % 256) % 256), 0x0A, 0x04});
}

TEST_F(RemoteHostTest, SocketIsOwnerOnlyUnderDev) {
  struct stat st;
  ASSERT_EQ(::stat((root_ + "/dev/remote-api").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RemoteHostTest, ServesOnlyWhilePcCallsAreAdmitted) {
  EXPECT_EQ(Send(kLevel2Request)->bytes, Level2Frame());
  EXPECT_EQ(Send("B")->status, Status::Empty) << "no reply is told apart from a refusal";
  SetPolicy(0);
  EXPECT_EQ(Send(kLevel2Request)->status, Status::Refused);
  fs::remove(root_ + "/dev/registry");
  EXPECT_EQ(Send(kLevel2Request)->status, Status::Refused) << "a missing value admits nothing";
  EXPECT_NE(DebugLog().find("remote-api-host: refused a request: PC calls are not admitted"), std::string::npos);
  SetPolicy(1);
  const auto reply = Send(kLevel2Request);
  EXPECT_EQ(reply->status, Status::Served);
  EXPECT_EQ(reply->bytes, Level2Frame());
}

TEST_F(RemoteHostTest, TwoClientsAtOnceGetWholeRepliesFromOneCallAtATime) {
  const std::string expected = Level2Frame();
  auto client = [&](int* wrong) {
    for (int i = 0; i < 40; ++i) {
      const auto reply = Send(kLevel2Request);
      if (!reply || reply->status != Status::Served || reply->bytes != expected) ++*wrong;
    }
  };
  int wrongA = 0, wrongB = 0;
  std::thread a(client, &wrongA), b(client, &wrongB);
  a.join();
  b.join();
  EXPECT_EQ(wrongA + wrongB, 0) << "replies that were cut, mixed or refused";

  Install("remote_marker_library.so");
  std::vector<std::string> seen(2);
  std::thread c([&] { for (int i = 0; i < 30; ++i) seen[0] = Send("x")->bytes; });
  std::thread d([&] { for (int i = 0; i < 30; ++i) seen[1] = Send("y")->bytes; });
  c.join();
  d.join();
  EXPECT_EQ(seen, (std::vector<std::string>{"MARKER1", "MARKER1"})) << "the library was entered twice at once";
}

TEST_F(RemoteHostTest, PicksUpALibraryReplacedBetweenRequests) {
  EXPECT_EQ(Send(kLevel2Request)->bytes, Level2Frame());
  Install("remote_marker_library.so");
  EXPECT_EQ(Send(kLevel2Request)->bytes, "MARKER1");
  Install("Lunetra.so");
  EXPECT_EQ(Send(kLevel2Request)->bytes, Level2Frame());
}

TEST_F(RemoteHostTest, MissingLibraryOrExportIsRefusedAndTheHostGoesOn) {
  struct Row {
    const char* what;
    std::function<void()> arrange;
    const char* debugLine;
  } rows[] = {
      {"missing", [&] { fs::remove(root_ + "/Windows/Lunetra.dll"); },
       "remote-api-host: library \\Windows\\Lunetra.dll is missing\n"},
      {"not a library", [&] { temp_.Write("Windows/Lunetra.dll", "not a library"); },
       "remote-api-host: library \\Windows\\Lunetra.dll does not load"},
      {"no export", [&] { Install("remote_noentry_library.so"); },
       "remote-api-host: library \\Windows\\Lunetra.dll has no export elaboraMessaggio\n"},
  };
  for (const Row& r : rows) {
    r.arrange();
    const auto reply = Send(kLevel2Request);
    ASSERT_TRUE(reply.has_value()) << r.what << ": the host stopped answering";
    EXPECT_EQ(reply->status, Status::Refused) << r.what;
    EXPECT_NE(DebugLog().find(r.debugLine), std::string::npos) << r.what;
    Install("Lunetra.so");
    EXPECT_EQ(Send(kLevel2Request)->bytes, Level2Frame()) << "after " << r.what;
  }
}

TEST_F(RemoteHostTest, BadLengthPrefixClosesOnlyItsConnection) {
  const int other = Connect();  // a client already connected keeps its service
  struct Row {
    const char* what;
    std::string bytes;
    bool halfClose;
  } rows[] = {
      {"above the limit", Bytes({0x01, 0x10, 0x00, 0x00}), false},  // 4097 bytes
      {"larger than what is sent", Bytes({0x0A, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03}), true},
  };
  for (const Row& r : rows) {
    const int fd = Connect();
    ASSERT_TRUE(sim::remote::WriteAll(fd, r.bytes));
    if (r.halfClose) ::shutdown(fd, SHUT_WR);
    char head[5] = {};
    ASSERT_TRUE(sim::remote::ReadExactly(fd, head, sizeof head)) << r.what << ": no answer";
    EXPECT_EQ(head[0], static_cast<char>(Status::Refused)) << r.what;
    char more;
    EXPECT_EQ(::recv(fd, &more, 1, 0), 0) << r.what << ": the connection stayed open";
    ::close(fd);
  }
  ASSERT_TRUE(sim::remote::WriteAll(other, sim::remote::EncodeRequest(kLevel2Request)));
  char head[5];
  ASSERT_TRUE(sim::remote::ReadExactly(other, head, sizeof head));
  std::string body(Level2Frame().size(), '\0');
  ASSERT_TRUE(sim::remote::ReadExactly(other, body.data(), body.size()));
  EXPECT_EQ(body, Level2Frame());
  ::close(other);
  EXPECT_NE(DebugLog().find("remote-api-host: refused a request of 4097 bytes (at most 4096)"), std::string::npos);
}

// The PC side gave up when its request could not be sent whole, so a host
// that refused before reading it all (a length above the limit, or one
// client more than it serves) was reported as out of reach.
TEST_F(RemoteHostTest, ARefusalSentBeforeTheRequestIsReadReachesTheCaller) {
  // Far more than the socket holds: sending fails once the host has closed.
  const auto reply = Send(std::string(4 << 20, 'x'));
  ASSERT_TRUE(reply.has_value()) << "the refusal was lost";
  EXPECT_EQ(reply->status, Status::Refused);
  EXPECT_EQ(Send(kLevel2Request)->bytes, Level2Frame());
}

// Idle connections were accepted without end, each with a thread and a file
// handle, until the process had none left.
TEST_F(RemoteHostTest, ConnectionsBeyondTheCapAreRefusedUntilOneEnds) {
  std::vector<int> idle;
  for (std::size_t i = 0; i < sim::remote::RemoteApiHost::kMaxConnections; ++i) idle.push_back(Connect());
  EXPECT_EQ(Send(kLevel2Request)->status, Status::Refused);
  EXPECT_NE(DebugLog().find("remote-api-host: refused a connection: 32 are served already"), std::string::npos);
  ::close(idle.back());
  idle.pop_back();
  EXPECT_TRUE(testing_support::WaitFor([&] { return Send(kLevel2Request)->status == Status::Served; }))
      << "a connection was refused after one had ended";
  for (int fd : idle) ::close(fd);
}

// Silent callers held their places for good: 32 connections that never sent
// a length refused every further caller, and a length sent in part was
// waited on without end.
TEST_F(RemoteHostTest, ConnectionsThatSendNoWholeLengthAreClosed) {
  host_.SetIdleTimeoutMs(200);
  std::vector<int> silent;
  for (std::size_t i = 0; i + 1 < sim::remote::RemoteApiHost::kMaxConnections; ++i) silent.push_back(Connect());
  const int half = Connect();
  ASSERT_TRUE(sim::remote::WriteAll(half, std::string("\x05\x00", 2)));
  silent.push_back(half);
  for (std::size_t i = 0; i < silent.size(); ++i) {
    // The host's close ends the connection: a read finds no bytes.
    pollfd p{silent[i], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << "connection " << i << " was never closed by the host";
    char c;
    EXPECT_EQ(::recv(silent[i], &c, 1, 0), 0) << "connection " << i;
  }
  const auto reply = Send(kLevel2Request);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->bytes, Level2Frame());
  EXPECT_NE(DebugLog().find("remote-api-host: closed a connection that sent no whole length within 200 ms"),
            std::string::npos);
  for (int fd : silent) ::close(fd);
}

// Callers that sent request after request and never read a reply held
// every place for as long as they stayed: the host's reply waited without
// end for room on the connection, and every further caller was refused.
TEST_F(RemoteHostTest, ConnectionsThatNeverReadTheirRepliesAreClosed) {
  host_.SetIdleTimeoutMs(200);
  std::string burst;
  for (int i = 0; i < 2000; ++i) burst += sim::remote::EncodeRequest(kLevel2Request);
  std::vector<int> deaf;
  for (std::size_t i = 0; i < sim::remote::RemoteApiHost::kMaxConnections; ++i) {
    const int fd = Connect();
    deaf.push_back(fd);
    // As much of the burst as the connection takes now; never a read.
    for (std::size_t at = 0; at < burst.size();) {
      const ssize_t sent = ::send(fd, burst.data() + at, burst.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (sent <= 0) break;
      at += static_cast<std::size_t>(sent);
    }
  }
  // Each deaf caller is served until its replies fill the connection, then
  // closed: a place comes free. Filling all of them takes thousands of
  // library calls, one at a time, which a sanitized build on a busy machine
  // makes slow: the bound is generous.
  EXPECT_TRUE(WaitFor([&] {
    const auto reply = Send(kLevel2Request);
    return reply && reply->status == Status::Served && reply->bytes == Level2Frame();
  }, 180000)) << "callers that never read kept every other caller out";
  EXPECT_NE(DebugLog().find("remote-api-host: closed a connection that took no reply within 200 ms"),
            std::string::npos);
  for (int fd : deaf) ::close(fd);
}

// The wait for a request's length is the set idle time: a wait that gave the
// length twice that time held a silent caller's place twice as long. The
// host's close, seen by the caller, falls between the set time and twice it.
TEST_F(RemoteHostTest, TheWaitForALengthIsTheSetTime) {
  // Long enough that a loaded machine's late wake-up stays far inside the
  // second half of the span.
  constexpr int kIdleMs = 3000;
  host_.SetIdleTimeoutMs(kIdleMs);
  const auto connected = std::chrono::steady_clock::now();
  const int silent = Connect();
  pollfd p{silent, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 4 * kIdleMs), 1) << "the connection was never closed by the host";
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - connected).count();
  char c;
  EXPECT_EQ(::recv(silent, &c, 1, 0), 0);
  EXPECT_GE(waited, kIdleMs) << "the host closed the connection before the set time";
  EXPECT_LT(waited, 2 * kIdleMs) << "the host waited twice the set time or more";
  ::close(silent);
}

// A length that trickles in gets the set time from the connection on, not
// the whole wait again after each byte: a caller sending one byte and, three
// quarters of the wait later, another held its place almost twice the set
// time. Its close must come before that of a silent caller who connected
// between its two bytes: that one's wait ends 3/8 of the wait after the
// trickling caller's set time, and 3/8 before the end of a wait restarted by
// the second byte.
TEST_F(RemoteHostTest, ALengthThatTricklesInIsClosedAtTheSetTimeFromTheConnection) {
  constexpr int kIdleMs = 800;
  host_.SetIdleTimeoutMs(kIdleMs);
  const int trickling = Connect();
  ASSERT_TRUE(sim::remote::WriteAll(trickling, std::string("\x05", 1)));
  std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs * 3 / 8));
  const int silent = Connect();
  std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs * 3 / 8));
  // The host may have closed it already; a failed send is no answer either.
  ::send(trickling, "\x00", 1, MSG_NOSIGNAL);
  pollfd later{silent, POLLIN, 0};
  ASSERT_EQ(::poll(&later, 1, 10 * kIdleMs), 1) << "the silent caller was never closed by the host";
  char c;
  ASSERT_EQ(::recv(silent, &c, 1, 0), 0);
  pollfd first{trickling, POLLIN, 0};
  EXPECT_EQ(::poll(&first, 1, 0), 1) << "the trickling caller was still served after the silent one was closed";
  EXPECT_LE(::recv(trickling, &c, 1, MSG_DONTWAIT), 0) << "the trickling caller got an answer";
  ::close(silent);
  ::close(trickling);
}

// The host program as the device runs it, in its own process. Its debug
// lines go to standard error as well, which needs no new file handle.
class RemoteHostProcessTest : public HostRootTest {
 protected:
  void SetUp() override {
    HostRootTest::SetUp();
    if (HasFatalFailure()) return;
    testing_support::ScopedEnv debug{"KALVOR_DEBUG", "1"};
    std::string program = testing_support::BinDir() + "/remote-api-host";
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (root_ + "/host.out").c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (root_ + "/host.err").c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Only the host's own handles, so the lowest free one follows the last.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(rc, 0);
    host_.Adopt(pid);
    ASSERT_TRUE(WaitFor([&] { return temp_.Read("host.out") == "remote-api-host: ready\n"; }, 10000))
        << "the host never listened; its errors:\n" << Errors();
  }
  void TearDown() override {
    if (host_.pid() > 0) ::kill(host_.pid(), SIGTERM);
    int status = 0;
    host_.Wait(&status);
    HostRootTest::TearDown();
  }

  std::string Errors() const { return temp_.Read("host.err"); }
  std::set<long> Handles() const {
    std::set<long> used;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(host_.pid()) + "/fd", ec)) {
      used.insert(std::stol(e.path().filename().string()));
    }
    return used;
  }
  // A client connection whose reads give up after 10 s, so a host that never
  // answers fails the check instead of hanging the test.
  int Client() {
    const int fd = Connect();
    timeval bounded{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bounded, sizeof bounded);
    return fd;
  }
  static std::optional<Reply> ReadReply(int fd) {
    char head[5];
    if (!sim::remote::ReadExactly(fd, head, sizeof head)) return std::nullopt;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(head[1 + i])) << (8 * i);
    Reply reply{static_cast<Status>(head[0]), std::string(n, '\0')};
    if (n > 0 && !sim::remote::ReadExactly(fd, reply.bytes.data(), n)) return std::nullopt;
    return reply;
  }
  // One request on an open connection and its whole reply.
  static std::optional<Reply> Ask(int fd, const std::string& request) {
    if (!sim::remote::WriteAll(fd, sim::remote::EncodeRequest(request))) return std::nullopt;
    return ReadReply(fd);
  }

  testing_support::ChildGuard host_;
};

// Idle PC clients were taken without end, each holding a thread and a file
// handle of the host, until it had none left for anyone.
TEST_F(RemoteHostProcessTest, TheClientBeyondTheCapIsRefusedAndTheOthersAreStillServed) {
  std::vector<int> clients;
  for (std::size_t i = 0; i < sim::remote::RemoteApiHost::kMaxConnections; ++i) {
    clients.push_back(Client());
    const auto reply = Ask(clients.back(), kLevel2Request);
    ASSERT_TRUE(reply && reply->status == Status::Served) << "client " << i << " was not served";
  }

  // The one more, through the PC-side program.
  const std::string command = "'" + testing_support::BinDir() + "/remote-api-call' " +
                              sim::remote::ToHex(kLevel2Request) + " 2>&1";
  FILE* call = ::popen(command.c_str(), "r");
  ASSERT_NE(call, nullptr);
  std::string said;
  char buf[256];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, call)) said.append(buf, n);
  const int status = ::pclose(call);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "the client beyond the cap was not refused: " << said;
  EXPECT_EQ(said, "refused\n");
  EXPECT_EQ(Count(Errors(), "remote-api-host: refused a connection: 32 are served already\n"), 1u) << Errors();

  for (std::size_t i = 0; i < clients.size(); ++i) {
    const auto reply = Ask(clients[i], kLevel2Request);
    ASSERT_TRUE(reply.has_value()) << "client " << i << " lost its connection";
    EXPECT_EQ(reply->bytes, Level2Frame()) << "client " << i;
  }
  ::close(clients.back());
  clients.pop_back();
  EXPECT_TRUE(WaitFor([&] {
    const auto reply = Send(kLevel2Request);
    return reply && reply->status == Status::Served;
  })) << "a new client was refused after one had gone";
  for (int fd : clients) ::close(fd);
}

// With no file handle left the accept loop failed and retried at once,
// spinning a core for as long as the handles stayed used up.
TEST_F(RemoteHostProcessTest, WithNoFileHandleLeftTheHostRetriesAtItsPaceAndTakesTheWaitingClientOnceHandlesAreBack) {
  const int held = Client();
  const auto first = Ask(held, kLevel2Request);
  ASSERT_TRUE(first && first->status == Status::Served) << "the host did not serve a first client";
  const std::set<long> handles = Handles();
  ASSERT_EQ(static_cast<std::size_t>(*handles.rbegin()) + 1, handles.size()) << "the host's handles have gaps";
  rlimit before{};
  ASSERT_EQ(::prlimit(host_.pid(), RLIMIT_NOFILE, nullptr, &before), 0);
  const rlimit none{handles.size(), before.rlim_max};
  const auto lowered = std::chrono::steady_clock::now();
  ASSERT_EQ(::prlimit(host_.pid(), RLIMIT_NOFILE, &none, nullptr), 0);

  // A host already waiting in accept holds the handle it will give the next
  // client, limit or not: that may take this one.
  const int spare = Client();
  const int waiting = Client();
  ASSERT_TRUE(sim::remote::WriteAll(waiting, sim::remote::EncodeRequest(kLevel2Request)));
  const std::string failed = "remote-api-host: cannot accept a connection: Too many open files\n";
  ASSERT_TRUE(WaitFor([&] { return Count(Errors(), failed) >= 2; }, 10000))
      << "the host did not try again after accept failed:\n" << Errors();

  // Every failed try is followed by a pause of kAcceptBackoffMs before the
  // next, so no more of them fit in the time the limit has been low.
  const std::size_t tries = Count(Errors(), failed);
  const auto low = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lowered);
  EXPECT_LE(tries, 1 + static_cast<std::size_t>(low.count()) / sim::remote::RemoteApiHost::kAcceptBackoffMs)
      << "accept was retried " << tries << " times in " << low.count() << " ms: the host spins";

  // Handles come back by the limit rather than by closing connections: a
  // sanitized host needs a spare pair of them (a pipe) to start a client's
  // thread, which a single freed handle would not leave it.
  ASSERT_EQ(::prlimit(host_.pid(), RLIMIT_NOFILE, &before, nullptr), 0);
  EXPECT_TRUE(ReadReply(waiting).has_value()) << "the waiting client was never taken once handles were back";
  ::close(held);
  ::close(spare);
  const auto reply = Ask(waiting, kLevel2Request);
  ASSERT_TRUE(reply.has_value()) << "the host dropped the client it took";
  EXPECT_EQ(reply->bytes, Level2Frame());
  ::close(waiting);
}

// With no host on the device root the PC-side program said "no answer",
// as if a host had taken the request and kept silent.
TEST(RemoteApiCall, SaysItCannotConnectWhenNoHostRuns) {
  testing_support::TempRoot root;
  const std::string command = "'" + testing_support::BinDir() + "/remote-api-call' 01 05 B3 00 00 2>&1";
  FILE* call = ::popen(command.c_str(), "r");
  ASSERT_NE(call, nullptr);
  std::string said;
  char buf[256];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, call)) said.append(buf, n);
  const int status = ::pclose(call);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << said;
  EXPECT_EQ(said.rfind("remote-api-call: cannot connect to " + root / "dev/remote-api" + ": ", 0), 0u) << said;
  EXPECT_NE(said.find("the remote-API host does not run on this device root"), std::string::npos) << said;
}

TEST(RemoteHexText, ParsesAndPrints) {
  EXPECT_EQ(sim::remote::ParseHex("01 06 c9"), Bytes({0x01, 0x06, 0xC9}));
  EXPECT_EQ(sim::remote::ParseHex("0106C9"), Bytes({0x01, 0x06, 0xC9}));
  EXPECT_EQ(sim::remote::ParseHex("01 0"), std::nullopt);
  EXPECT_EQ(sim::remote::ParseHex("0G"), std::nullopt);
  EXPECT_EQ(sim::remote::ToHex(Bytes({0x06, 0x01, 0xAB})), "06 01 AB");
}

}  // namespace
