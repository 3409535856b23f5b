// What a page whose offered modes depend on the device learns: the board's
// variant, reported once at start-up, and each change of the service mode.
// A page that offers such modes implements ModeOffer beside its page
// interface; the shell tells every page in the table that does, in slot
// order, and a page without the interface hears nothing.
//
// Threads: the board's variant comes on the board listener's thread, the
// service mode's changes on the UI thread (the host window's device notices)
// and the key-poll thread (the disk scan of a page entry).
#pragma once

class ModeOffer {
 public:
  virtual ~ModeOffer() = default;
  // The board reported its variant (every page exists by then): reduced, it
  // measures phase to phase, and a page with a polarity choice withdraws it;
  // rcdTypeBUnavailable, it cannot test RCD type B, which the RCD page
  // withdraws. The page keeps what it was told.
  virtual void OnBoardVariant(bool /*reduced*/, bool /*rcdTypeBUnavailable*/) {}
  // The service mode changed which modes are offered: the page recomputes
  // its mode buttons (the RCD page).
  virtual void UpdateModeButtons() {}

 protected:
  ModeOffer() = default;
  ModeOffer(const ModeOffer&) = default;
  ModeOffer& operator=(const ModeOffer&) = default;
};

// Every page that implements ModeOffer is told the board's variant.
void TellBoardVariant(bool reduced, bool rcdTypeBUnavailable);
// Every page that implements ModeOffer recomputes its mode buttons.
void UpdatePageModeButtons();
