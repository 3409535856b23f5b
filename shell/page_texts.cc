/*
 * Merges the shell pages' caption rows with those brought by registered measurement functions into
 * one ordered table, and writes a page's rows into its elements. Walk builds that table on first
 * use and again after the registration generation changes; LanguageOrder, PageTextTable and
 * FindPageTexts hand out views into it, and ApplyPageTexts looks a page up there and sets its
 * texts. The views point into shared static storage, so no registration may happen while a caller
 * still reads one. The two caption setters at the end work without the table, on a button the
 * caller supplies.
 */
#include "shell/page_texts.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "shell/measurement_functions.h"
#include "shell/page_ids.h"

#include "store/language.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "shell/text_elements.h"

namespace ui = platform::ui;

namespace {

// Kept out of the rows because a row carries only a text id, while this text also needs the
// level-1 caption put in.
constexpr int kSelectCustomerHeaderText = 266;

// The shell's own pages in the order the language walk gives them their
// texts, by place (see MeasurementFunction::languagePlace): the numbers
// between are the functions' places, which come with their registration.
struct LanguagePlace {
  // Serves only as the sort key in Walk; it is neither a page id nor an index, so gaps do no harm.
  // The list below leaves 15 to 26 and 42 free.
  int place;
  PageId pageId;
};
// A new shell page needs a line here and an entry in ShellPageTexts. Without the line here Walk
// never looks for its texts; without the entry the page appears in the order but has no texts.
constexpr LanguagePlace kShellLanguagePlaces[] = {
    {1, kBootScreenPage},       {2, kMainMenuPage},          {3, kMemoryMenuPage},
    {4, kClearConfirmationPage}, {5, kMemoryInfoPage},        {6, kSetupMenuPage},
    {7, kLevelNamesPage},       {8, kChangeLevelnamePage},   {9, kSetDateTimePage},
    {10, kSelectOperatorPage},  {11, kTesterInfoPage},       {12, kContactVoltagePage},
    {13, kNominalVoltagePage},  {14, kSelectLangPage},       {27, kSelectCustomerPage},
    {28, kSelectLocationPage},  {29, kSelectDepartmentPage}, {30, kSaveCommentPage},
    {31, kSaveCustomerMenuPage}, {32, kRecallMenuPage},      {33, kRecallSelectCustomerPage},
    {34, kSelectProbeModePage}, {35, kYesNoMessagePage},     {36, kPrinterPage},
    {37, kOkMessagePage},       {38, kViewerPage},           {39, kAutoMenuPage},
    {40, kAutoSelectStepPage},  {41, kAutoCreateNamePage},   {43, kSoundMenuPage},
};

// The texts of the pages that belong to no measurement function; those of a
// function come with its registration.
const std::vector<PageTexts>& ShellPageTexts() {
  // Element names must match the page's x:Name exactly, since ApplyPageTexts passes over a name it
  // does not find without any report. An element may have several rows, as ResultsTextBox has one
  // for its content and one for its text. The table stays constant: Walk adds the functions'
  // captions to its own copies, so they do not pile up here when the walk is rebuilt.
  static const std::vector<PageTexts> table = {
    // The functions' captions join these two with their registration.
    {kBootScreenPage, u"BootScreen", {
        {u"BOOT_AUTO_STD", 364, TextSetter::L},
    }},
    {kMainMenuPage, u"MainMenuxaml", {
        {u"ButtoMemory", 13, TextSetter::BC},
        {u"ButtonLanguage", 14, TextSetter::BC},
        {u"ButtonSetup", 15, TextSetter::BC},
        {u"ButtonDateOperator", 16, TextSetter::BC},
        {u"ButtonTesterInfo", 17, TextSetter::BC},
        {u"SoundMenu", 274, TextSetter::BC},
        {u"HeaderText", 57, TextSetter::L},
    }},
    {kMemoryMenuPage, u"MemoryMenu", {
        {u"ButtonSendToUsb", 18, TextSetter::BC},
        {u"ButtonClear", 19, TextSetter::BC},
        {u"ButtonMemoryinfo", 20, TextSetter::BC},
        {u"HeaderText", 23, TextSetter::L},
    }},
    {kClearConfirmationPage, u"ClearConformationDialog", {
        {u"ClearLocation", 21, TextSetter::BC},
        {u"ClearResults", 22, TextSetter::BC},
        {u"HeaderText", 19, TextSetter::L},
        {u"ClearAutoTests", 386, TextSetter::BC},
    }},
    {kMemoryInfoPage, u"MemoryInfo", {
        {u"MemInfoTotal", 24, TextSetter::L},
        {u"ResultsTextBox", 56, TextSetter::BC},
        {u"ResultsTextBox", 55, TextSetter::BT},
        {u"HeaderText", 20, TextSetter::L},
    }},
    {kSetupMenuPage, u"SetupMenu", {
        {u"ButtonLevelNames", 25, TextSetter::BC},
        {u"SetDate", 26, TextSetter::BC},
        {u"NominalVoltage", 27, TextSetter::BC},
        {u"ContactVoltage", 28, TextSetter::BC},
        {u"SafetyMenu", 404, TextSetter::BC},
        {u"HeaderText", 15, TextSetter::L},
        {u"ButtonLevelNames127", 25, TextSetter::BC},
        {u"SetDate127", 26, TextSetter::BC},
        {u"ContactVoltage127", 28, TextSetter::BC},
        {u"SafetyMenu127", 404, TextSetter::BC},
    }},
    {kLevelNamesPage, u"LevelNames", {
        {u"Level1Name", 29, TextSetter::BT},
        {u"Level2Name", 30, TextSetter::BT},
        {u"Level3Name", 31, TextSetter::BT},
        {u"HeaderText", 25, TextSetter::L},
    }},
    {kChangeLevelnamePage, u"ChangeLevelname", {
        {u"Enter", 37, TextSetter::BC},
        {u"SpaceButton", 41, TextSetter::BC},
        {u"HeaderText", 273, TextSetter::L},
    }},
    {kSetDateTimePage, u"SetDateTime", {
        {u"NameTextBox", 35, TextSetter::BT},
        {u"NameTextBox_Copy", 36, TextSetter::BT},
        {u"SetDT", 37, TextSetter::BC},
        {u"HeaderText", 26, TextSetter::L},
    }},
    {kSelectOperatorPage, u"SelectOperaterName", {
        {u"HeaderText", 38, TextSetter::L},
        {u"NameTextBox", 42, TextSetter::BT},
        {u"AddOperator", 37, TextSetter::BC},
        {u"Space", 41, TextSetter::BC},
        {u"DeleteOperator", 40, TextSetter::BC},
        {u"NewOperator", 39, TextSetter::BC},
        {u"SelectOperator", 37, TextSetter::BC},
    }},
    {kTesterInfoPage, u"TesterInfo", {
        {u"FirmWare", 43, TextSetter::BT},
        {u"HardWare", 44, TextSetter::BT},
        {u"SerialNumber", 45, TextSetter::BT},
        {u"CatNumber", 46, TextSetter::BT},
        {u"HeaderText", 17, TextSetter::L},
    }},
    {kContactVoltagePage, u"ContactVoltage", {
        {u"HeaderText", 28, TextSetter::L},
    }},
    {kNominalVoltagePage, u"NominalVoltage", {
        {u"HeaderText", 27, TextSetter::L},
    }},
    {kSelectLangPage, u"SelectLang", {
        {u"Lang1", 58, TextSetter::RC},
        {u"Lang3", 59, TextSetter::RC},
        {u"Lang2", 60, TextSetter::RC},
        {u"Lang4", 61, TextSetter::RC},
        {u"Lang5", 62, TextSetter::RC},
        {u"HeaderText", 14, TextSetter::L},
    }},
    {kSelectCustomerPage, u"SelectCustomer", {
        {u"SpaceButton", 41, TextSetter::BC},
        {u"AddCustomer", 37, TextSetter::BC},
        {u"SelectCustomer", 37, TextSetter::BC},
        {u"AddNewCustomerB", 39, TextSetter::BC},
    }},
    {kSelectLocationPage, u"SelectLocation", {
        {u"header", 259, TextSetter::L},
        {u"SpaceButton", 41, TextSetter::BC},
        {u"AddCustomer", 37, TextSetter::BC},
        {u"SelectCustomer", 37, TextSetter::BC},
        {u"AddNewCustomerB", 39, TextSetter::BC},
    }},
    {kSelectDepartmentPage, u"SelectDepartment", {
        {u"header", 259, TextSetter::L},
        {u"SpaceButton", 41, TextSetter::BC},
        {u"AddCustomer", 37, TextSetter::BC},
        {u"SelectCustomer", 37, TextSetter::BC},
        {u"AddNewCustomerB", 39, TextSetter::BC},
    }},
    {kSaveCommentPage, u"SaveSelectNumber", {
        {u"header", 276, TextSetter::L},
        {u"Enter", 37, TextSetter::BC},
        {u"SpaceButton", 41, TextSetter::BC},
        {u"NameTextBox", 262, TextSetter::BT},
    }},
    {kSaveCustomerMenuPage, u"SaveCustomerMenu", {
        {u"header", 259, TextSetter::L},
        {u"SaveInsertComment", 262, TextSetter::BT},
        {u"MeasurementNOName", 263, TextSetter::BT},
    }},
    {kRecallMenuPage, u"OnRecallMenu", {
        {u"header", 264, TextSetter::L},
    }},
    {kRecallSelectCustomerPage, u"RecallSelectCustomer", {
        {u"header", 264, TextSetter::L},
        {u"NewRecord", 41, TextSetter::BC},
        {u"Confirm", 37, TextSetter::BC},
        {u"Print", 323, TextSetter::BC},
    }},
    {kSelectProbeModePage, u"SelectProbeMode", {
        {u"SafetyHeader", 270, TextSetter::L},
        {u"SafetyEnabled", 271, TextSetter::RC},
        {u"SafetyDisabled", 272, TextSetter::RC},
    }},
    {kYesNoMessagePage, u"YesNoMeassageBox", {
        {u"MessageYes", 318, TextSetter::BC},
        {u"MessageNo", 319, TextSetter::BC},
    }},
    {kPrinterPage, u"Printer", {
        {u"PrintButton", 323, TextSetter::BC},
        {u"Printt", 322, TextSetter::L},
    }},
    {kOkMessagePage, u"OKMeassage", {
        {u"MessageYes", 318, TextSetter::BC},
    }},
    {kViewerPage, u"STDRecallMeasurement", {
        {u"PrintButton", 323, TextSetter::BC},
        {u"Printt", 322, TextSetter::L},
    }},
    {kAutoMenuPage, u"AUTOMenu", {
        {u"Header", 342, TextSetter::L},
        {u"AutoCreateNew", 39, TextSetter::BC},
        {u"AutoViewEdit", 341, TextSetter::BC},
        {u"AutoDelete", 40, TextSetter::BC},
        {u"StepCreateNew", 336, TextSetter::BC},
        {u"StepViewEdit", 341, TextSetter::BC},
        {u"StepRenameTest", 388, TextSetter::BC},
        {u"StepDelete", 40, TextSetter::BC},
        {u"AutoCreateBack", 343, TextSetter::BC},
        {u"AutoCreateAddSteps", 384, TextSetter::BC},
        {u"StepExeEnd", 337, TextSetter::BC},
        {u"StepExeAddComment", 262, TextSetter::BC},
        {u"StepExeBack", 402, TextSetter::BC},
        {u"Use", 409, TextSetter::BC},
    }},
    {kAutoSelectStepPage, u"AUTOSelectStep", {
        {u"BOOTEND", 337, TextSetter::L},
        {u"Header", 336, TextSetter::L},
    }},
    {kAutoCreateNamePage, u"AUTOCreateName", {
        {u"Enter", 37, TextSetter::BC},
        {u"SpaceButton", 41, TextSetter::BC},
    }},
    {kSoundMenuPage, u"SoundMenu", {
        {u"SoundOFFButton", 272, TextSetter::RC},
        {u"SoundONButton", 271, TextSetter::RC},
    }},
  };
  return table;
}

// The walk and its texts, built again whenever a function registers, which
// happens at start-up before the first reader.
struct LanguageWalk {
  // Holds each placed page, even one for which no texts are found, so its indexes need not match
  // those of the texts.
  std::vector<PageId> order;
  // Copies, with the functions' captions already appended to the function menu and the step page.
  std::vector<PageTexts> texts;
};

// The lock covers the check and the rebuild, but not the caller's use of the returned reference.
// Two first readers therefore cannot build at once, yet a rebuild would pull the vectors away from
// anyone still iterating over them.
const LanguageWalk& Walk() {
  static std::mutex mutex;
  static LanguageWalk walk;
  // Means "not built yet": the first call builds the walk, provided the generation count never
  // takes the value -1 itself.
  static int builtFor = -1;
  std::lock_guard<std::mutex> lock(mutex);
  // The usual path once start-up is over: the generation is unchanged and the walk is returned as
  // it stands.
  if (builtFor == MeasurementFunctionsGeneration()) return walk;
  // The shell's pages and the functions' by place; a function placed at a
  // shell page's number follows it, and functions of one place keep their
  // registration order.
  std::vector<LanguagePlace> places(std::begin(kShellLanguagePlaces), std::end(kShellLanguagePlaces));
  // Added behind the shell's pages on purpose, because the sort below keeps this order among equal
  // places.
  for (const MeasurementFunction& f : MeasurementFunctions()) places.push_back({f.languagePlace, f.pageId});
  // Has to be the stable sort. With a function at place 14, for example, the shell's
  // kSelectLangPage, also 14, was put in first and so stays ahead of it; a plain sort could swap
  // the two.
  std::stable_sort(places.begin(), places.end(),
                   [](const LanguagePlace& a, const LanguagePlace& b) { return a.place < b.place; });
  // The walk is static and used again, so without clearing, a rebuild would append a second copy
  // of each page. Spans, references and pointers handed out earlier become invalid here.
  walk.order.clear();
  walk.texts.clear();
  for (const LanguagePlace& p : places) {
    walk.order.push_back(p.pageId);
    // The registration is asked first: a page id that belongs to a function takes its class and
    // rows from there, and the shell's table is not searched for it.
    if (const MeasurementFunction* f = FindMeasurementFunction(p.pageId)) {
      walk.texts.push_back({f->pageId, f->pageClass, f->pageTexts});
      continue;
    }
    for (const PageTexts& page : ShellPageTexts()) {
      if (page.pageId != p.pageId) continue;
      // Pushed before the captions are added, because the loop below appends to the back entry,
      // which must be this page's copy.
      walk.texts.push_back(page);
      // The function menu and the step page caption every registered
      // function with its name.
      for (const MeasurementFunction& f : MeasurementFunctions()) {
        // A function may have several captions on the function menu; each gets a row of its own
        // with the same name text. These rows follow the page's own, in registration order and not
        // by place.
        if (page.pageId == kBootScreenPage) {
          for (const char16_t* caption : f.menuCaptions)
            walk.texts.back().rows.push_back({caption, f.nameTextId, TextSetter::L});
        } else if (page.pageId == kAutoSelectStepPage && f.stepCaption) {
          walk.texts.back().rows.push_back({f.stepCaption, f.nameTextId, TextSetter::L});
        }
      }
    }
  }
  // Set last, so that a build cut short by an exception leaves the old value and the next call
  // builds again from the start.
  builtFor = MeasurementFunctionsGeneration();
  return walk;
}

}  // namespace

