#include "controls/page_helpers.h"

#include <atomic>
#include <memory>

#include "app/hard_keys.h"
#include "app/pages.h"
#include "app/sounds.h"
#include "app/warning_message.h"
#include "store/text_elements.h"

using platform::ui::RadioButton;
using platform::ui::Ref;

namespace {
ControlsHost gDefaultHost;
std::atomic<ControlsHost*> gHost{nullptr};
}  // namespace

int ControlsHost::CurrentPageId() { return ::CurrentPageId.load(); }
void ControlsHost::PlayButtonSound() { ::PlayButtonSound(); }
void ControlsHost::PlayDisabledSound() { ::PlayDisabledSound(); }

void ControlsHost::ShowCodeMessage(int code) {
  auto message = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage));
  if (!message) return;
  message->ShowCodeMessage(code, {});
  message->SetVisibility(platform::ui::Visibility::Visible);
}

void ControlsHost::SetIndicatorOn(int type) { ::SetIndicatorOn(type); }

void SetControlsHost(ControlsHost* host) { gHost.store(host); }

ControlsHost& Controls() {
  ControlsHost* host = gHost.load();
  return host ? *host : gDefaultHost;
}

void UncheckRadioButton(const Ref<RadioButton>& button) {
  if (button) button->SetIsChecked(false);
}

void SetToggleCaption(const Ref<RadioButton>& button, int state) {
  if (!button) return;
  if (state == 0) SetRadioButtonContentById(button, 128);
  if (state == 1) SetRadioButtonContentById(button, 129);
}

void SetSelectorCaption(const Ref<RadioButton>& button, int state) {
  if (!button) return;
  if (state >= 0 && state <= 4) SetRadioButtonContentById(button, 120 + state);
  if (state == 6) SetRadioButtonContentById(button, 125);
}

void SetRpeCurrentCaption(int state, const Ref<RadioButton>& button) {
  if (!button) return;
  if (state == 0) button->SetContent(u"200 mA");
  if (state == 1) button->SetContent(u"25 A");
}
