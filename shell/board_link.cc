#include "shell/board_link.h"

#include <memory>

#include "instrument/board_dispatch.h"
#include "instrument/run_control.h"
#include "shell/shell_state.h"

instrument::SerialLink& BoardLink() {
  // Never deleted: listener threads and timer callbacks may still reach the
  // link while the program winds down.
  static instrument::SerialLink* link = new instrument::SerialLink;
  return *link;
}

void OpenBoardLink() {
  instrument::SerialLink& link = BoardLink();
  link.SetReceiver(std::make_shared<instrument::BoardReceiver>(TheDispatchHooks()));
  link.Open("COM1:");
  link.SetLine(115200, 8, 0, 0);
  link.SetHandshaking(platform::SerialPort::kHandshakeOff);
  link.SetEventMask(platform::SerialPort::EV_RXFLAG);
  link.SetEventCharacter(13, false);
  instrument::SetBoardLink(&link);
}
