// The two confirmation overlays: YesNoMeassageBox (page 53, YES and NO) and
// OKMeassage (page 55, one button).
//
// A page that asks something either supplies its own YES and NO handlers
// (SetYesHandler, SetNoHandler; ConfirmCode 877777 or 5), which run on the
// next click of either button and are then detached, or gives a
// ConfirmCode with SetClearRequest, and the box's own handlers carry the
// action out: delete the customer (31), location (32) or department (33) of
// the level record, or clear the whole memory (1009).
//
// A caller takes the control from the page table (GetPage(53) or (55)),
// configures it, sets MessageShown and makes it visible.
//
// Threads: the clicks run on the UI thread; Configure and the setters are
// safe from any thread. MessageShown is shared with the key poll.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"
#include "shell/program_flags.h"

namespace store {
class Transaction;
}

class Customer;


// The page switches that follow a level delete, supplied by the page-switch
// actions at start-up. An unset entry does nothing.
struct ClearMemoryActions {
  // The clear page of level 1, 2 or 3 for the record, after a delete.
  std::function<void(const std::shared_ptr<Customer>&)> showClearLevel1;
  std::function<void(const std::shared_ptr<Customer>&)> showClearLevel2;
  std::function<void(const std::shared_ptr<Customer>&)> showClearLevel3;
  // The whole-memory question, after a delete that failed.
  std::function<void()> askClearAllMemory;
  // Back to the clear-confirmation page for the code (31, 32, 33); it
  // collapses the box.
  std::function<void(int code, const std::shared_ptr<Customer>&)> showClearConfirmation;
};
void SetClearMemoryActions(ClearMemoryActions actions);

class YesNoMeassageBox : public platform::ui::UserControl {
 public:
  static constexpr int kOwnHandlersCode = 877777;
  static constexpr int kUpdateOfferCode = 5;
  static constexpr int kClearCustomerCode = 31;
  static constexpr int kClearLocationCode = 32;
  static constexpr int kClearDepartmentCode = 33;
  static constexpr int kClearAllCode = 1009;

  // Binds the elements (E_FAIL without LayoutRoot, MessageText, MessageYes or
  // MessageNo), attaches OnYes and OnNo, collapses Error, shows Warning.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // Buttons shown or collapsed by their flags; the warning or the error icon
  // (neither flag: icons unchanged); captions texts 318/319; the text; the
  // code kept. The second text is not shown.
  void Configure(std::u16string_view text, std::u16string_view secondText, bool showYes, bool showNo,
                 bool warningIcon, bool errorIcon, int confirmCode);
  // The same with the captions of texts 56 and 326.
  void ConfigureAlt(std::u16string_view text, std::u16string_view secondText, bool showYes, bool showNo,
                    bool warningIcon, bool errorIcon, int confirmCode);
  // Supplied handlers: kept and attached to the button's Click.
  void SetYesHandler(const platform::ui::Delegate& handler);
  void SetNoHandler(const platform::ui::Delegate& handler);
  // Forgets (and detaches) both supplied handlers and keeps the request; for
  // 1009 with mode 0 the question is text 396.
  void SetClearRequest(int confirmCode, std::shared_ptr<Customer> levelRecord, int clearMode);
  // The box's own NO; also what EXIT does while the box is up.
  void CloseByCode();

  platform::HResult OnYes(platform::ui::Element* sender, const platform::ui::EventArgs& args);
  platform::HResult OnNo(platform::ui::Element* sender, const platform::ui::EventArgs& args);

  int ConfirmCode() const { return confirmCode_.load(); }
  std::shared_ptr<Customer> LevelRecord() const;
  platform::ui::Ref<platform::ui::TextBlock> MessageText() const { return messageText_.ref(); }
  platform::ui::Ref<platform::ui::Button> YesButton() const { return yes_.ref(); }
  platform::ui::Ref<platform::ui::Button> NoButton() const { return no_.ref(); }

 private:
  void ConfigureWith(int yesTextId, int noTextId, std::u16string_view text, bool showYes, bool showNo,
                     bool warningIcon, bool errorIcon, int confirmCode);
  // Detaches and forgets both supplied handlers.
  void DropSuppliedHandlers();
  void ClearWholeMemory(store::Transaction& transaction);
  void DeleteLevel(int code);

  std::atomic<int> confirmCode_{0};
  std::atomic<int> clearMode_{0};
  mutable std::mutex mutex_;  // guards levelRecord_, yesHandler_, noHandler_
  std::shared_ptr<Customer> levelRecord_;
  platform::ui::Delegate yesHandler_, noHandler_;

  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Grid> warning_, error_;
  platform::ui::Bound<platform::ui::TextBlock> messageText_;
  platform::ui::Ref<platform::ui::TextBlock> headerText_;
  platform::ui::Bound<platform::ui::Button> yes_, no_;
};

class OKMeassage : public platform::ui::UserControl {
 public:
  // Binds the elements (E_FAIL without LayoutRoot, MessageText or
  // MessageYes), attaches OnOk, collapses Error, shows Warning.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // As YesNoMeassageBox::Configure for one button, without captions; the
  // second and fourth arguments are ignored. RPE 2-wire passes code 1,
  // RPE 4-wire 2.
  void Configure(std::u16string_view text, std::u16string_view ignored, bool showButton, bool ignored2,
                 bool warningIcon, bool errorIcon, int confirmCode);
  // Click, MessageShown cleared, the box collapsed.
  platform::HResult OnOk(platform::ui::Element* sender, const platform::ui::EventArgs& args);

  int ConfirmCode() const { return confirmCode_.load(); }
  platform::ui::Ref<platform::ui::TextBlock> MessageText() const { return messageText_.ref(); }
  platform::ui::Ref<platform::ui::Button> OkButton() const { return yes_.ref(); }

 private:
  std::atomic<int> confirmCode_{0};
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Grid> warning_, error_;
  platform::ui::Bound<platform::ui::TextBlock> messageText_;
  platform::ui::Ref<platform::ui::TextBlock> headerText_;
  platform::ui::Bound<platform::ui::Button> yes_;
};
