/*
 * Defines the program's shared mode flags, which start out false, and keeps three captions that
 * are written and copied out under one mutex, so a reader gets a whole string.
 */
#include "store/program_state.h"

#include <array>

#include "store/settings.h"

std::atomic<bool> AutoEditMode{false};
std::atomic<bool> AutoRunMode{false};
std::atomic<bool> BarcodeEntry{false};
std::atomic<bool> NewDatabase{false};
std::atomic<bool> HvUnlocked{false};

void ResetStoreProgramState() {
  AutoEditMode = false;
  AutoRunMode = false;
  BarcodeEntry = false;
  HvUnlocked = false;
}

namespace {
constexpr std::size_t kCaptionMax = 19;
std::mutex g_captionMutex;
std::array<std::u16string, 3> g_captions;  // guarded by g_captionMutex
}  // namespace

std::u16string LevelCaption(int level) {
  if (level < 1 || level > 3) return {};
  std::lock_guard<std::mutex> lock(g_captionMutex);
  return g_captions[static_cast<std::size_t>(level - 1)];
}

void SetLevelCaption(int level, std::u16string_view text) {
  if (level < 1 || level > 3) return;
  std::lock_guard<std::mutex> lock(g_captionMutex);
  g_captions[static_cast<std::size_t>(level - 1)] =
      std::u16string(text.substr(0, std::min(text.size(), kCaptionMax)));
}

void LoadLevelCaptions() {
  for (int level = 1; level <= 3; ++level) {
    // Level 1 reads setting 34, level 2 reads 35 and level 3 reads 36; the lock is taken per
    // caption, not for the whole load.
    auto s = GetStringSetting(33 + level);
    SetLevelCaption(level, s->GetText());
  }
}
