// A comma-decimal locale (de_DE.UTF-8) for tests that check numbers keep
// their decimal point whatever the locale.
// Used on the test's thread; one at a time.
#pragma once

#include <locale.h>
#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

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
          setenv("LOCPATH", dir_.c_str(), 1);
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
    if (!dir_.empty()) {
      unsetenv("LOCPATH");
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
};

}  // namespace testing_support
