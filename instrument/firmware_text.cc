/*
 * Patches two characters of the stored version text through a read, change and store pass, so the
 * other part's digits survive.
 */
#include "instrument/firmware_text.h"

#include "instrument/board_dispatch.h"
#include "store/settings.h"

namespace instrument {

std::u16string PatchFirmwareSetting(int value, std::size_t position) {
  const std::unique_ptr<Setting> stored = GetStringSetting(kFirmwareSettingId);
  const char16_t* text = stored ? stored->GetText() : nullptr;
  // A missing row or null text counts as empty: value 3 at position 5 then gives five blanks and
  // "03".
  const std::u16string patched = PatchFirmwareText(text ? std::u16string(text) : std::u16string(), value, position);
  Setting setting = Setting::SettingWideText(kFirmwareSettingId, patched.c_str());
  UpdateStringSetting(setting);
  return patched;
}

}  // namespace instrument
