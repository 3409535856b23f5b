/*
 * Builds the rows of a name list and turns a press on one into a delayed decision. OnRowPress
 * records the selected index and starts a one-shot timer, whose callback posts RunRowPressDecision
 * to the UI thread. That method hands the old and the current index to the derived page's
 * OnRowPressSettled. rowTimer_ is non-zero while a decision is outstanding.
 */
#include "controls/list_page.h"

#include <functional>
#include <memory>
#include <utility>

#include "platform/ui/application.h"
#include "shell/sounds.h"

using platform::HResult;
using platform::ui::Ref;

namespace {

// Runs `step` on the UI thread; on the calling thread when there is no host.
void OnUiThread(std::function<void()> step) {
  Ref<platform::ui::Application> app;
  Ref<platform::ui::VisualHost> host;
  if (platform::Succeeded(platform::ui::GetApplication(&app)) && platform::Succeeded(app->GetVisualHost(&host)) &&
      host) {
    host->PostTask(std::move(step));
  } else {
    step();
  }
}

}  // namespace

ListPage::~ListPage() {
  if (platform::TimerId id = rowTimer_.exchange(0)) platform::TimeKillEvent(id);
}

Ref<platform::ui::ListBoxItem> ListPage::InsertRow(platform::ui::ListBox& list,
                                                    const Ref<platform::ui::Element>& content) {
  auto item = std::make_shared<platform::ui::ListBoxItem>();
  item->SetContentElement(content);
  item->PointerPressed().Add(platform::ui::Delegate::Bind(this, &ListPage::OnRowPress));
  list.InsertItem(0, item);
  return item;
}

Ref<platform::ui::ListBoxItem> ListPage::InsertTextRow(platform::ui::ListBox& list, std::u16string_view text) {
  auto block = std::make_shared<platform::ui::TextBlock>();
  block->SetText(text);
  return InsertRow(list, block);
}

HResult ListPage::OnRowPress(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  OnRowPressing();
  const Ref<platform::ui::ListBox> list = List();
  indexAtPress_ = list ? list->SelectedIndex() : -1;
  // The timer holds only a weak reference, so a pending press does not keep the page alive.
  std::weak_ptr<platform::ui::Object> self = weak_from_this();
  const platform::TimerId id = platform::TimeSetEvent(
      kRowPressDelayMs, 1,
      [self](platform::TimerId) {
        // The list has moved its selection by now; the decision touches the
        // page's elements and records, which belong to the UI thread.
        OnUiThread([self] {
          // The reference is locked when the task runs, not when it is posted, because the page
          // may go away in between.
          if (auto page = std::dynamic_pointer_cast<ListPage>(self.lock())) page->RunRowPressDecision();
        });
      },
      platform::TimerKind::OneShot);
  rowTimer_ = id;
  return platform::S_OK;
}

void ListPage::RunRowPressDecision() {
  // Cleared first, so RowPressPending is already false inside OnRowPressSettled.
  rowTimer_ = 0;
  const Ref<platform::ui::ListBox> list = List();
  // Without a list or a selection both indexes can be -1 and so compare equal; an override has to
  // rule out -1 before it takes equality as confirmation.
  OnRowPressSettled(indexAtPress_.load(), list ? list->SelectedIndex() : -1);
}
