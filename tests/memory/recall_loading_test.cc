// Every recall class loads from its real XAML; a layout without an element
// the class needs fails with the platform's general failure, naming it.
#include "platform/core/text.h"
#include "platform/ui/resources.h"
#include "tests/memory/recall_fixture.h"

namespace memory_test {
namespace {

using platform::ui::ResourceType;

// Swaps one XAML resource at a time for an edited copy and keeps the original bytes, id and file
// name, so that the swap can be undone between loads and at the end of each test.
class RecallLoadingTest : public RecallTest {
 protected:
  // Restoring here covers a test that a fatal assertion ended before its own Restore. After a
  // normal end nothing is saved any more and the call does nothing.
  void TearDown() override {
    Restore();
    RecallTest::TearDown();
  }
  // The program's XAML of a class with `name` renamed.
  void RenameElement(std::uint16_t id, const std::string& name) {
    auto original = platform::ui::FindResource(platform::ui::ProgramModule(), ResourceType::Xaml, id);
    ASSERT_TRUE(original) << "no XAML resource " << id;
    // The original is saved before the name is searched for. If the search fails, Restore just
    // registers the same unedited bytes again.
    savedId_ = id;
    savedBytes_ = std::string(original->bytes);
    savedFile_ = original->fileName;
    std::string text = savedBytes_;
    // The prefix and both quotes make the match exact: NameTextBox does not hit TNameTextBox, and
    // NewRecord does not hit NewRecord_Copy.
    const std::string from = "x:Name=\"" + name + "\"";
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << name << " is not in XAML " << id;
    // Only the name changes, so Data18 becomes Data18Gone. The element stays in a well-formed
    // layout, and a failed load can only come from the lookup by name.
    text.replace(at, from.size(), "x:Name=\"" + name + "Gone\"");
    platform::ui::AddResource(ResourceType::Xaml, id, text, savedFile_);
  }
  // Empty savedBytes_ means that no swap is pending. Clearing it at the end makes a second call
  // harmless.
  void Restore() {
    if (savedBytes_.empty()) return;
    platform::ui::AddResource(ResourceType::Xaml, savedId_, savedBytes_, savedFile_);
    savedBytes_.clear();
  }

