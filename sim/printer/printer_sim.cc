/*
 * Plays a line printer and turns the bytes it was sent into readable text. Start opens the line
 * and runs one reading thread, which passes each chunk to the sink, stores it and wakes waiting
 * callers; Stop ends that thread and closes the line. The mutex guards the stored bytes, and the
 * condition variable serves both the waiters and the paced reader. Decode and TextRendering work
 * on the bytes alone: Decode names control bytes for a complete capture, while TextRendering shows
 * the printout from a stream cut at any point.
 */
#include "sim/printer/printer_sim.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/core/clock.h"

namespace sim::printer {
namespace {

// Bounds each read so the loop looks at stopping_ regularly; it is also the lateness allowed
// before a paced burst counts as over.
constexpr int kReadSliceMs = 50;
// Bytes taken per read while paced: small, so the pace is smooth.
constexpr std::size_t kPacedChunk = 16;
constexpr std::size_t kChunk = 4096;

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kGs = 0x1D;
constexpr std::uint8_t kLf = 0x0A;

// Columns as byte triples, top dots first, most significant bit on top.
const std::uint8_t kDeltaColumns[] = {
    0x00, 0x00, 0x00, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0xE0, 0x01, 0xFC, 0x20, 0x03, 0xE0, 0x20, 0x0E, 0x00, 0x20,
    0x0E, 0x00, 0x20, 0x03, 0xE0, 0x20, 0x01, 0xFC, 0x20, 0x00, 0x1F, 0xE0, 0x00, 0x03, 0xE0, 0x00, 0x00, 0x00,
};
const std::uint8_t kHalfColumns[] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x06, 0x06, 0x00, 0x0C, 0x0C, 0x04, 0x18, 0x18, 0x04, 0x30,
    0x3F, 0xFC, 0x60, 0x3F, 0xFC, 0xC0, 0x00, 0x05, 0x80, 0x00, 0x07, 0x00, 0x00, 0x06, 0x00, 0x00, 0x0C, 0x00,
    0x00, 0x18, 0x00, 0x00, 0x32, 0x04, 0x00, 0x6F, 0x0C, 0x00, 0xDD, 0x1C, 0x01, 0x18, 0x3C, 0x03, 0x18, 0x6C,
    0x06, 0x18, 0xCC, 0x0C, 0x1F, 0x8C, 0x18, 0x1F, 0x0C, 0x30, 0x00, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// Wraps columns in a header with the count, low byte first, and a closing GS / 0. The caller must
// supply count * 3 bytes: 12 columns make 5 + 36 + 3 = 44 bytes.
Bytes Image(const std::uint8_t* columns, std::size_t count) {
  Bytes out{kEsc, '*', 0x21, static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(count >> 8)};
  out.insert(out.end(), columns, columns + count * 3);
  out.insert(out.end(), {kGs, '/', 0x00});
  return out;
}

// Gives 4 blank columns, 6 steps of 4 columns and 5 full ones, 33 in all; RampImage passes that
// number by hand, so the two must change together.
Bytes RampColumns() {
  Bytes c(4 * 3, 0x00);
  const std::uint8_t steps[6][3] = {{0x00, 0x00, 0x78}, {0x00, 0x01, 0xF8}, {0x00, 0x0F, 0xF8},
                                    {0x00, 0x7F, 0xF8}, {0x03, 0xFF, 0xF8}, {0x1F, 0xFF, 0xF8}};
  for (const auto& step : steps) {
    for (int i = 0; i < 4; ++i) c.insert(c.end(), step, step + 3);
  }
  for (int i = 0; i < 5; ++i) c.insert(c.end(), {0xFF, 0xFF, 0xF8});
  return c;
}

}  // namespace

Bytes DeltaImage() { return Image(kDeltaColumns, 12); }
Bytes HalfImage() { return Image(kHalfColumns, 24); }
Bytes RampImage() {
  const Bytes columns = RampColumns();
  Bytes out = Image(columns.data(), 33);
  out.push_back(kLf);
  return out;
}

PrinterSim::PrinterSim(Knobs knobs) : knobs_(knobs) {}

PrinterSim::~PrinterSim() { Stop(); }

bool PrinterSim::Start(std::string_view device, std::string* error) {
  // A thread that ended by unplugging is still joinable, so Stop has to come before another Start.
  if (thread_.joinable()) {
    if (error) *error = "simulator already running";
    return false;
  }
  if (!peer_.Open(device, error)) return false;
  // Both flags are reset before the thread exists, as Run reads stopping_ at once. Bytes received
  // earlier are kept.
  stopping_ = false;
  unplugged_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void PrinterSim::Stop() {
  {
    // Setting the flag under the lock keeps the paced wait from missing the wakeup between testing
    // the flag and going to sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  // The join comes before Close because Run still uses peer_. For the same reason Stop must not be
  // called from the sink, which runs on that thread.
  if (thread_.joinable()) thread_.join();
  peer_.Close();
}

Bytes PrinterSim::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::size_t PrinterSim::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_.size();
}

// Restarts the count WaitForCount looks at, but not the unplug limit, which Run counts for itself.
void PrinterSim::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  received_.clear();
}

// Waits for the total stored since the last Clear, not for n new bytes. Stop does not cut the wait
// short.
bool PrinterSim::WaitForCount(std::size_t n, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= n; });
}

