// The residual voltage function's frames: the start chosen by mode,
// connection and time limit, and the nominal-voltage parameter frame.
//
// Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace supply {

inline constexpr std::string_view kUresStopFrame = ">01E600::238\r\n";

// ">01S600::252\r\n" ... ">01S605::001\r\n"; empty for a mode or time index
// no table lists (no start frame is sent then). Connection 0 ignores the
// time index; any other connection counts as the internal one.
std::string_view UresStartFrame(int mode, int connection, int timeIndex);

// The nominal voltage (V) of the nominal-voltage index 0-6 (230, 240, 110,
// 115, 120, 133, 220); an unlisted index is taken as 0, the factory value.
int NominalVolts(int index);
// ">01P600:230:" and its checksum digits with CR LF.
std::string UresNominalFrame(int index);
// "Un: 230 V" ...
std::u16string UresNominalCaption(int index);

}  // namespace supply
