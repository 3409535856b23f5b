/*
 * Turns the type, IΔn and mode numbers chosen on the page into button masks, captions, verdict
 * windows and board frames, keeping nothing between calls. Fixed tables indexed by those numbers
 * give many of the answers, so their row order has to agree with the functions that compare plain
 * type numbers. A single test goes from SingleTestStartFrame through RoundedTripTime to
 * TripTimePasses, while a ramp's current is judged by IsRampCurrentInLimits. The AUTO sequence
 * passes its step number to AutoStepStartFrame, AutoStepPolarity and AutoStepWindow instead.
 * Lookups outside their table answer with an empty optional, an empty text, 0 or -1.
 */
#include "measure/rcd/rcd_rules.h"

#include "controls/set_limit.h"
#include "instrument/board_protocol.h"
#include "platform/core/text.h"

namespace rcd {

namespace {

// The row index is the type number. Reordering rows also means changing kTypeByPair, IsSelective,
// IsDelayed, IsTypeB and the rule tables, which all rely on the same numbering.
constexpr std::array<TypeRow, kTypeCount> kTypes{{
    {kShapeAC, kGeneral, 257, '0'},
    {kShapeA, kGeneral, 249, '1'},
    {kShapeB, kGeneral, 250, '2'},
    {kShapeAC, kSelective, 251, '3'},
    {kShapeA, kSelective, 252, '4'},
    {kShapeB, kSelective, 253, '5'},
    // The delayed types are told to the board as the general type of their
    // shape; the delay itself is never sent.
    {kShapeA, kDelayed, 255, '1'},
    {kShapeB, kDelayed, 256, '2'},
    {kShapeAC, kDelayed, 254, '0'},
}};

// By characteristic, then shape.
constexpr int kTypeByPair[3][3] = {{0, 1, 2}, {3, 4, 5}, {8, 6, 7}};

// Not ascending: 650 mA has index 6, after 1000 mA at index 5. kIdnFields must keep the same
// order, or the frame would ask for another current than the caption shows.
constexpr std::array<int, kIdnCount> kIdnMilliamps{10, 30, 100, 300, 500, 1000, 650};
constexpr std::array<std::string_view, kIdnCount> kIdnFields{"10:", "30:", "100:", "300:", "500:", "1000:", "650:"};

// The columns of the tables that go by IΔn: 10/30/100, 300, 500, 650, 1000.
int IdnColumn(int idn) {
  // Puts the currents in ascending order for the five-column tables, so index 6 (650 mA) becomes
  // column 3 and index 5 (1000 mA) column 4.
  switch (idn) {
    case 0: case 1: case 2: return 0;
    case 3: return 1;
    case 4: return 2;
    case 6: return 3;
    case 5: return 4;
    default: return -1;
  }
}

constexpr unsigned BS = kTypeBS, B = kTypeB, A = kTypeA, AS = kTypeAS, ALLT = kAllTypeButtons;
// Row is the mode, column comes from IdnColumn. For example, mode 1 at 650 mA reads row 1, column
// 3, and disables B only.
constexpr unsigned kTypeRule[kModeCount][5] = {
    {BS | B, BS | B, BS | B, BS | B, BS | B | A},
    {0, 0, 0, B, B},
    {0, 0, 0, 0, 0},
    {BS, BS | B, AS | BS | B | A, AS | BS | B | A, ALLT},
    {AS | BS, AS | BS, AS | BS | B | A, AS | BS | B | A, AS | BS | B | A},
    {BS, BS | B, BS | B | A, BS | B | A, ALLT},
};

// Bits follow the IΔn index, not the column of IdnColumn, so I1000 is bit 5 and I650 bit 6.
constexpr unsigned I300 = 1u << 3, I500 = 1u << 4, I1000 = 1u << 5, I650 = 1u << 6, IALL = 0x7Fu;
// Row is the type, column the mode. Type 0 loses 1000 mA in modes 3 and 5, which is the same
// restriction kModeRule states from the mode side.
constexpr unsigned kIdnRule[kTypeCount][kModeCount] = {
    {0, 0, 0, I1000, 0, I1000},
    {I1000, 0, 0, I500 | I650 | I1000, I1000, I500 | I650 | I1000},
    {IALL, I650 | I1000, I650 | I1000, I300 | I500 | I650 | I1000, I650 | I1000, I300 | I500 | I650 | I1000},
    {0, 0, 0, I1000, IALL, I1000},
    {I1000, 0, 0, I500 | I650 | I1000, IALL, I500 | I650 | I1000},
    {IALL, I650 | I1000, I650 | I1000, I300 | I500 | I650 | I1000, I650 | I1000, I300 | I500 | I650 | I1000},
    {I1000, 0, 0, I500 | I650 | I1000, IALL, IALL},
    {IALL, I650 | I1000, I650 | I1000, IALL, IALL, IALL},
    {IALL, 0, 0, IALL, IALL, IALL},
};

// Bit positions are the mode numbers: X2 is mode 0, X1 mode 1, XH mode 2, X5 mode 3.
constexpr unsigned X2 = 1u << 0, X1 = 1u << 1, XH = 1u << 2, X5 = 1u << 3, RAMP = 1u << 4, AUTO = 1u << 5;
// Row is the type, column comes from IdnColumn. No entry contains XH, so mode 2 stays selectable
// here and can serve as the fallback mode.
constexpr unsigned kModeRule[kTypeCount][5] = {
    {0, 0, 0, 0, X5 | AUTO},
    {0, 0, X5 | AUTO, X5 | AUTO, X2 | X5 | RAMP | AUTO},
    {X2, X2 | X5 | AUTO, X2 | X5 | AUTO, X2 | X1 | X5 | RAMP | AUTO, X2 | X1 | X5 | RAMP | AUTO},
    {RAMP, RAMP, RAMP, RAMP, X5 | RAMP | AUTO},
    {RAMP, RAMP, X5 | AUTO, X5 | AUTO, X2 | X5 | RAMP | AUTO},
    {X2 | RAMP, X2 | X5 | RAMP | AUTO, X2 | X5 | RAMP | AUTO, X2 | X1 | X5 | RAMP | AUTO,
     X2 | X1 | X5 | RAMP | AUTO},
    {X2 | X5 | RAMP | AUTO, X2 | X5 | RAMP | AUTO, X2 | X5 | RAMP | AUTO, X2 | X5 | RAMP | AUTO,
     X2 | X5 | RAMP | AUTO},
    {X2 | X5 | RAMP | AUTO, X2 | X5 | RAMP | AUTO, X2 | X5 | RAMP | AUTO, X2 | X1 | X5 | RAMP | AUTO,
     X2 | X1 | X5 | RAMP | AUTO},
    {X2 | X5 | RAMP | AUTO, X2 | X5 | RAMP | AUTO, X2 | X5 | RAMP | AUTO, X2 | X5 | RAMP | AUTO,
     X2 | X5 | RAMP | AUTO},
};

bool InSet(int v, std::initializer_list<int> set) {
  for (int s : set) {
    if (s == v) return true;
  }
  return false;
}

// A conversion at text[pos] ('%'): its length when it ends in one of
// `kinds`, else 0. Flags, width and a length modifier may come between.
std::size_t ConversionLength(std::u16string_view text, std::size_t pos, std::u16string_view kinds,
                             std::u16string* spec) {
  // The spec collects only the percent sign, flags and width; length modifiers are skipped and the
  // final letter is left to the caller. "%05ld" thus gives the spec "%05" and the length 5.
  std::size_t i = pos + 1;
  std::u16string s = u"%";
  while (i < text.size() && std::u16string_view(u"-+ 0#").find(text[i]) != std::u16string_view::npos) s += text[i++];
  // At most three width digits are taken. A fourth digit is then no accepted letter, so such a
  // text is not treated as a conversion.
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && digits < 3) s += text[i++], ++digits;
  while (i < text.size() && (text[i] == u'l' || text[i] == u'h')) ++i;
  if (i >= text.size() || kinds.find(text[i]) == std::u16string_view::npos) return 0;
  *spec = s;
  return i + 1 - pos;
}

std::u16string Bounded(std::u16string text) {
  if (text.size() > kFormattedTextMax) text.resize(kFormattedTextMax);
  return text;
}

// The language text itself is never handed to the formatter, only the rebuilt spec is. Stray
// percent signs in the text or in the argument therefore cannot consume arguments.
template <class Render>
std::u16string SubstituteFirst(std::u16string_view text, std::u16string_view kinds, Render render) {
  // A percent sign that starts no accepted conversion is stepped over by one character, so "%%d"
  // with 7 becomes "%7".
  for (std::size_t pos = text.find(u'%'); pos != std::u16string_view::npos; pos = text.find(u'%', pos + 1)) {
    std::u16string spec;
    if (std::size_t n = ConversionLength(text, pos, kinds, &spec)) {
      std::u16string out(text.substr(0, pos));
      out += render(spec);
      out += text.substr(pos + n);
      return Bounded(std::move(out));
    }
  }
  return Bounded(std::u16string(text));
}

}  // namespace

