#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "sim/remote/remote_api.h"
#include "sim/remote/remote_api_host.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/bin_dir.h"

namespace {

namespace fs = std::filesystem;
using remote_test::Bytes;
using sim::remote::Reply;
using sim::remote::Status;

const std::string kLevel2Request = Bytes({0x01, 0x06, 0xC9, 2, 0, 0});

class RemoteHostTest : public remote_test::RemoteTest {
 protected:
  void SetUp() override {
    RemoteTest::SetUp();
    Exec("INSERT INTO Location (Location_name) VALUES ('HALL'), ('WORKSHOP-NORTH-2')");
    temp_.MakeDir("Windows");
    Install("Lunetra.so");
    SetPolicy(1);
    ASSERT_TRUE(host_.Start()) << "the host could not listen";
  }
  void TearDown() override {
    host_.Stop();
    RemoteTest::TearDown();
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
  std::optional<Reply> Send(const std::string& request) { return sim::remote::Call(host_.SocketPath(), request); }
  int Connect() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", host_.SocketPath().c_str());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  }
  std::string DebugLog() const { return temp_.Read("dev/debug.log"); }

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

TEST(RemoteHexText, ParsesAndPrints) {
  EXPECT_EQ(sim::remote::ParseHex("01 06 c9"), Bytes({0x01, 0x06, 0xC9}));
  EXPECT_EQ(sim::remote::ParseHex("0106C9"), Bytes({0x01, 0x06, 0xC9}));
  EXPECT_EQ(sim::remote::ParseHex("01 0"), std::nullopt);
  EXPECT_EQ(sim::remote::ParseHex("0G"), std::nullopt);
  EXPECT_EQ(sim::remote::ToHex(Bytes({0x06, 0x01, 0xAB})), "06 01 AB");
}

}  // namespace
