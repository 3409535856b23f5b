// Typing on a page's name entry through one of the two external-keyboard
// dispatchers (the Q57 one and the CEDDK one), to compare what each does.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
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

// "A", "A", Backspace dispatched into the page's emptied, focused entry
// (TNameTextBox); `pump` handles the UI thread's messages and `sounds`
// answers the sounds asked for since its last call.
inline DispatchOutcome TypeAaBackspace(void (*dispatch)(int, bool), platform::ui::UserControl& page,
                                       const std::function<void()>& pump,
                                       const std::function<std::vector<std::string>()>& sounds) {
  constexpr int kScanA = 0x1C;
  auto box = page.FindName<platform::ui::TextBox>(u"TNameTextBox");
  box->SetText(u"");
  platform::ui::Focus(page.FindElement(u"TNameTextBox"));
  // The sounds of earlier clicks, asked for on threads of their own, land
  // before the count starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pump();
  sounds();
  for (int code : {kScanA, kScanA, kScanBackspace}) {
    dispatch(code, false);
    // A typed character is posted to the UI thread after its short delay;
    // once none waits, it is in the queue the pump empties.
    EXPECT_TRUE(WaitFor([] { return PendingTypedKeys() == 0; }))
        << PendingTypedKeys() << " typed characters never reached the UI thread";
    pump();
  }
  DispatchOutcome o{platform::WideToUtf8(box->Text()), sounds(), ""};
  if (auto focused = platform::ui::FocusedElement()) o.focus = platform::WideToUtf8(focused->Name());
  return o;
}

}  // namespace testing_support
