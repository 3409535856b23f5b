// MainPage, the host window's content: one grid, HostGrid, that holds every
// page of the program (see pages.h).
//
// Threads: created on the UI thread by App::CreateHost; HostGrid may be read
// from any thread.
#pragma once

#include "shell/pe_alarm.h"

#include <span>
#include <vector>
#include <string>
#include <string_view>

#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"
#include "shell/page_ids.h"
#include "store/database.h"

class MainPage : public platform::ui::UserControl {
 public:
  // The pages it holds go with it, and so do the start-up's timers
  // (EndStartupTimers): none of them shows the BootScreen, polls the board
  // or opens the sound gates for pages that are gone.
  ~MainPage() override;

  // Binds HostGrid (required: E_FAIL without it) and moves it up by one
  // pixel (margin 0, -1, 0, 1).
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  platform::ui::Ref<platform::ui::Grid> HostGrid() const { return hostGrid_; }

 private:
  platform::ui::Ref<platform::ui::Grid> hostGrid_;
};

// ---- Main page start-up ---------------------------------------------------
//
// App::OnStartup (declared with App) brings the instrument into its working
// state on the UI thread before the message loop starts: device scan, keys
// and outputs, the schema and factory settings, language, operator and level
// captions, the BootScreen and every other page in HostGrid, the shared
// brushes, the board greeting and the first page.


// The captions of the three memory levels (SettingIDs 34-36, 19 characters
// at most), loaded at start-up. Safe from any thread.
std::u16string LevelCaption1();
std::u16string LevelCaption2();
std::u16string LevelCaption3();

// The page ids CreatePages creates, in creation order: the shell's own
// pages and the registered measurement functions' pages at their places.
std::vector<PageId> PageCreationOrder();
// Creates the pages into the page table, names them by id and puts them into
// HostGrid collapsed, greets the board and shows the first page. `writes`,
// open on this thread, holds what the start-up wrote before; it commits with
// the pages' writes inside the greeting's wait, followed by the flash flush.
void CreatePages(store::Transaction& writes);
// The same with a transaction of its own.
void CreatePages();
// Chooses and shows the first page (SettingID 33), starts the Bluetooth
// bring-up and the sound gates. A protective-earth fault the board reported
// before it or while the first page was shown (BoardStatusError) ends on the
// BootScreen instead, with the board's warning in front.
void ShowStartPage();
// The start-up watchdog's callback (armed for 5 s; returns at once once the
// start page was chosen).
void OnStartupWatchdog();
// Ends the timers the start-up arms for the pages: the watchdog, the sound
// gates, the board poll chain and the HV safety timer. A callback that was
// due is dropped; one that already runs is waited for (up to 10 s), except
// from inside it. Any thread; MainPage's destructor calls it.
void EndStartupTimers();
// Sounds become allowed; the start-up sound (good result) plays.
void OnSoundsAllowedTimer();

// Ends every running process of that executable name (inside the root).
void KillProcessByName(std::u16string_view name);
// Drives the board/target select output (GPIO 127 on the Q57 hardware) low.
void ClearPin127();
// Returns once the keys' and outputs' set-up that App::OnStartup starts
// beside the rest of the start-up has ended (at once when none runs).
void WaitForKeysSetUp();
// For tests: while deferred, that set-up (and with it the board's reset
// pulse) begins only once the start-up waits for it, as late as a start-up
// that waits for it allows, however long the rest of the start-up takes.
// Off by default; any thread, before App::OnStartup.
void SetKeysSetUpDeferred(bool deferred);
// Statement callback that prints each column as "%s = %s\n" ("NULL" for a
// null value) to standard output; returns 0.
int PrintExecRow(void* context, int columns, char** values, char** names);

// The full-screen layout of the WarningMessage page for the no-backup
// warning: its header (text 284) and its text with the OK button.
class WarningMessage;
void ShowFullWarningHeader(WarningMessage& page);
void ShowFullWarningOk(WarningMessage& page);

// The speaker output, switched by the sound setting. Replaced by the
// front-panel key object once it exists; by default GPIO 45 (Q57).
void EnableSpeaker();
void DisableSpeaker();