std::optional<TypeRow> TypeRowOf(int type) {
  if (type < 0 || type >= kTypeCount) return std::nullopt;
  return kTypes[type];
}

// The inverse of kTypes, indexed by characteristic first: shape 1 with characteristic 2 gives type
// 6. A pair outside the table gives -1, which the other functions treat as an unknown type.
int TypeOf(int shape, int characteristic) {
  if (shape < 0 || shape > 2 || characteristic < 0 || characteristic > 2) return -1;
  return kTypeByPair[characteristic][shape];
}

bool IsSelective(int type) { return type >= 3 && type <= 5; }
bool IsDelayed(int type) { return type >= 6 && type <= 8; }
bool IsTypeB(int type) { return type == 2 || type == 5 || type == 7; }

int IdnMilliamps(int idn) { return idn >= 0 && idn < kIdnCount ? kIdnMilliamps[idn] : 0; }
// The empty field doubles as the sign of a bad index, on which both start-frame builders refuse.
std::string_view IdnStartField(int idn) { return idn >= 0 && idn < kIdnCount ? kIdnFields[idn] : ""; }
std::u16string IdnCaption(int idn) {
  if (idn < 0 || idn >= kIdnCount) return u"";
  return platform::FormatW(u"%d mA", kIdnMilliamps[idn]);
}

