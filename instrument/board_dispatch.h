// What the board link does with received bytes: lines split and parsed into
// board messages, then handed to run control and to the shown measurement
// page. The byte-level rules live here; everything the dispatch calls out to
// (pages, run control, the loop adapter in calibration mode) goes through
// BoardDispatchHooks, which the program wires to its pages and run state.
//
// Rules of the received bytes:
//  - a line is whole only with its end: lines end at every CR and every LF,
//    empty pieces are skipped, and the bytes after a block's last end wait
//    for their rest, which never reaches a page without its end. A rest
//    that came off the line more than kBoardPieceKeepMs after the bytes
//    before it is no rest of theirs: the piece was cut, and is dropped. The
//    gap is measured where the port takes the bytes in, so it holds
//    whatever the port's wake-up character; at most 10 lines of a block are
//    parsed, later ones are dropped;
//  - a line runs from its last '>': text before a '>' inside a line is a
//    line cut by noise (or noise alone) and is dropped, so that the cut
//    line's start and the next line's end never make one reading;
//  - a valid message other than N clears the NAK count; a NAK is answered by
//    resending the link's last text, at most twice in a row, and the third
//    refusal in a row ends a running measurement with the board-error
//    message;
//  - an A-code (not letter A) goes to OnBoardACode and nothing else happens
//    with it; a D-code patches the firmware version text (D00 the M part,
//    D01 the V part) and the message goes on;
//  - the block's messages are handled in the order they came, K messages
//    (passed to the shown page) among the others: a status and the readings
//    it announces often come in one read. Once a K message was passed, the
//    block's rest is dropped if another page is shown by then, and the
//    block ends the reading of its event;
//  - what a page takes is its function's row (function_rows.h): whether the
//    first R result of a run starts board polling (never for code 403),
//    whether results record the start time first, which intermediate codes
//    are special (an end code once per run, a code that records the start
//    time, the stop confirmation), and which messages it takes outside a
//    run; a page without a row takes nothing;
//  - results during a run go to the shown page's result handler, other
//    messages only where that page takes them; once the board has confirmed
//    the run's stop, no reading is a result of the run any more, in the
//    same block or a later one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/board_protocol.h"
#include "instrument/serial_link.h"

namespace instrument {

inline constexpr std::size_t kMaxLinesPerBlock = 10;
inline constexpr int kMaxNakResends = 2;
inline constexpr std::uint32_t kNakResendDelayMs = 100;
// The longest pause inside a line (on the platform clock). The board sends
// a line at once: at 115 200 baud a whole line takes 2 ms, so its rest
// follows within a few milliseconds. The bound stays well below 100 ms, so
// that a rest that came 100 ms or more after its piece is never joined to
// it, however late a busy machine takes either in.
inline constexpr std::uint64_t kBoardPieceKeepMs = 50;

// Splits received text at CR and LF, skipping empty pieces; each line is
// taken from its last '>' on. Never more than `maxLines` lines; the rest of
// the text is dropped.
std::vector<std::string_view> SplitBoardLines(std::string_view text,
                                              std::size_t maxLines = kMaxLinesPerBlock);

// The records of one block in line order; a line that does not parse keeps
// its place as a record that is not valid.
std::vector<BoardMessage> ParseBoardBlock(std::string_view text);

// The firmware version text (setting 71, "B03.M01.V01") with `value` written
// as "%02d" over the two characters at `position` (counted from 0): 5 for the
// M part, 9 for the V part. A text too short for the position is padded with
// blanks first.
inline constexpr std::size_t kFirmwareMPartPosition = 5;
inline constexpr std::size_t kFirmwareVPartPosition = 9;
std::u16string PatchFirmwareText(std::u16string text, int value, std::size_t position);

// A message's value cut to an integer, as the firmware parts are reported;
// values outside the int range (and NaN) give 0.
int TruncatedValue(const BoardMessage& message);

// USB calibration pass-through, loop adapter to board: the received bytes
// without a leading CR or LF and without filler bytes, and "\n" appended.
// Board to adapter the text goes unchanged.
std::string CalibAdapterToBoardText(std::string_view received);

// The calls the board dispatch makes. Every operation runs on the board
// link's listener thread; implementations read and write the program's run
// state and pages. The defaults do nothing and read as "no".
class BoardDispatchHooks {
 public:
  virtual ~BoardDispatchHooks() = default;