// The span looks into the static walk and owns nothing; copy the ids to keep them beyond a
// registration.
std::span<const PageId> LanguageOrder() { return Walk().order; }

const std::vector<PageTexts>& PageTextTable() { return Walk().texts; }

// Searches the table from the front and returns the first match. The pointer leads into the walk,
// so it is valid no longer than the table itself.
const PageTexts* FindPageTexts(PageId pageId) {
  for (const PageTexts& page : PageTextTable())
    if (page.pageId == pageId) return &page;
  return nullptr;
}

// Each row asks for its element as the kind its setter needs; a missing element or one of another
// kind gives null and the row is skipped. Nothing is remembered between calls, so filling the page
// again after a language switch just sets the captions anew.
void ApplyPageTexts(PageId pageId, ui::UserControl& page) {
  if (const PageTexts* texts = FindPageTexts(pageId)) {
    // Table order counts where two rows name the same element: on the memory info page
    // ResultsTextBox gets text 56 as content first, then text 55 as text.
    for (const PageTextRow& row : texts->rows) {
      switch (row.setter) {
        case TextSetter::L:
          if (auto block = page.FindName<ui::TextBlock>(row.element))
            SetTextBlockLinesById(block, row.textId);
          break;
        case TextSetter::BT:
          if (auto button = page.FindName<ui::ButtonBase>(row.element))
            SetButtonTextById(button, row.textId);
          break;
        case TextSetter::BC:
          if (auto button = page.FindName<ui::ButtonBase>(row.element))
            SetButtonContentById(button, row.textId);
          break;
        case TextSetter::RT:
          if (auto radio = page.FindName<ui::RadioButton>(row.element))
            SetRadioButtonTextById(radio, row.textId);
          break;
        case TextSetter::RC:
          if (auto radio = page.FindName<ui::RadioButton>(row.element))
            SetRadioButtonContentById(radio, row.textId);
          break;
      }
    }
  }
  // Runs after the rows and does not depend on them. The level-1 caption is read at this moment,
  // so a caption changed later reaches the header only when the text is formatted again.
  if (pageId == kSelectCustomerPage) {
    if (auto header = page.FindName<ui::TextBlock>(u"header"))
      header->SetText(FormatTextArgument(GetText(kSelectCustomerHeaderText), LevelCaption(1)));
  }
}