int ModeHeaderTextId(int mode, int type) {
  switch (mode) {
    case 0: return 150;
    case 1: return 154;
    case 2: return 149;
    case 3: return type == 2 || type == 5 ? 155 : 151;
    case 4: return 156;
    case 5: return 152;
    default: return 0;
  }
}

std::string_view SingleTestCode(int mode) {
  switch (mode) {
    case 0: return "22";
    case 1: return "21";
    case 2: return "20";
    case 3: return "23";
    case 4: return "24";
    default: return "";
  }
}

std::vector<CaptionRun> ModeCaptionRuns(int mode, int type) {
  auto trip = [](std::u16string multiple) {
    return std::vector<CaptionRun>{{u"t", 22}, {std::move(multiple), 17}, {u"ΔN", 17}};
  };
  switch (mode) {
    case 0: return trip(u"/2I");
    case 1: return trip(u"/I");
    case 2: return trip(u"/½I");
    case 3: return trip(type == 2 || type == 5 ? u"/4I" : u"/5I");
    case 4: return {{u"I", 22}, {u"Δ", 17}};
    case 5: return {{u"AUTO", 0}};
    default: return {};
  }
}

std::u16string AutoFiveLabel(int type) {
  return type == 0 || type == 1 || type == 3 || type == 4 ? u"t/5I" : u"t/4I";
}

std::u16string PolarityCaption(int polarity) {
  if (polarity == 0) return u"POS";
  if (polarity == 1) return u"NEG";
  return u"";
}

unsigned DisabledTypeButtons(int mode, int idn) {
  const int column = IdnColumn(idn);
  if (mode < 0 || mode >= kModeCount || column < 0) return 0;
  return kTypeRule[mode][column];
}

unsigned DisabledIdnButtons(int type, int mode) {
  if (type < 0 || type >= kTypeCount || mode < 0 || mode >= kModeCount) return 0;
  return kIdnRule[type][mode];
}

unsigned DisabledModeButtons(int type, int idn, bool serviceMode) {
  // The service mask is combined with the table, so the table can still take mode 1 away: type 2
  // at 1000 mA in service mode leaves only mode 2.
  unsigned disabled = serviceMode ? (X2 | X5 | RAMP | AUTO) : 0u;
  const int column = IdnColumn(idn);
  if (type >= 0 && type < kTypeCount && column >= 0) disabled |= kModeRule[type][column];
  return disabled;
}

