/*
 * Fills the page's texts and date records from the settings store once, then answers readers on
 * other threads from those members under one mutex. OnLoaded must run first: it keeps the stored
 * firmware text for Identity, puts this run's start-up text in its place and registers the page as
 * the identity source. Version report parts arrive later through OnFirmwarePart and end in
 * PatchFirmware, which edits the stored text rather than the member, so each part builds on the
 * one before.
 */
#include "settings/tester_info.h"

#include "instrument/board_dispatch.h"
#include "shell/host_window.h"
#include "shell/page_ids.h"
#include "shell/page_switch.h"
#include "settings/settings_rules.h"
#include "platform/ui/binder.h"

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Ref;

namespace {

// A text of exactly max characters stays whole; one of 40 with a max of 39 loses its last
// character.
std::u16string Cut(std::u16string text, std::size_t max) {
  if (text.size() > max) text.resize(max);
  return text;
}

// A missing setting and one without text both come back empty, so callers test for empty alone.
// The text is copied before the Setting is destroyed on return.
std::u16string StoredText(int settingId) {
  const std::unique_ptr<Setting> s = GetStringSetting(settingId);
  return s && s->GetText() ? std::u16string(s->GetText()) : std::u16string();
}

void StoreText(int settingId, const std::u16string& text) {
  UpdateStringSetting(Setting::SettingWideText(settingId, text.c_str()));
}

}  // namespace

TesterInfo::TesterInfo() = default;

TesterInfo::~TesterInfo() = default;

HResult TesterInfo::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Optional(header_, u"HeaderText")
      .Required(layoutRoot_, u"LayoutRoot")
      .Optional(catNumber_, u"CatNumber")
      .Optional(serialNumber_, u"SerialNumber")
      .Optional(hardWare_, u"HardWare")
      .Optional(firmWare_, u"FirmWare");
  return bind.Result();
}

// The second read makes the result what the store really holds: if the placeholder was not taken,
// the result is empty. OnLoaded calls this with mutex_ held, and std::mutex is not recursive, so
// no lock may be taken here.
std::u16string TesterInfo::ReadText(int settingId, const char16_t* placeholder) {
  std::u16string text = StoredText(settingId);
  if (text.empty()) {
    StoreText(settingId, placeholder);
    text = StoredText(settingId);
  }
  return Cut(text, kTextMax);
}

HResult TesterInfo::OnLoaded() {
  // A failed lookup does not stop the load. The texts and the identity source are needed without
  // the elements too, so each element is tested before use and the result is only passed on at the
  // end.
  const HResult hr = BindElements();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hardware_ = ReadText(kHardwareId, kHardwarePlaceholder);
    // Read before the start-up text replaces it: the SAFETY_HEADERs of this
    // run carry the previous run's text.
    loadedFirmware_ = Cut(StoredText(kFirmwareId), kTextMax);
    serial_ = ReadText(kSerialId, kSerialPlaceholder);
    catalog_ = Cut(StoredText(kCatalogId), kTextMax);
    firmware_ = Cut(settings::StartupFirmwareText(), kFirmwareMax);
    StoreText(kFirmwareId, firmware_);
    if (firmWare_) firmWare_->SetContent(firmware_);
    if (hardWare_) hardWare_->SetContent(hardware_);
    if (catNumber_) catNumber_->SetContent(catalog_);
    if (serialNumber_) serialNumber_->SetContent(serial_);
    dayRecord_ = *GetIntSetting(kDayId);
    monthRecord_ = *GetIntSetting(kMonthId);
    yearRecord_ = *GetIntSetting(kYearId);
  }
  if (firmWare_) firmWare_->PointerPressed().Add(Delegate::Bind(this, &TesterInfo::OnFirmwarePressed));

  // The store asks the page for the identity of every SAFETY_HEADER while
  // the page lives.
  std::weak_ptr<TesterInfo> self = std::static_pointer_cast<TesterInfo>(shared_from_this());
  // The source holds the page weakly, so registering it does not keep the page alive. Once the
  // page is gone the answer is nullopt; while it lives, the locked pointer keeps it through the
  // call to Identity.
  SetTesterIdentitySource([self]() -> std::optional<TesterIdentityFields> {
    if (std::shared_ptr<TesterInfo> page = self.lock()) return page->Identity();
    return std::nullopt;
  });
  return hr;
}

void TesterInfo::ReturnToMainMenu() { ShowMainMenu(); }

bool TesterInfo::OnExitKeyPressed() {
  ReturnToMainMenu();
  return true;
}

HResult TesterInfo::OnFirmwarePressed(platform::ui::Element*, const platform::ui::EventArgs&) {
  OpenLoopAdapterPort();
  return platform::S_OK;
}

void TesterInfo::PatchFirmware(int value, std::size_t position, bool show) {
  std::u16string text;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The inner cut bounds what is patched and the outer one bounds the result, so firmware_ stays
    // within 29 characters whatever the store held. Positions count from zero: in B45.MXX.VXX an M
    // part of 7 gives B45.M07.VXX, and a V part of 12 then gives B45.M07.V12.
    firmware_ = Cut(instrument::PatchFirmwareText(Cut(StoredText(kFirmwareId), kFirmwareMax), value, position),
                    kFirmwareMax);
    text = firmware_;
  }
  StoreText(kFirmwareId, text);
  if (show && firmWare_) firmWare_->SetContent(text);
}

void TesterInfo::SetFirmwareMPart(int value) { PatchFirmware(value, instrument::kFirmwareMPartPosition, false); }
void TesterInfo::SetFirmwareVPart(int value) { PatchFirmware(value, instrument::kFirmwareVPartPosition, true); }

// Part 0 is the M part; any other number is taken as the V part.
void TesterInfo::OnFirmwarePart(int part, int value) {
  if (part == 0) {
    SetFirmwareMPart(value);
  } else {
    SetFirmwareVPart(value);
  }
}

// The firmware field comes from loadedFirmware_, which PatchFirmware leaves alone, so a version
// report does not change the identity during a run.
TesterIdentityFields TesterInfo::Identity() const {
  std::lock_guard<std::mutex> lock(mutex_);
  TesterIdentityFields f;
  f.serial = serial_;
  f.firmware = loadedFirmware_;
  f.day = dayRecord_.GetValue();
  f.month = monthRecord_.GetValue();
  f.year = yearRecord_.GetValue();
  return f;
}

std::u16string TesterInfo::FirmwareText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return firmware_;
}
std::u16string TesterInfo::LoadedFirmwareText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loadedFirmware_;
}
std::u16string TesterInfo::HardwareText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hardware_;
}
std::u16string TesterInfo::SerialText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return serial_;
}
std::u16string TesterInfo::CatalogText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return catalog_;
}
