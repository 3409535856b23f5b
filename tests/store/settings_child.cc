// store_settings_child ACTION: the stored part of one settings action of the
// user, on the results database under KALVOR_ROOT, in a process of its own,
// so that a test can cut it with the power-cut shim preloaded. ACTION is
// "language" (FRENCH chosen), "operator" (ADD NEW of "NEW"), "sound" (a setup
// choice: the sound off), "reset" (the factory reset of the setup menu) or
// "clock" (the date and time set). Exits 0 when
// the action ended; 100 when the database does not open.
#include <string>

#include "app/registration.h"
#include "platform/core/clock.h"
#include "store/database.h"
#include "store/operators.h"
#include "store/settings.h"

int main(int argc, char** argv) {
  if (argc < 2) return 99;
  const std::string action = argv[1];
  if (action == "clock") {
    platform::SystemTime t{};
    t.year = 2031;
    t.month = 7;
    t.day = 15;
    t.hour = 9;
    t.minute = 30;
    return platform::SetLocalTime(t) ? 0 : 102;
  }
  if (!OpenResultsDatabase()) return 100;
  int result = 0;
  if (action == "language") {
    StoreLanguageChoice("\\FlashDisk\\Melkaris\\Lang\\FRENCH.db", 3);
  } else if (action == "operator") {
    result = AddOperator(u"NEW") == 1 ? 0 : 101;
  } else if (action == "sound") {
    UpdateIntSetting(Setting(83, 0));
  } else if (action == "reset") {
    RegisterMeasurementFunctions();
    WriteFactoryResetDefaults();
  } else {
    result = 99;
  }
  CloseResultsDatabase();
  return result;
}
