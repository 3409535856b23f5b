// The page ids: each page's slot in the page table, as the registration
// catalogue (app/registration.cc) gives them to the page classes. The
// measurement functions' pages (ids 1 to 12 and 50) are named in their own
// folders under measure/ (<function>_function.h); the shared machinery knows
// them only as registered functions (shell/measurement_functions.h).
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>

// A page id is not a number to compute with: it names a slot. The slot
// number is needed only where the table is indexed and where an id is
// stored (results, auto-test steps, the start page) or framed (the PC link);
// those places convert with PageSlot and PageAtSlot.
enum class PageId : int {};

inline constexpr int kPageSlots = 61;

constexpr int PageSlot(PageId id) { return static_cast<int>(id); }
constexpr PageId PageAtSlot(int slot) { return static_cast<PageId>(slot); }
// A fixed order of pages written as slot numbers, as ids.
template <std::size_t N>
constexpr std::array<PageId, N> PagesAtSlots(const int (&slots)[N]) {
  std::array<PageId, N> ids{};
  for (std::size_t i = 0; i < N; ++i) ids[i] = PageAtSlot(slots[i]);
  return ids;
}
// No page: a registration that is embedded or host content only, a function
// not yet chosen.
inline constexpr PageId kNoPage{-1};

// Test failures and logs print the slot number.
std::ostream& operator<<(std::ostream& out, PageId id);

// One entry per page slot, looked up by page id (which must name a slot).
template <class T>
class PerPage {
 public:
  T& operator[](PageId id) { return slots_[static_cast<std::size_t>(PageSlot(id))]; }
  const T& operator[](PageId id) const { return slots_[static_cast<std::size_t>(PageSlot(id))]; }
  auto begin() { return slots_.begin(); }
  auto end() { return slots_.end(); }

 private:
  std::array<T, kPageSlots> slots_{};
};

// Whether the id names a slot of the page table.
constexpr bool IsPageSlot(PageId id) { return PageSlot(id) >= 0 && PageSlot(id) < kPageSlots; }

inline constexpr PageId kBootScreenPage{0};
// Memory: saving and recall.
inline constexpr PageId kSaveCustomerMenuPage{13};
inline constexpr PageId kSelectCustomerPage{14};
inline constexpr PageId kSelectLocationPage{15};
inline constexpr PageId kSelectDepartmentPage{16};
inline constexpr PageId kRecallMenuPage{17};
inline constexpr PageId kRecallSelectCustomerPage{18};
inline constexpr PageId kRecallSelectLocationPage{19};
inline constexpr PageId kRecallSelectDepartmentPage{20};
inline constexpr PageId kRecallSelectNumberPage{21};
inline constexpr PageId kSaveCommentPage{22};
inline constexpr PageId kClearConfirmationPage{23};
inline constexpr PageId kMemoryMenuPage{25};
inline constexpr PageId kLevelNamesPage{27};
inline constexpr PageId kChangeLevelnamePage{28};
inline constexpr PageId kMemoryInfoPage{29};
inline constexpr PageId kClearMemoryMainPage{30};
inline constexpr PageId kClearLevel1Page{31};
inline constexpr PageId kClearLevel2Page{32};
inline constexpr PageId kClearLevel3Page{33};
inline constexpr PageId kViewerPage{47};
inline constexpr PageId kRecallLongListPage{48};
// Menus and settings.
inline constexpr PageId kMainMenuPage{24};
inline constexpr PageId kSetupMenuPage{26};
inline constexpr PageId kSelectOperatorPage{34};
inline constexpr PageId kSetDateTimePage{35};
inline constexpr PageId kSelectLangPage{36};
inline constexpr PageId kTesterInfoPage{37};
inline constexpr PageId kLnMeasPage{38};
inline constexpr PageId kSelectProbeModePage{39};
inline constexpr PageId kContactVoltagePage{40};
inline constexpr PageId kNominalVoltagePage{41};
inline constexpr PageId kSoundMenuPage{43};
// Auto tests.
inline constexpr PageId kAutoCreateNamePage{42};
inline constexpr PageId kAutoOnFinishPage{44};
inline constexpr PageId kAutoSelectStepPage{45};
inline constexpr PageId kProgramListPage{46};
inline constexpr PageId kAutoMenuPage{49};
// The overlays and the printer control, shown by their own operations.
inline constexpr PageId kWarningMessagePage{52};
inline constexpr PageId kYesNoMessagePage{53};
inline constexpr PageId kPrinterPage{54};
inline constexpr PageId kOkMessagePage{55};