void PrinterSim::Take(const std::uint8_t* data, std::size_t n) {
  // The sink runs before the bytes are stored, so a caller released by WaitForCount knows the sink
  // has had them. It runs outside the lock, so it may call Count or Received.
  if (sink_) sink_(data, n);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.insert(received_.end(), data, data + n);
  }
  cv_.notify_all();
}

void PrinterSim::Run() {
  std::uint8_t buffer[kChunk];
  long long taken = 0;
  // The pace: bytes taken since paceStart, which restarts after an idle line.
  std::uint64_t paceStart = 0;
  long long paced = 0;
  while (!stopping_) {
    std::size_t want = knobs_.pace ? kPacedChunk : kChunk;
    // A negative limit means no unplugging. Otherwise the read is trimmed to stop exactly at the
    // limit: with 20 and pacing, reads of at most 16 bytes are followed by one of at most 4.
    if (knobs_.unplugAfterBytes >= 0) {
      const long long left = knobs_.unplugAfterBytes - taken;
      if (static_cast<long long>(want) > left) want = static_cast<std::size_t>(left);
    }
    std::size_t n = 0;
    // With a limit of 0 nothing is read and the line closes at once.
    if (want > 0) {
      n = peer_.Read(buffer, want, kReadSliceMs);
      if (n == 0) continue;
      Take(buffer, n);
      taken += static_cast<long long>(n);
    }
    if (knobs_.unplugAfterBytes >= 0 && taken >= knobs_.unplugAfterBytes) {
      unplugged_ = true;
      peer_.Close();
      return;
    }
    if (!knobs_.pace) continue;
    // The wire time of the bytes taken in this burst, rounded up: the next
    // read comes only once they have all passed the wire.
    auto wireDone = [&] {
      // For illustration, at 960 bytes per second 16 bytes give (16000 + 959) / 960 = 17 ms. The
      // lambda sees paced by reference, so it gives the end of the old burst here and of the new
      // total below.
      return paceStart + static_cast<std::uint64_t>((paced * 1000 + kPacedBytesPerSecond - 1) / kPacedBytesPerSecond);
    };
    const std::uint64_t now = platform::MonotonicMs();
    // Within the allowance the old start is kept, so small delays do not add up and slow the pace.
    if (paced == 0 || now > wireDone() + kReadSliceMs) {
      // The line was idle: the wire time starts with these bytes.
      paceStart = now;
      paced = 0;
    }
    paced += static_cast<long long>(n);
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait also ends when Stop sets the flag, so a long wire time does not hold up the join.
    platform::WaitUntil(lock, cv_, wireDone(), [this] { return stopping_.load(); });
  }
}

std::string Decode(std::string_view bytes) {
  return Decode(Bytes(bytes.begin(), bytes.end()));
}

