// Typing on a page's name entry through one of the two external-keyboard
// dispatchers (the Q57 one and the CEDDK one), to compare what each does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/ui/ui.h"
#include "shell/keyboard_input.h"
#include "tests/support/temp_root.h"

namespace testing_support {

struct DispatchOutcome {
  std::string text;                 // the entry's text afterwards
  std::vector<std::string> sounds;  // the sounds asked for
  std::string focus;                // the focused element's name
};

// Handles the host's messages until none is left: those queued now and
// those their handling posts in turn (a click's handler may hand a step on
// to the UI thread as a message of its own), so every sound they ask for has
// its debug line. Called on the UI thread.
inline void HandleAllPosted(platform::ui::VisualHost& host) {
  EXPECT_TRUE(WaitFor([&] { return host.PumpMessages() == 0; }))
      << "the UI thread's messages kept coming";
}

// "A", "A", Backspace dispatched into the page's emptied, focused entry
// (TNameTextBox) of the page on `host`; `sounds` answers the sounds asked
// for since its last call.
inline DispatchOutcome TypeAaBackspace(void (*dispatch)(int, bool), platform::ui::UserControl& page,
                                       platform::ui::VisualHost& host,
                                       const std::function<std::vector<std::string>()>& sounds) {
  constexpr int kScanA = 0x1C;
  auto box = page.FindName<platform::ui::TextBox>(u"TNameTextBox");
  box->SetText(u"");
  platform::ui::Focus(page.FindElement(u"TNameTextBox"));
  // The sounds of what came before (the clicks that opened the entry, the
  // other dispatcher's keys) are asked for once everything they posted has
  // been handled; they are taken out before the count starts.
  HandleAllPosted(host);
  sounds();
  for (int code : {kScanA, kScanA, kScanBackspace}) {
    dispatch(code, false);
    // A typed character is posted to the UI thread after its short delay;
    // once none waits, it is in the queue the pump empties.
    EXPECT_TRUE(WaitFor([] { return PendingTypedKeys() == 0; }))
        << PendingTypedKeys() << " typed characters never reached the UI thread";
    HandleAllPosted(host);
  }
  DispatchOutcome o{platform::WideToUtf8(box->Text()), sounds(), ""};
  if (auto focused = platform::ui::FocusedElement()) o.focus = platform::WideToUtf8(focused->Name());
  return o;
}

}  // namespace testing_support
