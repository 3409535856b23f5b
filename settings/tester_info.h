// The tester information page (TesterInfo, page 37): firmware, hardware,
// serial and catalog number. It also holds the instrument's identity for the
// whole run: the SAFETY_HEADER of every saved measurement takes the serial
// text, the firmware text as it stood when the program started (the previous
// run's, as the board completed it) and the tester date from here; the
// board's version report completes this run's firmware text here; run
// control reads the hardware version from the `HardWare` text.
//
// Threads: OnLoaded on the UI thread at start-up; the version report on the
// board listener thread; the save thread reads the identity. Texts are
// guarded by the page's mutex.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "shell/pages.h"
#include "shell/shell_page.h"
#include "platform/core/result.h"
#include "platform/ui/ui.h"
#include "store/save_measurement.h"
#include "store/settings.h"

class TesterInfo : public ShellPage {
 public:
  static constexpr int kSerialId = 70;
  static constexpr int kFirmwareId = 71;
  static constexpr int kHardwareId = 72;
  static constexpr int kCatalogId = 73;
  static constexpr int kDayId = 74;
  static constexpr int kMonthId = 75;
  static constexpr int kYearId = 76;
  // Texts are cut to their buffers: 39 characters in the 40-character ones,
  // 29 in the 30-character firmware text of this run.
  static constexpr std::size_t kTextMax = 39;
  static constexpr std::size_t kFirmwareMax = 29;
  static constexpr char16_t kSerialPlaceholder[] = u"xxxxxxxxx";
  static constexpr char16_t kHardwarePlaceholder[] = u"xx";

  TesterInfo();
  ~TesterInfo() override;

  // Binds, reads 72, 71, 70, 73 (storing the placeholders of an empty
  // serial number or hardware version), stores the start-up firmware text
  // as 71, shows the texts, reads the tester date, and attaches the FirmWare
  // press. The lookup's result.
  platform::HResult OnLoaded();
  // 0 when LayoutRoot was found, else 0x80004005; the others are optional.
  platform::HResult BindElements();
  // EXIT on page 37: the settings menu.
  void ReturnToMainMenu();
  // The FirmWare press: the loop adapter's port for the pass-through.
  platform::HResult OnFirmwarePressed(platform::ui::Element*, const platform::ui::EventArgs&);
  // The board's version report: SettingID 71 read, the number written as
  // two digits over characters 5-6 (M) or 9-10 (V), the text stored and kept
  // as this run's firmware text; the V part also shows it on FirmWare.
  void SetFirmwareMPart(int value);
  void SetFirmwareVPart(int value);

  // What the SAFETY_HEADER takes from the page.
  TesterIdentityFields Identity() const;
  std::u16string FirmwareText() const;
  std::u16string LoadedFirmwareText() const;
  std::u16string HardwareText() const;
  std::u16string SerialText() const;
  std::u16string CatalogText() const;

  bool OnExitKeyPressed() override;
  void OnFirmwarePart(int part, int value) override;

 private:
  // Reads a text setting; an empty one becomes the placeholder, is stored
  // and read again.
  std::u16string ReadText(int settingId, const char16_t* placeholder);
  void PatchFirmware(int value, std::size_t position, bool show);

  mutable std::mutex mutex_;  // guards every text and record below
  Setting dayRecord_;
  Setting monthRecord_;
  Setting yearRecord_;
  std::u16string loadedFirmware_;
  std::u16string hardware_;
  std::u16string serial_;
  std::u16string catalog_;
  std::u16string firmware_;

  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Button> catNumber_;
  platform::ui::Ref<platform::ui::Button> serialNumber_;
  platform::ui::Ref<platform::ui::Button> hardWare_;
  platform::ui::Ref<platform::ui::Button> firmWare_;
};
