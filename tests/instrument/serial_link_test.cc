/*
 * Checks SerialLink against a simulated peer that holds the other end of a pseudo-terminal, and
 * then the table that picks a ReceiveKind from a port name. A typical test opens a peer and a link
 * on the same port name, writes at one end and compares what comes out at the other, or what a
 * receiver or the debug log collected. Incoming bytes reach receivers through the link's listener,
 * which runs alongside the test, so those tests poll with WaitFor. A receiver is set before the
 * line is opened, so that it is in place when the first byte arrives.
 */
#include "instrument/serial_link.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "link_fixture.h"
#include "platform/core/result.h"
#include "sim/common/pty_peer.h"

namespace instrument {
namespace {

using testing::CollectingReceiver;
using testing::WaitFor;
using namespace std::literals;

class SerialLinkTest : public testing::DeviceRootTest {};

// Counts the listener's wakes before the link handles them.
class CountingLink : public SerialLink {
 public:
  // Closing here, while this class is still whole, ends the listener before the counters and the
  // OnEvent override are destroyed. Left to the base destructor, a late wake could come after they
  // are gone.
  ~CountingLink() override { Close(); }
  std::atomic<int> events{0};
  // Raised after the base handler returns, so it trails events while a wake is being handled. When
  // both are equal, no counted wake is still in progress.
  std::atomic<int> handled{0};

