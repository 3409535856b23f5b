/*
 * Connects the buttons of two memory pages to their work and fills in the counts of the second
 * page. FindElements has to succeed before a page's buttons are used, so OnLoaded attaches the
 * menu's click handlers only after it. Two of the handlers go straight to switches in
 * memory_navigation, while the USB handler first looks for a disk and then asks a yes/no question.
 * The answer comes back through one of two delegates, and only the YES delegate starts the export.
 */
#include "memory/memory_menu.h"
#include "memory/memory_navigation.h"

#include <string>

#include "platform/core/text.h"
#include "shell/messages.h"
#include "shell/page_ids.h"
#include "shell/page_switch.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/usb_disks.h"
#include "store/export.h"
#include "store/levels.h"
#include "store/memory_counts.h"
#include "store/program_state.h"

using platform::HResult;
using platform::ui::Delegate;

// ---- MemoryMenu -------------------------------------------------------------------

HResult MemoryMenu::FindElements() {
  // A missing Required element turns the result into a failure; a missing Optional one does not,
  // so code using header_ cannot count on it being there.
  platform::ui::Binder bind(*this);
  bind.Optional(header_, u"HeaderText")
      .Required(layoutRoot_, u"LayoutRoot")
      .Required(memInfo_, u"ButtonMemoryinfo")
      .Required(clear_, u"ButtonClear")
      .Required(sendToUsb_, u"ButtonSendToUsb");
  return bind.Result();
}

HResult MemoryMenu::OnLoaded() {
  const HResult hr = FindElements();
  if (platform::Failed(hr)) return hr;
  memInfo_->Click().Add(Delegate::Bind(this, &MemoryMenu::OnMemInfoClick));
  clear_->Click().Add(Delegate::Bind(this, &MemoryMenu::OnClearClick));
  sendToUsb_->Click().Add(Delegate::Bind(this, &MemoryMenu::OnSendToUsbClick));
  return hr;
}

HResult MemoryMenu::OnMemInfoClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  ShowMemoryInfo();
  return platform::S_OK;
}

HResult MemoryMenu::OnClearClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  AskClearAllMemory();
  return platform::S_OK;
}

HResult MemoryMenu::OnSendToUsbClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  // One disk in either slot is enough to go on to the question.
  if (!UsbDiskSlot(1) && !UsbDiskSlot(2)) {
    ShowHeaderWarning(kNoUsbDiskTextId);
    return platform::S_OK;
  }
  YesNoQuestion question;
  question.text = u"TRANSFER?";
  question.confirmCode = kTransferCode;
  question.yes = Delegate::Bind(this, &MemoryMenu::OnTransferYes);
  question.no = Delegate::Bind(this, &MemoryMenu::OnTransferNo);
  AskYesNo(question);
  return platform::S_OK;
}

HResult MemoryMenu::OnTransferYes(platform::ui::Element*, const platform::ui::EventArgs&) {
  // The warning goes up before the export starts because the export thread later hides it or shows
  // text 277 instead. Started first, a quick run with nothing stored could have its message
  // covered by this one.
  ShowStayingWarning(kExportingTextId, StayingHeader::Steady);
  MessageShown = true;
  StartExportToUsb();
  return platform::S_OK;
}

HResult MemoryMenu::OnTransferNo(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  if (auto box = YesNoBox()) box->SetVisibility(platform::ui::Visibility::Collapsed);
  MessageShown = false;
  return platform::S_OK;
}

bool MemoryMenu::OnExitKeyPressed() {
  ShowPage(kMainMenuPage);
  return true;
}

// ---- MemoryInfo -------------------------------------------------------------------

HResult MemoryInfo::FindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Optional(header_, u"HeaderText")
      .Required(results_, u"ResultsTextBox")
      .Required(level1_, u"Level1Count")
      .Required(level2_, u"Level2Count")
      .Required(level3_, u"Level3Count")
      .Optional(total_, u"MemInfoTotal");
  return bind.Result();
}

void MemoryInfo::ShowCounts() {
  level1_->SetText(LevelCaption(1));
  level2_->SetText(LevelCaption(2));
  level3_->SetText(LevelCaption(3));
  // Negative results are clamped, so a count of -1 is shown as "0" and a count of 12 as "12".
  auto show = [](platform::ui::Button& button, int count) {
    button.SetContent(platform::Utf8ToWide(std::to_string(count < 0 ? 0 : count)));
  };
  show(*level1_, CountCustomersWithoutBuiltIn());
  show(*level2_, CountLocations());
  show(*level3_, CountDepartments());
  show(*results_, CountMemoryInfoMeasurements());
}

bool MemoryInfo::OnExitKeyPressed() {
  ShowPage(kMemoryMenuPage);
  return true;
}
