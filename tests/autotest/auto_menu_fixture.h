// Fixture of the AUTO menu tests: a fresh device root with the results
// database and a small language database, the UI runtime with the program's
// real XAML and registration table, a host window on the program's
// HostWindowProc, the real AUTO menu (49) and warning overlay (52) in the
// page table, and the shell's page switches installed. Tests and steps are
// stored as SQL rows in the step store's layout.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "autotest/auto_menu.h"
#include "platform/core/text.h"
#include "platform/ui/ui.h"
#include "shell/measurement_functions.h"
#include "shell/pages.h"
#include "shell/warning_message.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "measure/continuity/rpe2wire_function.h"

namespace autotest_test {

using platform::ui::Ref;
using platform::ui::UserControl;
using platform::ui::Visibility;

inline std::string Utf8(std::u16string_view s) { return platform::WideToUtf8(s); }

// A registered function with some of its declarations changed while the
// object lives; its registration as the program makes it comes back after.
class RedeclaredFunction {
 public:
  RedeclaredFunction(PageId id, const std::function<void(MeasurementFunction&)>& change) {
    const MeasurementFunction* registered = FindMeasurementFunction(id);
    EXPECT_NE(registered, nullptr) << "no function is registered under " << id;
    if (!registered) return;
    original_ = *registered;
    MeasurementFunction changed = *registered;
    change(changed);
    RegisterMeasurementFunction(std::move(changed));
  }
  ~RedeclaredFunction() {
    if (original_) RegisterMeasurementFunction(std::move(*original_));
  }
  RedeclaredFunction(const RedeclaredFunction&) = delete;
  RedeclaredFunction& operator=(const RedeclaredFunction&) = delete;

 private:
  std::optional<MeasurementFunction> original_;
};

class AutoMenuTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Pump() { host_->PumpMessages(); }
  bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
  // A user's click on a shown element, handled to its end.
  bool Click(const Ref<platform::ui::Element>& element);
  // Key-down and key-up of each scan code on the host window, handled.
  void Scan(std::initializer_list<int> codes);

  // A page of the program's own class on its real XAML, in the page table
  // under `id`, collapsed; null (with a failure) when it cannot be made.
  Ref<UserControl> AddPage(PageId id, std::u16string_view className);

  // Draws the screen into the temporary root as NAME.png; with
  // KALVOR_SNAP_DIR set the picture is also copied there to be looked at.
  void Snap(const std::string& name);

  // The sounds asked for since the last call: "click", "disabled".
  std::vector<std::string> Sounds();

  // An AUTOTest row; `steps` step rows of type `type` are stored for it
  // (PRIORITY -999, as the editor stores them) and linked into its slots.
  // Returns the test ID.
  static int AddTest(int id, const std::string& name, int steps, int lastEdit = 0, PageId type = kRpe2WirePage);
  // An AUTOTest row whose NAME is NULL and whose slots are empty.
  static void AddNamelessTest(int id);

  // The shown test rows: "code|name|right" for each visible row.
  std::vector<std::string> TestRows() const;
  // The shown step rows' index texts.
  std::vector<std::string> StepIndexes() const;
  std::string Description() const { return Utf8(menu_->Elements().description->Text()); }
  std::string Header() const { return Utf8(menu_->Elements().header->Text()); }
  // The 1-based position of the selection.
  int Position() const {
    const ListWindow w = menu_->Window();
    return w.top + w.row;
  }

  Ref<AUTOMenu> menu_;
  Ref<WarningMessage> warning_;
  Ref<platform::ui::Application> app_;
  Ref<platform::ui::VisualHost> host_;
  Ref<platform::ui::Grid> hostGrid_;
  testing_support::SqlErrorWatch sqlErrors_;

 private:
  std::size_t debugSeen_ = 0;
};

}  // namespace autotest_test