  std::uint16_t savedId_ = 0;
  std::string savedBytes_, savedFile_;
};

constexpr const char16_t* kRecallClasses[] = {
    u"OnRecallMenu",        u"RecallSelectCustomer",    u"RecallSelectLocation", u"RecallSelectDepartment",
    u"RecallSelectNumber",  u"RecallMeasurementNumber", u"RecallNavigation",     u"RecallOperatorName",
    u"STDRecallMeasurement", u"RecallDataContainer",    u"ParametersContainer",  u"ResultsContainer",
    u"RecallMenu",
};

// The checks don't stop the loop, so one run reports every class that fails to load, each with its
// load error.
TEST_F(RecallLoadingTest, EveryRecallClassLoadsFromItsXaml) {
  for (const char16_t* name : kRecallClasses) {
    Ref<UserControl> control;
    EXPECT_EQ(CreateControl(name, &control), platform::S_OK)
        << platform::WideToUtf8(name) << ": " << platform::ui::LastLoadError();
    EXPECT_TRUE(control) << platform::WideToUtf8(name);
  }
}

// Each element is removed alone, so the failure can be pinned on that one name.
TEST_F(RecallLoadingTest, AMissingRequiredElementFailsTheLoad) {
  const struct {
    const char16_t* className;
    std::vector<std::string> required;
  } cases[] = {
      {u"OnRecallMenu", {"LayoutRoot", "CustomerName", "LocationName", "DepartmentName", "MeasurementNOName",
                         "buttonContent", "NavBut", "header", "RecallCLR", "LevelNamesList"}},
      {u"RecallSelectCustomer", {"LayoutRoot", "NameTextBox", "NewRecord", "Enter", "QWERTYKeyboard", "NavBut",
                                 "TNameTextBox", "cursor", "OstanekTexta", "LevelNamesList", "header", "Print",
                                 "Confirm", "LevelNamesGrid", "AddNewCustomer"}},
      {u"RecallSelectLocation", {"LayoutRoot", "NameTextBox", "NewRecord", "Enter", "QWERTYKeyboard", "NavBut",
                                 "TNameTextBox", "cursor", "OstanekTexta"}},
      {u"RecallSelectDepartment", {"NavBut", "OstanekTexta"}},
      {u"RecallSelectNumber", {"LayoutRoot", "NewRecord", "Keyboard", "NameTextBox", "NewRecord_Copy", "Enter",
                               "QWERTYKeyboard", "NavBut", "TNameTextBox"}},
      {u"RecallMeasurementNumber", {"LayoutRoot", "RecallNumber"}},
      {u"RecallOperatorName", {"LayoutRoot", "OperatorName"}},
      {u"RecallNavigation", {"LayoutRoot", "NavBut", "NavigateDelete", "ScreenChange"}},
      {u"STDRecallMeasurement", {"ITChar", "LayoutRoot", "RecallParam1", "RecallParam4", "FunctionName", "rezultat",
                                 "RecallResult1Text", "RecallResult3Value", "RecallResult6Unit", "VisualInspHeader",
                                 "AutoTestHeader", "AutoTestParameters", "RaImage", "AUTOTESTTab"}},
      {u"RecallDataContainer", {"LayoutRoot", "Data1", "DataName3", "DataValue6"}},
      {u"ParametersContainer", {"LayoutRoot", "Param1", "Param2Name", "Param4Value"}},
      {u"ResultsContainer", {"LayoutRoot", "Res1", "Res6"}},
      {u"RecallMenu", {"LayoutRoot", "Parameters", "RecallNumber", "PageCount", "FunctionNameText", "Results1",
                       "Results3", "Navigation"}},
  };
  for (const auto& c : cases) {
    const ControlInfo* info = FindControlInfo(c.className);
    ASSERT_NE(info, nullptr);
    for (const std::string& element : c.required) {
      // A fatal assertion inside the helper leaves only the helper. This wrapper ends the test
      // too, before a load of the unedited XAML could give a misleading result.
      ASSERT_NO_FATAL_FAILURE(RenameElement(info->xamlId, element));
      Ref<UserControl> control;
      EXPECT_EQ(CreateControl(c.className, &control), platform::E_FAIL)
          << platform::WideToUtf8(c.className) << " without " << element;
      // The quotes matter: an error that mentioned only the renamed "LayoutRootGone" would not
      // match "LayoutRoot".
      EXPECT_NE(platform::ui::LastLoadError().find("\"" + element + "\""), std::string::npos)
          << platform::ui::LastLoadError();
      // Must run before the next rename, which saves whatever is registered at that moment.
      // Otherwise the edited copy would be kept as the original and the missing names would add
      // up.
      Restore();
    }
  }
}

// The counterpart of the test above: the load must succeed although the named element can't be
// found.
TEST_F(RecallLoadingTest, ElementsOutsideTheRequiredListMayBeMissing) {
  const struct {
    const char16_t* className;
    std::string optional;
  } cases[] = {
      {u"RecallDataContainer", "Data18"},
      {u"RecallDataContainer", "Page2"},
      {u"STDRecallMeasurement", "PrintPage"},
      {u"STDRecallMeasurement", "RpeParams"},
      {u"RecallMenu", "MeasurementData"},
  };
  for (const auto& c : cases) {
    const ControlInfo* info = FindControlInfo(c.className);
    ASSERT_NE(info, nullptr);
    ASSERT_NO_FATAL_FAILURE(RenameElement(info->xamlId, c.optional));
    Ref<UserControl> control;
    EXPECT_EQ(CreateControl(c.className, &control), platform::S_OK)
        << platform::WideToUtf8(c.className) << " without " << c.optional << ": " << platform::ui::LastLoadError();
    // RecallDataContainer comes twice in a row, so without this Page2 would be tried with Data18
    // still missing.
    Restore();
  }
}

}  // namespace
}  // namespace memory_test
