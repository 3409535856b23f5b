// The board's firmware version in SettingID 71 ("B03.MXX.VXX"): the board
// reports the two numbers as D-codes (D00 the M part, D01 the V part) after
// the start-up greeting, and each is written into the stored text.
//
// Threads: the board link's listener thread (it runs on the serialized
// results connection, so any thread is safe).
#pragma once

#include <cstddef>
#include <string>

namespace instrument {

inline constexpr int kFirmwareSettingId = 71;

// Reads setting 71, writes `value` as "%02d" over the two characters at
// `position` (kFirmwareMPartPosition or kFirmwareVPartPosition), stores the
// text with UpdateStringSetting (which writes nothing while an auto test is
// edited or run) and returns it for the tester information page's FirmWare
// element.
std::u16string PatchFirmwareSetting(int value, std::size_t position);

}  // namespace instrument