// The selective ramp rule stands apart and adds its bit to whichever branch of the chain follows.
// Type 4 in ramp mode at 500 mA gives new mode 2 with RAMP, X5 and AUTO disabled.
MeasurementTabRules MeasurementTabFallback(int type, int idn, int mode) {
  MeasurementTabRules r;
  auto fallBackWhen = [&](std::initializer_list<int> modes) {
    if (InSet(mode, modes)) {
      // The local mode follows the fallback, so later rules see mode 2. When no rule applies,
      // newMode stays empty.
      mode = kHalfMode;
      r.newMode = kHalfMode;
    }
  };
  const int ma = IdnMilliamps(idn);
  if (IsSelective(type) && mode == kRampMode) {
    fallBackWhen({kRampMode});
    r.disableModes |= RAMP;
  }
  if ((type == 0 || type == 3) && ma == 1000) {
    fallBackWhen({3, 5});
    r.disableModes |= X5 | AUTO;
  } else if ((type == 1 || type == 4) && ma == 1000) {
    fallBackWhen({0, 3, 4, 5});
    r.disableModes |= X2 | X5 | AUTO | RAMP;
  } else if ((type == 1 || type == 4) && (ma == 500 || ma == 650)) {
    fallBackWhen({3, 5});
    r.disableModes |= X5 | AUTO;
  } else if ((type == 2 || type == 5) && (ma == 10 || ma == 30 || ma == 100)) {
    r.disableModes |= X2;
  } else if ((type == 2 || type == 5) && (ma == 300 || ma == 500)) {
    r.disableModes |= X2 | X5 | AUTO;
    fallBackWhen({0, 3, 5});
  } else if ((type == 2 || type == 5) && (ma == 1000 || ma == 650)) {
    r.disableModes |= RAMP | AUTO | X5 | X2 | X1;
    fallBackWhen({0, 1, 3, 4, 5});
  } else if (IsDelayed(type)) {
    r.enableModes |= XH | X1;
    r.disableModes |= X2 | X5 | RAMP | AUTO;
    if (mode != 1 && mode != 2) fallBackWhen({mode});
  }
  return r;
}

float RoundedTripTime(float ms) { return static_cast<float>(RoundToDecimals(ms, 0)); }

std::optional<Window> TripWindow(int type, int mode, float delayMs) {
  if (type < 0 || type >= kTypeCount) return std::nullopt;
  if (mode != 0 && mode != 1 && mode != 3) return std::nullopt;
  // Decided before the mode switch, so modes 0, 1 and 3 share one window for delayed types: a
  // delay of 100 ms gives 100 to 400 ms.
  if (IsDelayed(type)) return Window{delayMs, delayMs + 300.0f};
  const bool selective = IsSelective(type);
  switch (mode) {
    case 0: return selective ? Window{60, 200} : Window{0, 150};
    case 1: return selective ? Window{130, 500} : Window{0, 300};
    // Only mode 3 gets here, as the check above has turned away the rest. Types 2 and 5 get the
    // same windows as in mode 0.
    default:
      if (type == 2) return Window{0, 150};
      if (type == 5) return Window{60, 200};
      return selective ? Window{50, 150} : Window{0, 40};
  }
}

bool IsTripTimeInRange(float roundedMs) { return roundedMs >= kTripTimeFloorMs && roundedMs <= kTripTimeCeilingMs; }

std::u16string TripTimeText(float roundedMs) {
  if (roundedMs < kTripTimeFloorMs) return platform::FormatW(u"<%.0f", static_cast<double>(kTripTimeFloorMs));
  if (roundedMs > kTripTimeCeilingMs) return platform::FormatW(u">%.0f", static_cast<double>(kTripTimeCeilingMs));
  // + 0.0 turns a time rounded to -0 into 0.
  return platform::FormatW(u"%.0f", static_cast<double>(roundedMs) + 0.0);
}

// For storing only, never for judging: 99999 becomes 1000, which would lie inside a delayed type's
// window of 800 to 1100 ms.
float BoundedTripTime(float roundedMs) {
  if (roundedMs < kTripTimeFloorMs) return kTripTimeFloorMs;
  if (roundedMs > kTripTimeCeilingMs) return kTripTimeCeilingMs;
  return roundedMs;
}

// Expects the rounded time: 40.4 ms rounds to 40 and passes a window of 0 to 40, which the raw
// value would miss. The range check matters for long delays, where 1050 ms fits a window of 800 to
// 1100 but still fails.
bool TripTimePasses(int type, int mode, float delayMs, float roundedMs) {
  const std::optional<Window> w = TripWindow(type, mode, delayMs);
  return IsTripTimeInRange(roundedMs) && w && w->Contains(roundedMs);
}

