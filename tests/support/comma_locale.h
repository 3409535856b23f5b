// A comma-decimal locale (de_DE.UTF-8) for tests that check numbers keep
// their decimal point whatever the locale.
// Used on the test's thread; one at a time.
#pragma once

#include <locale.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/scoped_state.h"

namespace testing_support {

// Switches the process and the calling thread to a comma-decimal locale for
// its lifetime, compiling one with localedef when none is installed.
class CommaLocale {
 public:
  CommaLocale() {
    loc_ = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (!loc_ && std::system("command -v localedef >/dev/null 2>&1") == 0) {
      dir_ = (std::filesystem::temp_directory_path() / "kalvor-locale-XXXXXX").string();
      if (mkdtemp(dir_.data())) {
        std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir_ + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) {
          locPath_.emplace("LOCPATH", dir_);
          loc_ = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
        }
      }
    }
    if (loc_) {
      old_ = uselocale(loc_);
      const char* global = setlocale(LC_ALL, nullptr);
      oldGlobal_ = global ? global : "C";
      setlocale(LC_ALL, "de_DE.UTF-8");
    }
  }
  ~CommaLocale() {
    if (loc_) {
      setlocale(LC_ALL, oldGlobal_.c_str());
      uselocale(old_);
      freelocale(loc_);
    }
    locPath_.reset();  // LOCPATH as it was before
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  bool ok() const { return loc_ != nullptr; }

 private:
  locale_t loc_ = nullptr;
  locale_t old_ = nullptr;
  std::string oldGlobal_;
  std::string dir_;
  std::optional<ScopedEnv> locPath_;  // set while the compiled locale is in use
};

}  // namespace testing_support