  // Run and page state.
  virtual int ShownPage() { return 0; }  // CurrentPageId
  virtual bool UsbCalibMode() { return false; }
  virtual bool MeasurementRunning() { return false; }
  virtual bool PollingStarted() { return false; }
  virtual void SetPollingStarted() {}
  virtual bool RunEnded() { return false; }
  virtual bool EndHandled() { return false; }
  virtual void SetEndHandled() {}
  virtual void ClearAnswerPending() {}
  // The board confirmed the stop frame (StopAcknowledged := 1).
  virtual void AcknowledgeStop() {}
  // Whether the board has confirmed the stop of the run.
  virtual bool StopAcknowledged() { return false; }
  virtual void ClearResultSaved() {}
  // The function's result-seen code arrived: the page's run is told.
  virtual void MarkResultSeen(int /*page*/) {}

  // Run control and shell.
  virtual void StartBoardPolling() {}
  virtual void SetStartTime() {}
  virtual void StopMeasurementPageTimer() {}
  virtual void ShowBoardErrorAndStop() {}

  // Board-message handlers. HandResult is the result handler of the given
  // page (OnRpe2WireResult for 1 ... OnPhaseResult for 12), which owns its
  // copy; PassIntermediate is the page's PassMessageTo...Page.
  virtual void HandResult(int page, BoardMessage message) { (void)page; (void)message; }
  virtual void PassIntermediate(int page, BoardMessage& message) { (void)page; (void)message; }
  virtual void OnBoardACode(BoardMessage message) { (void)message; }
  virtual void SetFirmwareMPart(int value) { (void)value; }
  virtual void SetFirmwareVPart(int value) { (void)value; }

  // Calibration mode: the board's text goes to the loop adapter's link.
  virtual void ForwardToLoopAdapter(std::string_view text) { (void)text; }
};

// The receiver of the board link. One per board link; it runs on that link's
// listener thread, and NakCounter may be read from any thread.
//
// The receiver shares the ownership of its hooks: the link's listener may
// still be handling a block when whoever installed the receiver has moved
// on, so the hooks must live as long as the receiver does. Null hooks act as
// the defaults.
class BoardReceiver : public LinkReceiver {
 public:
  explicit BoardReceiver(std::shared_ptr<BoardDispatchHooks> hooks);

  bool OnBlock(SerialLink& link, const std::uint8_t* block, std::size_t n) override;
  bool OnTimedBlock(SerialLink& link, const std::uint8_t* block, std::size_t n,
                    const std::vector<platform::SerialPort::Arrival>& arrivals) override;

  // Handles the text of one received block, all of it come off the line
  // now; `link` is where NAKs are answered. Returns false when the block
  // ended the handling (it held a K message).
  bool HandleText(SerialLink& link, std::string_view text);
  // The same with when each part of the text came off the line.
  bool HandleTimedText(SerialLink& link, std::string_view text,
                       const std::vector<platform::SerialPort::Arrival>& arrivals);

  int NakCounter() const { return nakCounter_.load(); }

 private:
  // The records of one block's text, handed on; false when one was a K message.
  bool Dispatch(SerialLink& link, std::string_view text);
  void OnNak(SerialLink& link);
  void PassIntermediate(BoardMessage& message);
  void HandOn(const BoardMessage& message);

  const std::shared_ptr<BoardDispatchHooks> owned_;
  BoardDispatchHooks& hooks_;  // *owned_
  std::atomic<int> nakCounter_{0};
  // The bytes after the last line end, waiting for their rest, and when
  // their last byte came off the line (MonotonicMs). Used on the listener
  // thread only.
  std::string unfinished_;
  std::uint64_t unfinishedAtMs_ = 0;
};

}  // namespace instrument
