/*
 * Both broadcasts walk the shell pages through ForEachModeOffer and differ only in the call made
 * on each page found.
 */
#include "shell/mode_offer.h"

#include <functional>

#include "shell/pages.h"
#include "shell/shell_page.h"

namespace {

void ForEachModeOffer(const std::function<void(ModeOffer&)>& action) {
  ForEachShellPage([&](ShellPage& page) {
    // A cross-cast: ModeOffer sits beside ShellPage, so it resolves at run time.
    if (auto* offer = dynamic_cast<ModeOffer*>(&page)) action(*offer);
  });
}

}  // namespace

void TellBoardVariant(bool reduced, bool rcdTypeBUnavailable) {
  ForEachModeOffer([&](ModeOffer& offer) { offer.OnBoardVariant(reduced, rcdTypeBUnavailable); });
}

void UpdatePageModeButtons() {
  ForEachModeOffer([](ModeOffer& offer) { offer.UpdateModeButtons(); });
}
