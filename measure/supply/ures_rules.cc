/*
 * Picks the start frame from fixed strings and takes the nominal voltage from one table for both
 * frame and caption, so the value sent and the value shown agree.
 */
#include "measure/supply/ures_rules.h"

#include "instrument/board_protocol.h"
#include "platform/core/text.h"

namespace supply {
namespace {

constexpr int kNominalVolts[] = {230, 240, 110, 115, 120, 133, 220};

}  // namespace

std::string_view UresStartFrame(int mode, int connection, int timeIndex) {
  if (mode != 7 && mode != 8) return {};
  const bool linear = mode == 7;
  if (connection == 0) return linear ? ">01S600::252\r\n" : ">01S601::253\r\n";
  if (timeIndex == 0) return linear ? ">01S602::254\r\n" : ">01S603::255\r\n";
  if (timeIndex == 1) return linear ? ">01S604::000\r\n" : ">01S605::001\r\n";
  return {};
}

// The 6 is the table's last position; an entry added without raising it would read as 230.
int NominalVolts(int index) { return index >= 0 && index <= 6 ? kNominalVolts[index] : kNominalVolts[0]; }

std::string UresNominalFrame(int index) { return instrument::BoardFrame(">01P600:%d:", NominalVolts(index)); }

std::u16string UresNominalCaption(int index) { return platform::FormatW(u"Un: %d V", NominalVolts(index)); }

}  // namespace supply
