/*
 * Answers one PC request per call. The exported function wraps Serve, which opens the log and the
 * database, picks a branch by KindOf, closes the database and frames whatever payload the branch
 * produced. Handlers write into a stack buffer, and the finished frame is copied to a heap block
 * that passes to the caller. The database connection is shared by the whole library, so calls must
 * not overlap.
 */
#include "remote/lunetra.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/core/clock.h"
#include "platform/core/heap.h"
#include "platform/fs/files.h"
#include "platform/fs/path.h"
#include "platform/proc/process.h"
#include "remote/commands.h"
#include "remote/entry.h"
#include "remote/frames.h"

int nLunetra = 0;

CLunetra::CLunetra() = default;

CLunetra& CLunetra::operator=(const CLunetra&) { return *this; }

bool DllMain(void*, std::uint32_t, void*) { return true; }

namespace lunetra {

namespace {

// The one connection of the library, opened and closed by every call.
sql::Connection database;

constexpr char16_t kDatabasePath[] = u"\\FlashDisk\\Melkaris\\melkaris.db";
constexpr char16_t kLogPath[] = u"\\FlashDisk\\Melkaris\\log.txt";
constexpr char16_t kOldLogPath[] = u"\\FlashDisk\\Melkaris\\log.old";

}  // namespace

platform::FilePtr OpenLog() {
  const auto log = platform::MapPath(kLogPath);
  if (!log) return nullptr;
  struct stat st;
  // The size test comes before opening, so an oversized log is moved aside and the append below
  // starts a new file. One old log is kept, since each rename targets the same name.
  if (::stat(log->c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > kLogRotateBytes) {
    if (const auto old = platform::MapPath(kOldLogPath)) std::rename(log->c_str(), old->c_str());
  }
  return platform::OpenFile(kLogPath, "a+");
}

void StartMainProgram() { platform::StartProcess(u"\\FlashDisk\\Melkaris\\Melkaris1.exe", u""); }

void StartPcUpdater() { platform::StartProcess(u"\\FlashDisk\\Melkaris\\Updater.exe", u""); }

void KillProcessByName(std::u16string_view name) { platform::KillProcessByName(name); }

std::uint32_t Serve(std::uint32_t inputSize, const std::uint8_t* input, std::uint32_t* replySize,
                    std::uint8_t** reply) {
  platform::FilePtr log = OpenLog();
  LogText(log.get(), ".... .... ....\n");

  FrameKind kind = FrameKind::Short;
  std::int32_t payloadLength = 0;
  std::uint8_t frame[kFrameBufferSize] = {};
  std::uint8_t payload[kReplyPayloadSize] = {};
  std::uint8_t request[kRequestPayloadSize] = {};
  bool framed = false;
  std::uint8_t* block = nullptr;
  *reply = nullptr;
  *replySize = 0;

  // A failed open does not end the call: the request is still served, and the queries then answer
  // empty.
  if (const auto path = platform::MapPath(kDatabasePath)) database.Open(*path);

  switch (KindOf(input, inputSize)) {
    case RequestKind::EndMainProgram:
      LogText(log.get(), "A: end Melkaris1.exe, Kalvor.exe\n");
      KillProcessByName(u"Melkaris1.exe");
      platform::Sleep(10);
      KillProcessByName(u"Kalvor.exe");
      // The fourth byte stays 0 and ends the text, but the reported size counts only the three
      // characters.
      block = static_cast<std::uint8_t*>(platform::LocalAllocZeroed(4));
      if (block != nullptr) {
        std::memcpy(block, "Q57", 3);
        *reply = block;
        *replySize = 3;
      }
      // This branch returns early and skips the shared close below, so it has to close the
      // connection itself.
      database.Close();
      return 0;
    case RequestKind::StartMainProgram:
      StartMainProgram();
      break;
    case RequestKind::StartUpdater:
      StartPcUpdater();
      break;
    case RequestKind::Command: {
      const std::size_t arrived = FramedPayloadSize(input, inputSize);
      std::memcpy(request, input + 2, arrived);
      // FramedPayloadSize returns at most 251, so request needs at least 252 bytes to hold this
      // terminating zero.
      request[arrived] = 0;
      const int moo = DispatchCommand(request, arrived, payload, &payloadLength, log.get(), database);
      LogText(log.get(), "moo = %d \n", moo);
      // The dispatcher's result selects the frame: 0 short, 1 long. For other values framed stays
      // false and the caller gets no reply.
      if (moo == 0 || moo == 1) {
        kind = moo == 0 ? FrameKind::Short : FrameKind::Long;
        framed = true;
      } else {
        LogText(log.get(), "moo=!1 && moo!=0\n");
      }
      break;
    }
    case RequestKind::Insert:
      HandleInsertRequest(input, inputSize, payload, &payloadLength, log.get(), database);
      framed = true;
      break;
    case RequestKind::None:
      break;
  }
  database.Close();

  // The builders do not check n, so an oversized or negative length must be stopped here; it
  // yields no reply. The long limit fills the frame buffer exactly: 2041 + 7 = 2048. A length of 0
  // is still answered, as the six bytes 06 01 04 F1 0A 04.
  const std::size_t limit = kind == FrameKind::Short ? kMaxShortPayload : kMaxLongPayload;
  if (framed && payloadLength >= 0 && static_cast<std::size_t>(payloadLength) <= limit) {
    const auto n = static_cast<std::size_t>(payloadLength);
    const std::size_t length =
        kind == FrameKind::Short ? BuildShortReply(payload, n, frame) : BuildLongReply(payload, n, frame);
    block = static_cast<std::uint8_t*>(platform::LocalAllocZeroed(ReplyBlockSize(kind, n)));
    // The outputs are set only once the block exists, so a failed allocation leaves the null and 0
    // assigned at the start.
    if (block != nullptr) {
      std::memcpy(block, frame, length);
      *reply = block;
      *replySize = static_cast<std::uint32_t>(length);
    }
  }
  return 0;
}

}  // namespace lunetra

extern "C" std::uint32_t elaboraMessaggio(std::uint32_t inputSize, const std::uint8_t* input,
                                          std::uint32_t* replySize, std::uint8_t** reply, void*) {
  // Nothing may leave an exported C function: a failure is no reply.
  try {
    return lunetra::Serve(inputSize, input, replySize, reply);
  } catch (...) {
    *reply = nullptr;
    *replySize = 0;
    // The return value is 0 here as well, so the caller can recognise a missing reply only by the
    // null pointer and zero size.
    return 0;
  }
}
