// The page ids: each page's slot in the page table, as the registration
// catalogue (app/registration.cc) gives them to the page classes. The
// measurement functions' pages (ids 1 to 12 and 50) are named in their own
// folders under measure/ (<function>_function.h); the shared machinery knows
// them only as registered functions (shell/measurement_functions.h).
#pragma once

using PageId = int;

inline constexpr int kPageSlots = 61;

inline constexpr PageId kBootScreenPage = 0;
// Memory: saving and recall.
inline constexpr PageId kSaveCustomerMenuPage = 13;
inline constexpr PageId kSelectCustomerPage = 14;
inline constexpr PageId kSelectLocationPage = 15;
inline constexpr PageId kSelectDepartmentPage = 16;
inline constexpr PageId kRecallMenuPage = 17;
inline constexpr PageId kRecallSelectCustomerPage = 18;
inline constexpr PageId kRecallSelectLocationPage = 19;
inline constexpr PageId kRecallSelectDepartmentPage = 20;
inline constexpr PageId kRecallSelectNumberPage = 21;
inline constexpr PageId kSaveCommentPage = 22;
inline constexpr PageId kClearConfirmationPage = 23;
inline constexpr PageId kMemoryMenuPage = 25;
inline constexpr PageId kLevelNamesPage = 27;
inline constexpr PageId kChangeLevelnamePage = 28;
inline constexpr PageId kMemoryInfoPage = 29;
inline constexpr PageId kClearMemoryMainPage = 30;
inline constexpr PageId kClearLevel1Page = 31;
inline constexpr PageId kClearLevel2Page = 32;
inline constexpr PageId kClearLevel3Page = 33;
inline constexpr PageId kViewerPage = 47;
inline constexpr PageId kRecallLongListPage = 48;
// Menus and settings.
inline constexpr PageId kMainMenuPage = 24;
inline constexpr PageId kSetupMenuPage = 26;
inline constexpr PageId kSelectOperatorPage = 34;
inline constexpr PageId kSetDateTimePage = 35;
inline constexpr PageId kSelectLangPage = 36;
inline constexpr PageId kTesterInfoPage = 37;
inline constexpr PageId kLnMeasPage = 38;
inline constexpr PageId kSelectProbeModePage = 39;
inline constexpr PageId kContactVoltagePage = 40;
inline constexpr PageId kNominalVoltagePage = 41;
inline constexpr PageId kSoundMenuPage = 43;
// Auto tests.
inline constexpr PageId kAutoCreateNamePage = 42;
inline constexpr PageId kAutoOnFinishPage = 44;
inline constexpr PageId kAutoSelectStepPage = 45;
inline constexpr PageId kProgramListPage = 46;
inline constexpr PageId kAutoMenuPage = 49;
// The overlays and the printer control, shown by their own operations.
inline constexpr PageId kWarningMessagePage = 52;
inline constexpr PageId kYesNoMessagePage = 53;
inline constexpr PageId kPrinterPage = 54;
inline constexpr PageId kOkMessagePage = 55;
