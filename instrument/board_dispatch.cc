#include "instrument/board_dispatch.h"

#include <cmath>
#include <climits>

#include "instrument/function_rows.h"
#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/core/text.h"

namespace instrument {
namespace {

// A result with this code never starts polling.
constexpr int kNoPollingCode = 403;

// Whether this result, the first of a run, starts board polling on the
// page of `row` (the run state is tested by the caller).
bool StartsPolling(const FunctionRow& row, const BoardMessage& message) {
  const int code = message.GetCode();
  return message.IsResult() && code != kNoPollingCode && row.firstResultStartsPolling &&
         (row.pollingStartCode < 0 || code == row.pollingStartCode);
}

// Bytes after a line's last end that are kept for their rest: more than
// this is no line the board is still sending.
constexpr std::size_t kMaxUnfinished = 2 * BoardMessage::kMaxText;

// A line from its last start on: what stands before a '>' is a line that
// noise cut short, or the noise alone.
std::string_view FromLastStart(std::string_view piece) {
  const std::size_t start = piece.rfind('>');
  return start == std::string_view::npos ? piece : piece.substr(start);
}

}  // namespace

std::vector<std::string_view> SplitBoardLines(std::string_view text, std::size_t maxLines) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size() && lines.size() < maxLines) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) lines.push_back(FromLastStart(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

std::vector<BoardMessage> ParseBoardBlock(std::string_view text) {
  std::vector<BoardMessage> records;
  for (std::string_view line : SplitBoardLines(text)) {
    records.emplace_back();
    try {
      records.back().Parse(line);
    } catch (...) {
      platform::DebugOutA("BAD DATA FORMAT\r");
    }
  }
  return records;
}

std::u16string PatchFirmwareText(std::u16string text, int value, std::size_t position) {
  const std::string formatted = platform::Format("%02d", value);
  if (text.size() < position + 2) text.resize(position + 2, u' ');
  text[position] = static_cast<char16_t>(formatted[0]);
  text[position + 1] = static_cast<char16_t>(formatted[1]);
  return text;
}

int TruncatedValue(const BoardMessage& message) {
  const double value = message.GetFloatValue().value_or(0.0f);
  if (!(value > static_cast<double>(INT_MIN) - 1.0 && value < static_cast<double>(INT_MAX) + 1.0)) return 0;
  return static_cast<int>(value);
}

std::string CalibAdapterToBoardText(std::string_view received) {
  if (!received.empty() && (received.front() == '\r' || received.front() == '\n')) received.remove_prefix(1);
  std::string text;
  text.reserve(received.size() + 1);
  for (char c : received) {
    if (static_cast<std::uint8_t>(c) != FillerByte) text += c;
  }
  text += '\n';
  return text;
}

BoardReceiver::BoardReceiver(std::shared_ptr<BoardDispatchHooks> hooks)
    : owned_(hooks ? std::move(hooks) : std::make_shared<BoardDispatchHooks>()), hooks_(*owned_) {}

bool BoardReceiver::OnBlock(SerialLink& link, const std::uint8_t* block, std::size_t n) {
  return HandleText(link, std::string_view(reinterpret_cast<const char*>(block), n));
}

bool BoardReceiver::OnTimedBlock(SerialLink& link, const std::uint8_t* block, std::size_t n,
                                 const std::vector<platform::SerialPort::Arrival>& arrivals) {
  return HandleTimedText(link, std::string_view(reinterpret_cast<const char*>(block), n), arrivals);
}

bool BoardReceiver::HandleText(SerialLink& link, std::string_view text) {
  return HandleTimedText(link, text, {{0, platform::MonotonicMs()}});
}

bool BoardReceiver::HandleTimedText(SerialLink& link, std::string_view text,
                                    const std::vector<platform::SerialPort::Arrival>& arrivals) {
  if (hooks_.UsbCalibMode()) {
    unfinished_.clear();
    hooks_.ForwardToLoopAdapter(text);
    return false;
  }

  // A read ends wherever the port's bytes end, also inside a line, and a
  // port that wakes at a line's end brings a cut line's start and a later
  // line in one read: what counts is when the bytes came. Bytes after a
  // pause longer than any inside a line are no rest of the piece before
  // them, which noise or a fault cut; it is dropped, never joined.
  std::string whole;
  std::size_t next = 0;  // the next arrival to take
  for (std::size_t i = 0; i < text.size(); ++i) {
    for (; next < arrivals.size() && arrivals[next].offset <= i; ++next) {
      const std::uint64_t at = arrivals[next].ms;
      if (!unfinished_.empty() && at > unfinishedAtMs_ + kBoardPieceKeepMs) {
        platform::DebugOutA("BOARD PIECE DROPPED\r");
        unfinished_.clear();
      }
      unfinishedAtMs_ = at;
    }
    const char c = text[i];
    unfinished_ += c;
    if (c == '\r' || c == '\n') {
      whole += unfinished_;
      unfinished_.clear();
    } else if (unfinished_.size() > kMaxUnfinished) {
      unfinished_.erase(0, unfinished_.size() - BoardMessage::kMaxText);
    }
  }
  if (whole.empty()) return true;
  return Dispatch(link, whole);
}

bool BoardReceiver::Dispatch(SerialLink& link, std::string_view text) {
  std::vector<BoardMessage> records = ParseBoardBlock(text);
  // The board often sends a status and the readings it announces in one go
  // (the power run's K803 and its first set; the residual voltage's K603
  // and its results): every line is handed on in the order it came, a K
  // line among the others. A K line may take the page elsewhere, though;
  // what follows it in the block belongs to the page it was sent for, so
  // the rest is dropped once another page is shown.
  bool sawStatus = false;
  int statusPage = 0;
  for (BoardMessage& message : records) {
    if (sawStatus && hooks_.ShownPage() != statusPage) break;
    if (message.IsResult()) hooks_.ClearAnswerPending();
    if (message.IsNak()) OnNak(link);
    if (!message.IsValid()) continue;
    // A NAK must not clear its own count, or the count could never grow.
    if (!message.IsNak()) nakCounter_ = 0;

    if (message.IsACode()) {
      if (!message.IsAckLetter()) hooks_.OnBoardACode(message);
      continue;
    }
    if (message.IsDCode()) {
      if (message.GetCode() == 0) hooks_.SetFirmwareMPart(TruncatedValue(message));
      if (message.GetCode() == 1) hooks_.SetFirmwareVPart(TruncatedValue(message));
    }
    if (message.IsIntermediate()) {
      if (!sawStatus) statusPage = hooks_.ShownPage();
      sawStatus = true;
      PassIntermediate(message);
      continue;
    }
    if (message.IsAckLetter()) hooks_.StopMeasurementPageTimer();

    if (StartsPolling(FunctionRowFor(hooks_.ShownPage()), message) && !hooks_.PollingStarted() &&
        !hooks_.RunEnded() && hooks_.MeasurementRunning()) {
      hooks_.SetPollingStarted();
      hooks_.StartBoardPolling();
    }
    HandOn(message);
  }
  // A block with a status ends the reading of this event, as it always has;
  // the port's further bytes come with its next one.
  return !sawStatus;
}

void BoardReceiver::OnNak(SerialLink& link) {
  if (nakCounter_ < kMaxNakResends) {
    ++nakCounter_;
    platform::Sleep(kNakResendDelayMs);
    link.SendText(link.LastSentText());
    return;
  }
  nakCounter_ = 0;
  if (hooks_.MeasurementRunning()) hooks_.ShowBoardErrorAndStop();
}

void BoardReceiver::PassIntermediate(BoardMessage& message) {
  const int page = hooks_.ShownPage();
  const FunctionRow& row = FunctionRowFor(page);
  if (!row.takesIntermediates) return;
  const int code = message.GetCode();
  // The end code reaches the page once per run, whichever of the board,
  // the stop handshake or the no-answer check reports it first.
  if (row.endCodeOncePerRun && code == row.endCode) {
    if (hooks_.EndHandled()) return;
    hooks_.SetEndHandled();
  }
  if (code == row.intermediateStartTimeCode) hooks_.SetStartTime();
  if (code == row.stopAckCode) hooks_.AcknowledgeStop();
  hooks_.PassIntermediate(page, message);
}

void BoardReceiver::HandOn(const BoardMessage& message) {
  const int page = hooks_.ShownPage();
  const FunctionRow& row = FunctionRowFor(page);
  if (hooks_.MeasurementRunning() && message.IsResult()) {
    // The board has ended the run: what it sends after that belongs to no
    // result of it.
    if (hooks_.StopAcknowledged()) return;
    hooks_.ClearResultSaved();
    if (!row.takesResults) return;
    if (row.startTimeBeforeResult) hooks_.SetStartTime();
    hooks_.HandResult(page, message);
    if (message.GetCode() == row.resultSeenCode) hooks_.MarkResultSeen(page);
    return;
  }
  if (row.idle == IdleMessages::None) return;
  if (row.idle == IdleMessages::Results && !message.IsResult()) return;
  if (row.idleStartTime) hooks_.SetStartTime();
  hooks_.HandResult(page, message);
}

}  // namespace instrument
