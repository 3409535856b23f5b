#include "shell/cursor.h"

#include "platform/ui/binder.h"

#include "platform/core/clock.h"
#include "platform/core/thread.h"

using platform::ui::Visibility;

platform::HResult Cursor::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Optional(cursorLine_, u"cursorline");
  return bind.Result();
}

platform::HResult Cursor::OnLoaded() {
  platform::HResult hr = BindElements();
  if (platform::Failed(hr)) return hr;
  SetVisibility(Visibility::Collapsed);
  return hr;
}

void Cursor::Start() {
  SetVisibility(Visibility::Visible);
  running_.store(true);
  auto self = std::static_pointer_cast<Cursor>(shared_from_this());
  // As on the device, a blink thread that cannot start is not reported.
  platform::StartThread([self] { self->Blink(); });
}

void Cursor::Stop() {
  running_.store(false);
  SetVisibility(Visibility::Collapsed);
}

void Cursor::Blink() {
  while (running_.load()) {
    platform::Sleep(kHalfPeriodMs);
    if (cursorLine_) cursorLine_->SetVisibility(Visibility::Visible);
    platform::Sleep(kHalfPeriodMs);
    if (cursorLine_) cursorLine_->SetVisibility(Visibility::Collapsed);
  }
}
