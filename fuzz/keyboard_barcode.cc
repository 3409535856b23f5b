// Keyboard and barcode text: key-down and key-up messages with their scan
// codes as an external keyboard or a barcode reader sends them to the host
// window, routed by the shown page (Q57 or CEDDK routing, English or German
// layout), with barcodes framed by their start and end codes. Input: the
// shown page, a flags byte (1 CEDDK, 2 German), then pairs of (0 key-down,
// else key-up; scan code).
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "shell/keyboard_input.h"
#include "shell/pages.h"
#include "store/database.h"
#include "store/language.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DeviceRoot();
  platform::VirtualClock& clock = fuzz::UseVirtualClock();
  fuzz::Input in(data, size);
  CurrentPageId = in.Byte();
  const std::uint8_t flags = in.Byte();
  SetCeddkHardware(flags & 1);
  LanguageIndex = (flags & 2) ? 2 : 0;
  ResetKeyboardInput();
  while (!in.Empty()) {
    const bool up = in.Byte() != 0;
    const int code = in.Byte();
    if (up) {
      OnKeyUp(code);
    } else {
      OnKeyDown(code);
    }
  }
  // Typed characters land after their delay.
  clock.RunUntilIdle(1000);
  ResetKeyboardInput();
  return 0;
}
