// WarningMessage: the program's one message box, page 52, laid over the shown
// page. Pages show the board's status and error codes in it, the key actions
// their refusals, start-up its database warnings (full-screen layout).
//
// A caller takes the control from the page table (GetPage(52)), prepares it
// with the operations below and then makes the control visible. A message
// either hides itself 2 s later (auto-hide), waits for its OK button, or
// stays until its page takes it down (KeepShown). While one is up,
// MessageShown makes the keys refuse.
//
// An auto-hide belongs to the message being prepared or shown when it starts.
// A later message makes it stale: it then neither hides the box nor touches
// MessageShown, so an earlier message's timer never takes a later message
// down. A message is told from the next by the box, not by the clock (under
// load one message's own steps can lie far apart): a header or text over a
// shown box, or any step once the box has been up and gone, begins a new
// message; a text that follows its header over a shown box belongs to it.
//
// Threads: every operation is safe from any thread (UI thread, key poll,
// board listener); the OK click runs on the UI thread, each auto-hide on a
// thread of its own that holds a reference to the control.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"
#include "shell/program_flags.h"


class WarningMessage : public platform::ui::UserControl {
 public:
  // MessageType of the shell's own messages and its one kind.
  static constexpr int kShellMessageType = 13;
  static constexpr int kShellMessageKind = 1522;
  // The value of StartAfterOk that starts a measurement when the message ends.
  static constexpr int kStartMeasurementAfterOk = 7;
  static constexpr std::uint32_t kAutoHideMs = 2000;
  // Text ids used here.
  static constexpr int kHeaderTextId = 284;
  static constexpr int kCode1000TextId = 308;
  static constexpr int kCode1001TextId = 309;
  // SetTextNarrow's buffer, in wide characters with the terminator.
  static constexpr std::size_t kNarrowBufferSize = 40;

  // Binds the elements (E_FAIL when one is missing), attaches OnOk to both OK
  // buttons, StartAfterOk = -1, KeepShown = 0.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // A message of page `type` (1-12, or 13 for the shell) with the board's code
  // `kind`: warning header with auto-hide, MessageShown set, OK hidden; the
  // text is shown only for the accepted (type, kind) pairs. Type 1 kind 18
  // (lead compensation) stays up until its page hides it and sets
  // requests a lead compensation (lead_compensation.h).
  void Show(int type, int kind, std::u16string_view text);
  // Error sound, then the text into MessageBox (margin by line breaks when OK
  // is shown).
  void SetText(std::u16string_view text);
  // A text without the OK button and without a sound (a countdown refreshed
  // every second): OK collapsed, the text into MessageBox, its margin by line
  // feeds: none 0,36,0,48; one 0,21,0,35; more 0,0,0,0.
  void SetPlainText(std::u16string_view text);
  // The device's 8-bit text; one of 40 characters or more shows as empty.
  void SetTextNarrow(std::string_view text);
  // Error sound, then the full-screen text.
  void SetFullText(std::u16string_view text);
  void SetHeaderByKind(int kind);
  void ShowWarningHeader();
  void ShowWarningHeaderAutoHide();
  // Warning header (text 284) with the 2 s auto-hide started twice.
  void SetWarningHeader();
  // Warning header (text 284) without auto-hide.
  void SetWarningHeaderNoAutoHide();
  // A notice of work under way ("Saving..."), which is no warning: the box
  // without the warning triangle, its frame and the header word. The look
  // holds for the one text that follows; any later text is under the
  // warning header again.
  void ShowNoticeHeader();
  // A page takes the box down: collapsed, and the message ends, so that an
  // auto-hide it started never takes the next message down early.
  void Hide();
  void HideOkButton();
  void RefreshOkButton();
  void ShowOkButton();
  // Code 1000: text 308, 1001: text 309, OK hidden. The callback is kept by
  // nobody and never called.
  void ShowCodeMessage(int code, const platform::ui::Delegate& callback);
  // Attaches `handler` (once) to both OK buttons; an empty one attaches
  // nothing.
  void SetOkHandler(const platform::ui::Delegate& handler);
  void StartAutoHide();
  // Waits until every auto-hide thread started so far has ended, at most
  // timeoutMs of the platform clock (on the virtual clock the test thread
  // advances it); true when none is left. For tear-down: a thread left
  // running would hide or click into whatever runs next. Any thread but an
  // auto-hide's own.
  static bool WaitForAutoHides(std::uint32_t timeoutMs);

  // The full-screen layout used by start-up: warning header (ErrorFull
  // collapsed, WarningFull shown, HeaderTextFull = text 284); the full text
  // with its OK button; the switch from the small layout to the full one.
  void ShowFullHeader();
  void ShowFullOkButton();
  void ShowFullLayout();

  platform::HResult OnOk(platform::ui::Element* sender, const platform::ui::EventArgs& args);

  // KeepShown: the next auto-hide leaves the box up and only clears it.
  std::atomic<bool> KeepShown{false};
  // 7: the OK click or the auto-hide starts a measurement (once) and resets
  // it to -1.
  std::atomic<int> StartAfterOk{-1};

  // Elements, for the callers' checks and the tests.
  platform::ui::Ref<platform::ui::TextBlock> MessageText() const { return messageBox_.ref(); }
  platform::ui::Ref<platform::ui::TextBlock> MessageTextWithOk() const { return messageBox1_.ref(); }
  platform::ui::Ref<platform::ui::TextBlock> Header() const { return headerText_.ref(); }
  platform::ui::Ref<platform::ui::Button> OkButton() const { return warningOk_.ref(); }
  platform::ui::Ref<platform::ui::Button> FullOkButton() const { return warningOkFull_.ref(); }

 private:
  enum class Step { Header, Text, AutoHide };
  void AutoHide(std::uint64_t message);
  // One step of preparing a message; returns the message it belongs to,
  // beginning a new one when the step does (see the top of this file).
  std::uint64_t MarkMessageStep(Step step);
  // Takes the one StartAfterOk of the message: true when it was 7.
  bool TakeStartAfterOk();
  // A text step: the notice look stays for the notice's own text and goes
  // for any other.
  void EndNoticeLookBeforeText();

  std::mutex messageMutex_;  // guards the two below and the hide decision
  std::uint64_t message_ = 0;  // the message now prepared or up
  std::atomic<bool> boxWasUp_{false};  // the box was seen up (or was hidden) since the message began
  bool awaitingText_ = false;  // a header began a message over a shown box; its text belongs to it
  std::atomic<bool> noticeLook_{false};         // the header shows a notice's look
  std::atomic<bool> noticeTextPending_{false};  // the notice's own text has not come yet

  platform::ui::Bound<platform::ui::Grid> layoutRoot_, smallGrid_, noOk_, withOk_, warning_, error_;
  platform::ui::Bound<platform::ui::TextBlock> messageBox_, messageBox1_, headerText_;
  platform::ui::Bound<platform::ui::Button> warningOk_;
  platform::ui::Bound<platform::ui::Grid> fullGrid_, noOkFull_, withOkFull_, warningFull_, errorFull_;
  platform::ui::Bound<platform::ui::TextBlock> messageBoxFull_, messageBox1Full_, headerTextFull_;
  platform::ui::Bound<platform::ui::Button> warningOkFull_;
};

// Hands the date-and-time page (35) its highlighted character back after an
// auto-hide, when that page is shown. Installed by the page's library at
// start-up; without one nothing happens.
using RestoreSelectionHook = void (*)(platform::ui::UserControl& dateTimePage);
void SetRestoreSelectionHook(RestoreSelectionHook hook);
