#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/thread.h"
#include "tests/remote/remote_fixture.h"

namespace {

using remote_test::Bytes;

// A request that meets the main program's write lock waits for it (on the
// platform clock) instead of answering empty, and an insert made meanwhile
// is stored: without a busy time-out the library answered empty lists and
// dropped inserts while its reply said 0x00.
class RemoteBusyLockTest : public remote_test::RemoteTest {
 protected:
  void SetUp() override {
    RemoteTest::SetUp();
    Exec("INSERT INTO Customer (Customer_ID, Customer_name) VALUES (3, 'ACME')");
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &holder_), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  void TearDown() override {
    sqlite3_close(holder_);
    RemoteTest::TearDown();
  }
  void Release() { ASSERT_EQ(sqlite3_exec(holder_, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); }

  // Starts the call on a clock-counted thread; `done` is set with the reply.
  struct Pending {
    std::atomic<bool> done{false};
    std::optional<std::string> reply;
  };
  std::shared_ptr<Pending> Start(const std::string& request) {
    auto pending = std::make_shared<Pending>();
    platform::StartThread([this, pending, request] {
      pending->reply = Call(request);
      pending->done = true;
    });
    return pending;
  }

  platform::VirtualClock clock_;
  sqlite3* holder_ = nullptr;
};

TEST_F(RemoteBusyLockTest, ReadAnsweredWithStoredDataOnceTheLockIsReleased) {
  auto pending = Start(Bytes({0x01, 0x05, 0xB3, 0, 0}));
  clock_.Advance(1500);
  EXPECT_FALSE(pending->done) << "the request answered while the lock was held";
  Release();
  clock_.Advance(50);
  ASSERT_TRUE(pending->done) << "the request never answered after the lock was released";
  EXPECT_EQ(pending->reply, Bytes({0x06, 0x01, 0x06, 0x03, 0x00, 0xEC, 0x0A, 0x04}));
}

TEST_F(RemoteBusyLockTest, InsertMadeWhileLockedIsStored) {
  std::string request = Bytes({0x02, 0, 0, 0, 0xCA, 1, 0, 1, 0});
  for (char c : std::string("NEWCO")) request += std::string(1, '\0') + c;
  request.resize(9 + 24, '\0');
  auto pending = Start(request);
  clock_.Advance(1000);
  EXPECT_FALSE(pending->done) << "the insert answered while the lock was held";
  Release();
  clock_.Advance(50);
  ASSERT_TRUE(pending->done) << "the insert never answered after the lock was released";
  EXPECT_EQ(pending->reply, Bytes({0x06, 0x01, 0x05, 0x00, 0xF0, 0x0A, 0x04}));
  EXPECT_EQ(Rows("SELECT Customer_name FROM Customer ORDER BY Customer_ID"),
            (std::vector<std::string>{"ACME", "NEWCO"}));
}

TEST_F(RemoteBusyLockTest, LockHeldPastTheBusyTimeOutGivesTheEmptyAnswer) {
  auto pending = Start(Bytes({0x01, 0x05, 0xB3, 0, 0}));
  clock_.Advance(2500);
  ASSERT_TRUE(pending->done) << "the request never gave up on a lock held past its busy time-out";
  EXPECT_EQ(pending->reply, Bytes({0x06, 0x01, 0x06, 0x00, 0x00, 0xEF, 0x0A, 0x04}));
  Release();
}

}  // namespace