std::string Decode(const Bytes& b) {
  std::string out;
  const Bytes delta = DeltaImage();
  const Bytes half = HalfImage();
  Bytes ramp = RampImage();
  ramp.pop_back();  // the line feed after it is decoded as one
  auto startsWith = [&](std::size_t at, const Bytes& what) {
    // Here at never exceeds b.size(), so the subtraction cannot wrap, and a cut-off image fails on
    // size before any comparison.
    return b.size() - at >= what.size() && std::equal(what.begin(), what.end(), b.begin() + static_cast<long>(at));
  };
  std::size_t i = 0;
  while (i < b.size()) {
    const std::uint8_t c = b[i];
    if (c == kEsc && b.size() - i >= 5 && b[i + 1] == '*' && b[i + 2] == 0x21) {
      const std::size_t columns = b[i + 3] | (b[i + 4] << 8);
      // Header, three bytes per column and the three closing bytes, which belong to the image
      // here.
      const std::size_t length = 5 + columns * 3 + 3;
      if (startsWith(i, delta)) {
        out += "[Δ]";
      } else if (startsWith(i, half)) {
        out += "[½]";
      } else if (startsWith(i, ramp)) {
        out += "[RAMP]";
      } else {
        out += "[IMAGE " + std::to_string(columns) + "]";
      }
      // An image cut off by the end of the input uses up what is left.
      i += std::min(length, b.size() - i);
      continue;
    }
    // Only a feed of 0x20 gets a name; ESC J 0x10 comes out as "[x1B]J[x10]".
    if (c == kEsc && b.size() - i >= 3 && b[i + 1] == 'J' && b[i + 2] == 0x20) {
      out += "[FEED32]";
      i += 3;
      continue;
    }
    // Just these high bytes become letters. Others stay visible as hex, so 0x81 gives "[x81]"
    // where TextRendering prints "ü".
    switch (c) {
      case kLf: out += "[LF]\n"; break;
      case 0xEA: out += "Ω"; break;
      case 0x9A: out += "Ü"; break;
      case 0x99: out += "Ö"; break;
      case 0x8E: out += "Ä"; break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out += static_cast<char>(c);
        } else {
          char hex[8];
          std::snprintf(hex, sizeof hex, "[x%02X]", c);
          out += hex;
        }
    }
    ++i;
  }
  return out;
}

namespace {

// Code page 437, bytes 80 to FF, as the printer's character generator
// draws them.
const char* const kCodePage437High[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

// The name of a bit image by its bytes, header to last column.
std::string ImageName(const std::uint8_t* image, std::size_t length, std::size_t columns) {
  const std::pair<Bytes, const char*> known[] = {{DeltaImage(), "[Δ]"}, {HalfImage(), "[½]"}, {RampImage(), "[RAMP]"}};
  for (const auto& [bytes, name] : known) {
    // The given length leaves out the closing GS / 0, so this compares a prefix: 41 of the delta's
    // 44 bytes. The column count lies within it, so an image of another width cannot match.
    if (bytes.size() >= length && std::equal(image, image + length, bytes.begin())) return name;
  }
  return "[IMAGE " + std::to_string(columns) + "]";
}

}  // namespace

// Returns the text of all complete commands and holds back an unfinished one, so the joined
// results do not depend on how the stream was split. An ESC alone gives nothing; J and 0x20 in the
// next call then give the line end.
std::string TextRendering::Feed(const std::uint8_t* data, std::size_t n) {
  pending_.insert(pending_.end(), data, data + n);
  const Bytes& b = pending_;
  std::string out;
  std::size_t i = 0;
  while (i < b.size()) {
    const std::uint8_t c = b[i];
    const std::size_t left = b.size() - i;
    if (c == kEsc || c == kGs) {
      if (left < 2) break;  // its command byte is still on its way
      if (c == kEsc && b[i + 1] == '*') {
        if (left < 5) break;
        const std::size_t columns = b[i + 3] | (b[i + 4] << 8);
        // Unlike in Decode, the closing GS / 0 is not counted, as it is handled below as a command
        // of its own.
        const std::size_t length = 5 + columns * 3;
        if (left < length) break;
        out += ImageName(&b[i], length, columns);
        i += length;
        continue;
      }
      if (c == kEsc && b[i + 1] == 'J') {
        if (left < 3) break;
        out += "\n";  // the paper fed on: an empty line
        i += 3;
        continue;
      }
      if (c == kGs && b[i + 1] == '/') {
        if (left < 3) break;
        i += 3;  // prints the image already shown
        continue;
      }
    }
    // An ESC or GS with some other command byte also gets here and is shown as hex, with the next
    // byte read as ordinary text: ESC @ gives "[x1B]@".
    if (c == kLf) {
      out += "\n";
    } else if (c >= 0x80) {
      out += kCodePage437High[c - 0x80];
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "[x%02X]", c);
      out += hex;
    }
    ++i;
  }
  // Drops what was used only now, since b refers to pending_ and i indexes into it throughout the
  // loop.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(i));
  return out;
}

}  // namespace sim::printer