 protected:
  void OnEvent(std::uint32_t event, std::uint32_t errors) override {
    ++events;
    SerialLink::OnEvent(event, errors);
    ++handled;
  }
};

// Bytes the peer wrote that no reader has taken off the line yet.
int WaitingOnTheLine(const sim::PtyPeer& peer) {
  // A second descriptor on the terminal side only looks at the queue. O_NOCTTY keeps the terminal
  // from becoming the test's controlling one, and O_NONBLOCK keeps the open from waiting.
  const int fd = ::open(peer.TerminalPath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  int n = -1;
  // FIONREAD reports the queued count without taking bytes. A failure gives -1 rather than 0, so a
  // caller waiting for an empty line does not take an error for success.
  if (::ioctl(fd, FIONREAD, &n) != 0) n = -1;
  ::close(fd);
  return n;
}

TEST_F(SerialLinkTest, LongTextIsSentWholeButKeptAs255Characters) {
  sim::PtyPeer peer;
  SerialLink link;
  OpenLine(peer, link, "COM1");
  std::string text;
  // Repeating the alphabet makes a lost or shifted stretch visible, which 300 equal letters would
  // show only as a wrong length.
  for (int i = 0; i < 300; ++i) text += static_cast<char>('A' + i % 26);

  EXPECT_EQ(link.SendText(text.c_str()), 0u);

  EXPECT_EQ(peer.ReadExactly(300, 5000), text) << "the peer never received all 300 characters";
  EXPECT_EQ(link.LastSentText(), text.substr(0, 255));
}

TEST_F(SerialLinkTest, ZeroByteEndsATextButNotAFrame) {
  sim::PtyPeer peer;
  SerialLink link;
  OpenLine(peer, link, "COM1");

  // The sv suffix keeps all five characters, including the zero and "cd", so it is SendText that
  // has to stop at the zero. A plain literal passed as a pointer would not show where it ended.
  EXPECT_EQ(link.SendText("ab\0cd"sv), 0u);
  EXPECT_EQ(link.LastSentText(), "ab");
  EXPECT_EQ(link.WriteBytes("\x10\0\x20", 3), 0u);
  // The newline gives ReadUntil an end to look for, and puts a known text behind the frame. The
  // peer should see seven bytes: two of text, three of frame, then X and the newline.
  EXPECT_EQ(link.SendText("X\n"), 0u);

  EXPECT_EQ(peer.ReadUntil('\n', 5000), "ab\x10\0\x20X\n"s) << "bytes after the zero byte of a text were sent";
}

TEST_F(SerialLinkTest, ReadFillsWhatIsNotReceivedWithFiller) {
  sim::PtyPeer peer;
  SerialLink link;
  OpenLine(peer, link, "COM1");  // mask 2: a line without CR stays in the port
  ASSERT_TRUE(peer.Write("0123456789"));

  std::string got;
  ASSERT_TRUE(WaitFor([&] {
    std::uint8_t block[kReceiveBlockSize];
    // Read has to overwrite this count even when nothing is waiting. If it stayed at 12345, the
    // filler loop would start far too late and the append would take that many bytes.
    std::size_t n = 12345;
    EXPECT_EQ(link.Read(block, sizeof block, &n), 0u);
    for (std::size_t i = n; i < sizeof block; ++i) {
      if (block[i] != FillerByte) {
        ADD_FAILURE() << "byte " << i << " is not the filler";
        // Returning true ends the polling at once; the failure is already recorded, and further
        // reads would only repeat it.
        return true;
      }
    }
    // The ten bytes may arrive in pieces, say four and then six, so each Read adds to what came
    // before until ten are there.
    got.append(reinterpret_cast<const char*>(block), n);
    return got.size() >= 10;
  })) << "the ten bytes never reached the port";
  EXPECT_EQ(got, "0123456789");
}

TEST_F(SerialLinkTest, SecondOpenGives1247AndKeepsTheFirst) {
  sim::PtyPeer peer;
  SerialLink link;
  OpenLine(peer, link, "COM6", 10);
  sim::PtyPeer other;
  // COM1 gets a peer of its own, so the refusal below can't come from a missing device.
  ASSERT_TRUE(other.Open("COM1"));

  EXPECT_EQ(link.Open("COM6:"), platform::ERROR_ALREADY_INITIALIZED);
  EXPECT_EQ(link.Open("COM1:"), platform::ERROR_ALREADY_INITIALIZED);

  EXPECT_EQ(link.PortName(), "COM6:");
  EXPECT_EQ(link.SendText("still here\n"), 0u);
  EXPECT_EQ(peer.ReadUntil('\n', 5000), "still here\n") << "the first open is no longer in force";
}

TEST_F(SerialLinkTest, ClosedLinkDoesNothingAndReturns6) {
  sim::PtyPeer peer;
  ASSERT_TRUE(peer.Open("COM1"));
  // Two ways of being closed are tried: a link that was never opened, and one that was opened and
  // closed again. Both must answer alike.
  SerialLink never;
  SerialLink closed;
  ASSERT_EQ(closed.Open("COM1:"), 0u);
  ASSERT_EQ(closed.Close(), 0u);

  for (SerialLink* link : {&never, &closed}) {
    EXPECT_EQ(link->SendText(">01R000::245\r\n"), platform::ERROR_INVALID_HANDLE);
    EXPECT_EQ(link->WriteBytes("ab", 2), platform::ERROR_INVALID_HANDLE);
    std::uint8_t block[8];
    // Starts at 99 so that the check for 0 proves a failed Read still sets the count. The block is
    // filled with filler on failure too.
    std::size_t n = 99;
    EXPECT_EQ(link->Read(block, sizeof block, &n), platform::ERROR_INVALID_HANDLE);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(block[0], FillerByte);
    EXPECT_EQ(link->SetLine(115200, 8, 0, 0), platform::ERROR_INVALID_HANDLE);
    EXPECT_EQ(link->SetEventCharacter(13, true), platform::ERROR_INVALID_HANDLE);
    EXPECT_EQ(link->SetEventMask(2), platform::ERROR_INVALID_HANDLE);
    EXPECT_EQ(link->SetHandshaking(0), platform::ERROR_INVALID_HANDLE);
    EXPECT_EQ(link->Purge(), platform::ERROR_INVALID_HANDLE);
    EXPECT_EQ(link->LastError(), platform::ERROR_INVALID_HANDLE);
    // The getters return the setting itself, so -1 marks a closed link here instead of an error
    // code.
    EXPECT_EQ(link->GetBaudRate(), -1);
    EXPECT_EQ(link->GetEventMask(), -1);
    // Closing a link that is already closed counts as success, so callers may close without asking
    // first.
    EXPECT_EQ(link->Close(), 0u);
  }
  // A link opened now writes after anything the closed ones wrote.
  SerialLink open;
  ASSERT_EQ(open.Open("COM1:"), 0u);
  ASSERT_EQ(open.SendText("sentinel\n"), 0u);
  // ReadUntil returns everything up to the newline, so a stray byte from the loop above would
  // appear in front of the sentinel.
  EXPECT_EQ(peer.ReadUntil('\n', 5000), "sentinel\n") << "a closed link wrote to the line";
}

TEST_F(SerialLinkTest, MissingDeviceLeavesTheLinkClosed) {
  SerialLink link;
  const std::uint32_t rc = link.Open("COM3:");
  EXPECT_NE(rc, 0u);
  // The exact error is left open. It only must not be the one for a second open, since a failed
  // open leaves nothing in force.
  EXPECT_NE(rc, platform::ERROR_ALREADY_INITIALIZED);
  EXPECT_FALSE(link.IsOpen());
  EXPECT_EQ(link.PortName(), "");
  EXPECT_EQ(link.SendText("x"), platform::ERROR_INVALID_HANDLE);
}

TEST_F(SerialLinkTest, ListenerWakesOncePerCarriageReturn) {
  sim::PtyPeer peer;
  CountingLink link;
  auto receiver = std::make_shared<CollectingReceiver>();
  link.SetReceiver(receiver);
  OpenLine(peer, link, "COM1");

  // Once the listener has taken "ab" off the line, a wake for it would come
  // before any wake for the CR written after, and hand "ab" on alone.
  ASSERT_TRUE(peer.Write("ab"));
  ASSERT_TRUE(WaitFor([&] { return WaitingOnTheLine(peer) == 0; })) << "the listener never took the bytes off the line";
  ASSERT_TRUE(peer.Write("c\rd\re\r"));
  ASSERT_TRUE(WaitFor([&] { return link.events.load() >= 3; })) << "the listener never woke three times";
  // A sentinel line: the wakes the earlier bytes cause all come before its
  // own.
  ASSERT_TRUE(peer.Write("f\r"));
  ASSERT_TRUE(WaitFor([&] {
    // Ten bytes are "abc\r" plus "d\r", "e\r" and "f\r", that is 4 + 2 + 2 + 2. Waiting for
    // handled to catch up as well means the counts are compared only when no wake is half done.
    return receiver->Bytes().size() == 10 && link.events.load() >= 4 && link.handled.load() == link.events.load();
  })) << "the sentinel line never woke the listener";
  // Only four characters are compared, because the first block may also hold lines that arrived
  // right behind the first.
  EXPECT_EQ(receiver->FirstBlock().substr(0, 4), "abc\r") << "the listener woke without a CR";
  EXPECT_EQ(link.events.load(), 4) << "the listener woke more than once per CR";
  EXPECT_EQ(receiver->Bytes(), "abc\rd\re\rf\r");
}

TEST_F(SerialLinkTest, ReopensAtAnotherBaudRate) {
  sim::PtyPeer peer;
  SerialLink link;
  auto receiver = std::make_shared<CollectingReceiver>();
  link.SetReceiver(receiver);
  OpenLine(peer, link, "COM6", 10);
  ASSERT_EQ(link.Close(), 0u);

  ASSERT_EQ(link.Open("COM6:"), 0u);
  ASSERT_EQ(link.SetLine(9600, 8, 0, 0), 0u);
  EXPECT_EQ(link.GetBaudRate(), 9600);
  EXPECT_EQ(link.GetDataBits(), 8);
  EXPECT_EQ(link.GetParity(), 0);
  EXPECT_EQ(link.GetStopBits(), 0);
  // Closing drops the mask that OpenLine had set, so a plain Open starts again from the default.
  EXPECT_EQ(link.GetEventMask(), static_cast<long>(platform::SerialPort::kDefaultMask));

  EXPECT_EQ(link.SendText("hello\n"), 0u);
  EXPECT_EQ(peer.ReadUntil('\n', 5000), "hello\n") << "the reopened link never wrote";
  // No line end follows "back". Under the default mask the bytes must reach the receiver anyway,
  // whereas under OpenLine's mask they would stay in the port.
  ASSERT_TRUE(peer.Write("back"));
  EXPECT_TRUE(WaitFor([&] { return receiver->Bytes() == "back"; })) << "the reopened link never received";
}

TEST_F(SerialLinkTest, PurgeDiscardsWaitingBytes) {
  sim::PtyPeer peer;
  SerialLink link;
  auto receiver = std::make_shared<CollectingReceiver>();
  link.SetReceiver(receiver);
  OpenLine(peer, link, "COM1");
  ASSERT_TRUE(peer.Write("abc"));
  // Taking one byte proves the other two wait in the port.
  char first = 0;
  ASSERT_TRUE(WaitFor([&] {
    std::size_t n = 0;
    link.Read(&first, 1, &n);
    return n == 1;
  })) << "the bytes never reached the port";
  ASSERT_EQ(first, 'a');

  EXPECT_EQ(link.Purge(), 0u);
  // Only the CR wakes the listener, which then hands on whatever is in the port. Had Purge kept
  // the two waiting bytes, the receiver would get "bc\r".
  ASSERT_TRUE(peer.Write("\r"));
  ASSERT_TRUE(WaitFor([&] { return receiver->Blocks() > 0; })) << "the CR never woke the listener";
  EXPECT_EQ(receiver->Bytes(), "\r");
}

TEST_F(SerialLinkTest, CloseWaitsForTheListener) {
  struct SlowReceiver : LinkReceiver {
    // The two flags bracket the sleep: entered tells the test that the handler is running, and
    // left is set just before it returns. Close is called in between and must not come back until
    // left is true.
    std::atomic<bool> entered{false}, left{false};
    bool OnBlock(SerialLink&, const std::uint8_t*, std::size_t) override {
      entered = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      left = true;
      return true;
    }
  };
  sim::PtyPeer peer;
  SerialLink link;
  auto receiver = std::make_shared<SlowReceiver>();
  link.SetReceiver(receiver);
  OpenLine(peer, link, "COM1");
  ASSERT_TRUE(peer.Write("x\r"));
  ASSERT_TRUE(WaitFor([&] { return receiver->entered.load(); })) << "the handler never ran";

  EXPECT_EQ(link.Close(), 0u);
  EXPECT_TRUE(receiver->left.load()) << "Close returned while the handler still ran";
  EXPECT_FALSE(link.IsOpen());
}

TEST_F(SerialLinkTest, CloseFromItsOwnHandlerDoesNotDeadlock) {
  struct ClosingReceiver : LinkReceiver {
    std::atomic<std::uint32_t> rc{99};
    bool OnBlock(SerialLink& link, const std::uint8_t*, std::size_t) override {
      // This close runs inside the listener's own callback, so a Close that simply waited for the
      // listener to finish would be waiting for itself.
      rc = link.Close();
      return false;
    }
  };
  sim::PtyPeer peer;
  SerialLink link;
  auto receiver = std::make_shared<ClosingReceiver>();
  link.SetReceiver(receiver);
  OpenLine(peer, link, "COM1");
  ASSERT_TRUE(peer.Write("x\r"));
  // The link reads as closed as soon as its close begins; the port is free
  // again once the close has returned, which the handler's result marks.
  ASSERT_TRUE(WaitFor([&] { return receiver->rc.load() != 99u; })) << "the handler's close never returned";
  EXPECT_EQ(receiver->rc.load(), 0u);
  EXPECT_FALSE(link.IsOpen());
  EXPECT_EQ(link.Open("COM1:"), 0u) << "the link could not be opened again";
}

TEST_F(SerialLinkTest, LastTextAndReceivedBytesStayWithTheirLink) {
  sim::PtyPeer boardPeer, adapterPeer;
  SerialLink board, adapter;
  auto boardBytes = std::make_shared<CollectingReceiver>();
  auto adapterBytes = std::make_shared<CollectingReceiver>();
  board.SetReceiver(boardBytes);
  adapter.SetReceiver(adapterBytes);
  // The last argument matches the line end each peer sends below: 13 for the CR on the board line,
  // 10 for the newline on the adapter line.
  OpenLine(boardPeer, board, "COM1", 13);
  OpenLine(adapterPeer, adapter, "COM6", 10);

  board.SendText(">01R000::245\r\n");
  adapter.SendText("adapter\n");
  EXPECT_EQ(board.LastSentText(), ">01R000::245\r\n");
  EXPECT_EQ(adapter.LastSentText(), "adapter\n");

  // Both lines busy at once: each link must see only its own bytes.
  std::string boardLine(60, 'B'), adapterLine(60, 'L');
  boardLine += '\r';
  adapterLine += '\n';
  std::thread a([&] {
    for (int i = 0; i < 100; ++i) boardPeer.Write(boardLine);
  });
  std::thread b([&] {
    for (int i = 0; i < 100; ++i) adapterPeer.Write(adapterLine);
  });
  a.join();
  b.join();
  // Each line is 60 letters and its end, 61 bytes, and is sent 100 times, which makes 6100 bytes
  // per link. The different letters make a byte that strayed to the other link show up.
  ASSERT_TRUE(WaitFor([&] { return boardBytes->Bytes().size() >= 6100 && adapterBytes->Bytes().size() >= 6100; }))
      << "the two links never received all their lines";
  std::string expectBoard, expectAdapter;
  for (int i = 0; i < 100; ++i) {
    expectBoard += boardLine;
    expectAdapter += adapterLine;
  }
  EXPECT_EQ(boardBytes->Bytes(), expectBoard);
  EXPECT_EQ(adapterBytes->Bytes(), expectAdapter);
}

TEST_F(SerialLinkTest, TrafficIsEchoedToTheDebugOutput) {
  sim::PtyPeer peer;
  SerialLink link;
  OpenLine(peer, link, "COM1");
  link.SendText(">01SA00::007\r\n");
  ASSERT_TRUE(peer.Write(">10RA03:1:000\r"));
  // The CR that ends the received line appears in the log as a newline. The CR LF pair of the sent
  // text likewise becomes a single newline.
  ASSERT_TRUE(WaitFor([&] { return DebugLog().find("PREJETO:>10RA03:1:000\n") != std::string::npos; }))
      << "the received line never reached the debug output";
  EXPECT_NE(DebugLog().find(">01SA00::007\n"), std::string::npos);
}

// A peer's bytes went into the debug log as they came: an escape sequence
// recoloured a terminal reading the log, and a NUL byte made it binary.
TEST_F(SerialLinkTest, ReceivedBytesOutsidePrintableAsciiAreEscapedInTheDebugOutput) {
  sim::PtyPeer peer;
  SerialLink link;
  OpenLine(peer, link, "COM1");
  // The length is given because of the zero byte in the middle; without it the string would stop
  // after the J.
  ASSERT_TRUE(peer.Write(std::string("\x1b[2J\x00ok\xff\r", 10)));
  // The line may come in several reads, each with its own mark.
  const auto received = [&] {
    std::string log = DebugLog();
    // Removes the eight characters of each mark, so that a line logged in two parts, such as
    // "PREJETO:ab" and "PREJETO:cd", reads as "abcd" again.
    for (std::size_t at; (at = log.find("PREJETO:")) != std::string::npos;) log.erase(at, 8);
    return log;
  };
  ASSERT_TRUE(WaitFor([&] { return received().find("\\x1b[2J\\x00ok\\xff\n") != std::string::npos; }))
      << "the received bytes never reached the debug output escaped:\n"
      << DebugLog();
  for (char c : DebugLog()) {
    // Where char is signed, 0xff would be negative; the cast makes the range check and the printed
    // number use 255.
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE((u >= 0x20 && u <= 0x7e) || u == '\n') << "byte " << static_cast<int>(u) << " in the log";
  }
}

TEST(ReceiveKind, ChosenByPortName) {
  // The flag swaps COM0 and COM6: without it COM6 is the loop adapter and COM0 a board, with it
  // the other way round. COM2 is Bluetooth either way, and a name outside the COM ports, such as
  // LPT1, falls back to Board.
  const struct {
    const char* port;
    bool ceddk;
    ReceiveKind kind;
  } cases[] = {
      {"COM1:", false, ReceiveKind::Board},        {"COM2:", false, ReceiveKind::Bluetooth},
      {"COM6:", false, ReceiveKind::LoopAdapter},  {"COM0:", false, ReceiveKind::Board},
      {"COM0:", true, ReceiveKind::LoopAdapter},   {"COM6:", true, ReceiveKind::Board},
      {"COM2:", true, ReceiveKind::Bluetooth},     {"LPT1:", false, ReceiveKind::Board},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.port) + (c.ceddk ? " ceddk" : " q57"));
    EXPECT_EQ(ReceiveKindFor(c.port, c.ceddk), c.kind);
  }
}

}  // namespace
}  // namespace instrument
