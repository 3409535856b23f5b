// The registered measurement functions: what the shared machinery needs to
// know of each function, handed in by the function's own folder.
//
// A function's folder under measure/ describes it once (its page id, page
// class, captions, result table, step button and function-menu buttons) and
// app/registration.cc registers that description with one line at start-up.
// The page texts, the function menu, the auto-test step page and the stored
// auto tests then walk the registered functions and never name one, the way store/result_rows.h's records are
// registered by the folder that owns them.
//
// Threads: registration runs on the UI thread at start-up, before any page
// is created; the look-ups are safe from any thread once it is done.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "shell/page_ids.h"
#include "shell/page_text_rows.h"
#include "store/function_tables.h"

// A button of the function menu (the boot screen) that opens a function's
// page, by its x:Name in the menu's layout.
struct FunctionMenuButton {
  const char16_t* button = nullptr;
  // Its caption's text block, bound as a required element with the button;
  // null where the menu does not look the caption up.
  const char16_t* label = nullptr;
  // Bound and wired but collapsed when the menu loads: the function opens
  // from its other button.
  bool collapsed = false;
};

struct MeasurementFunction {
  // The function's page id, which is also its Measurement_Type and the type
  // of its auto-test steps.
  PageId pageId = kNoPage;
  const char16_t* pageClass = nullptr;
  // Its result table (the function's name in capitals plus "Results").
  const char* resultTable = nullptr;
  // Its page's captions, in the order they are applied.
  std::vector<PageTextRow> pageTexts;
  // The language text of its name: the captions of its buttons on the
  // function menu and the step page, its steps' titles in an auto test's
  // result view and its rows in the recall lists.
  int nameTextId = 0;
  // Its page's place in the order the pages are created at start-up and in
  // the order the language walk gives them their texts; both orders mix the
  // shell's own pages with the functions' (app/main_page.cc,
  // shell/page_texts.cc), and the shell's pages keep the numbers between.
  int creationPlace = 0;
  int languagePlace = 0;
  // Its button on the auto-test step page and that button's caption block.
  const char16_t* stepButton = nullptr;
  const char16_t* stepCaption = nullptr;
  // Its step on the step check page: up to three runs (see
  // autotest/edit_rules.h); none leaves the step without a description.
  std::array<const char16_t*, 3> stepCheckRuns = {};
  // A tap on its step there opens its page with the step; without, the tap
  // does nothing.
  bool opensFromStepCheck = true;

  // ---- Its result table's creation and its page's factory settings, handed
  // to the store (store/function_tables.h).
  store::ResultTableSchema tableSchema = {};
  store::FactoryDefaults factoryDefaults = {};
  // What the save thread waits before it stores the function's result.
  store::SaveWait saveWait = {};
  // --- The function menu (boot screen) ---
  // Its buttons on the function menu, in the order the menu binds them.
  std::vector<FunctionMenuButton> menuButtons = {};
  // The menu's caption blocks that show its name.
  std::vector<const char16_t*> menuCaptions = {};
  // Choosing it on the menu leaves an auto test's run and edit modes as
  // they are; every other function's button clears them.
  bool menuKeepsAutoTestModes = false;
  // --- end of the function menu ---

  // ---- Its auto-test steps ----
  // A step's save leaves the page's run alone: the page ends its run
  // itself. Every other step's run is stopped once its result is saved.
  bool endsOwnRunAfterStepSave = false;
  // A step's save waits this much longer (ms) before the page stores its
  // result.
  std::uint32_t stepSaveWaitMs = 0;
  // An edited step is loaded before its page is shown, for the page shows
  // what it loaded; every other page is shown first and then loaded.
  bool loadsEditedStepBeforeShow = false;

  // ---- Start-up and settings ----
  // A device whose stored last function is no registered function's (a new
  // device stores 55) starts on this function's page.
  bool startsANewDevice = false;
  // Its page shows the contact voltage limit in its `UcLimit` text block,
  // which a change of the contact voltage rewrites.
  bool showsContactVoltageLimit = false;
};

// Adds the function, or replaces the one registered under its page id (a
// second registration of the same function changes nothing).
void RegisterMeasurementFunction(MeasurementFunction function);

// The registered functions in registration order.
const std::vector<MeasurementFunction>& MeasurementFunctions();
// The function registered under the page id, or null.
const MeasurementFunction* FindMeasurementFunction(PageId pageId);
// Whether the page id is a registered function's page. Cheap enough for
// every key and page switch; safe from any thread.
bool IsFunctionPage(PageId pageId);
// Changes with every registration, so that a table built from the
// registered functions knows when to build itself again.
int MeasurementFunctionsGeneration();