// A null button is accepted, so a caller can pass on the result of an element search unchecked.
void SetModeButtonCaption(int mode, const ui::Ref<ui::RadioButton>& button) {
  if (!button) return;
  // A null suffix means the text is used as it is. A suffix is appended literally and is therefore
  // the same in every language.
  struct Caption { int mode; int textId; const char16_t* suffix; };
  // Looked up by search because the text ids do not follow the mode numbers: mode 4 has text 71,
  // while mode 7 has 68. Mode numbers must stay unique, as the first match ends the search.
  static constexpr Caption kCaptions[] = {
      {0, 64, nullptr},  {1, 65, nullptr},  {2, 66, nullptr},  {3, 67, nullptr},
      {4, 71, nullptr},  {5, 72, nullptr},  {7, 68, nullptr},  {8, 69, nullptr},
      {9, 70, nullptr},  {10, 77, u" 75%"}, {11, 74, nullptr}, {12, 75, nullptr},
      {13, 76, nullptr}, {14, 73, nullptr}, {15, 50, nullptr}, {16, 51, nullptr},
      {17, 77, u" 50%"}, {18, 376, nullptr},
  };
  for (const Caption& c : kCaptions) {
    if (c.mode != mode) continue;
    if (c.suffix) {
      // The setter by id takes no suffix, so the string is put together here: modes 10 and 17 both
      // read text 77 and differ only in the " 75%" or " 50%" behind it.
      button->SetContent(std::u16string(GetText(c.textId)) + c.suffix);
    } else {
      SetRadioButtonContentById(button, c.textId);
    }
    return;
  }
}

// The ids run against the states, 54 for 0 and 53 for 1, so the text id cannot be had by adding
// the state to a base.
void SetOnOffCaption(int state, const ui::Ref<ui::RadioButton>& button) {
  if (!button) return;
  if (state == 0) SetRadioButtonContentById(button, 54);
  if (state == 1) SetRadioButtonContentById(button, 53);
}