// The lower limit is IΔn × f ÷ e. At 30 mA, type 0 has 15 to 30 mA, while type 1 has 30 × 0.35 ÷
// 1.4 = 7.5 to 30 mA.
bool IsRampCurrentInLimits(float currentMa, int idn, int type) {
  const float in = static_cast<float>(IdnMilliamps(idn));
  const float f = type == 1 || type == 4 || type == 6 ? 0.35f : 0.5f;
  float e = 1.0f;
  if (type == 4 || type == 6 || (type == 1 && in > 10.0f)) e = 1.4f;
  // Type 1 at 10 mA divides by 2 and so starts at 1.75 mA. The equality test is exact because the
  // current was converted from a small whole number.
  if ((type == 1 && in == 10.0f) || IsTypeB(type)) e = 2.0f;
  const float lower = in * f / e;
  return currentMa >= lower && currentMa <= in;
}

// Takes no delay, so delayed types are judged by the general windows. Steps 0 and 1 have no window
// because OnAutoStepResult fails them on any trip.
std::optional<Window> AutoStepWindow(int type, int step) {
  if (type < 0 || type >= kTypeCount) return std::nullopt;
  const bool selective = IsSelective(type);
  switch (step) {
    case 2: case 3: return selective ? Window{130, 500} : Window{0, 300};
    case 4: case 5:
      // Must come before the selective test, since type 5 is selective too and would get 50 to 150
      // ms.
      if (type == 5) return Window{60, 200};
      if (selective) return Window{50, 150};
      // Every type that is not selective uses the general column; the B
      // types there have the longer window.
      return IsTypeB(type) ? Window{0, 150} : Window{0, 40};
    default: return std::nullopt;
  }
}

// Neighbouring steps share one test code, so odd and even steps run each test once per polarity.
int AutoStepPolarity(int step) { return step % 2; }

std::string ParameterFrame(bool contact50V, int polarity) {
  // 50 V with polarity 1 gives 3, hence ">01P253::253". The digit occurs twice and both places
  // must agree.
  const int digit = (contact50V ? 2 : 0) + (polarity == 1 ? 1 : 0);
  return platform::Format(">01P25%d::25%d\r\n", digit, digit);
}

// StartRcd also calls this before sending anything, just to learn whether the combination has a
// frame. Mode 3, type 6 at 30 mA gives the head ">01S231:30:", the same as for type 1.
std::optional<std::string> SingleTestStartFrame(int mode, int type, int idn, bool serviceMode) {
  const std::string_view code = SingleTestCode(mode);
  const std::optional<TypeRow> row = TypeRowOf(type);
  const std::string_view field = IdnStartField(idn);
  if (code.empty() || !row || field.empty()) return std::nullopt;
  if (mode == kRampMode && type == 5) return std::nullopt;
  std::string head = ">01";
  head += serviceMode ? 'M' : 'S';
  head += code;
  head += row->startDigit;
  head += ':';
  head += field;
  if (head.size() + 5 > 40) return std::nullopt;
  return instrument::BuildBoardFrame(head);
}

std::optional<std::string> AutoStepStartFrame(int step, int type, int idn) {
  static constexpr std::string_view kStepCodes[kAutoStepCount] = {"20", "20", "21", "21", "23", "23"};
  const std::optional<TypeRow> row = TypeRowOf(type);
  const std::string_view field = IdnStartField(idn);
  // The step is checked before it indexes kStepCodes below. Step 3 with type 0 at 100 mA gives the
  // head ">01S210:100:".
  if (step < 0 || step >= kAutoStepCount || !row || field.empty()) return std::nullopt;
  std::string head = ">01S";
  head += kStepCodes[step];
  head += row->startDigit;
  head += ':';
  head += field;
  return instrument::BuildBoardFrame(head);
}

std::u16string FormatWithNumber(std::u16string_view text, int number) {
  return SubstituteFirst(text, u"diu", [number](const std::u16string& spec) {
    return platform::FormatW((spec + u"d").c_str(), number);
  });
}

std::u16string FormatWithString(std::u16string_view text, std::u16string_view argument) {
  return SubstituteFirst(text, u"sS", [argument](const std::u16string& spec) {
    // The copy supplies the terminating zero that c_str needs and a view does not guarantee.
    const std::u16string arg(argument);
    return platform::FormatW((spec + u"s").c_str(), arg.c_str());
  });
}

}  // namespace rcd
