/*
 * Empties the YES and NO buttons of earlier copies of the question's actions, then asks the
 * question, so a repeated question leaves one attachment of each.
 */
#include "autotest/edit_questions.h"

namespace {

void DetachAll(const platform::ui::Ref<platform::ui::Button>& button, const platform::ui::Delegate& action) {
  if (!button || !action) return;
  // A remove that leaves the count unchanged ends the loop.
  for (std::size_t before = button->Click().Count(); before > 0; before = button->Click().Count()) {
    button->Click().Remove(action);
    if (button->Click().Count() == before) break;
  }
}

}  // namespace

void AskReplacingAnswers(const YesNoQuestion& question) {
  if (platform::ui::Ref<YesNoMeassageBox> box = YesNoBox()) {
    DetachAll(box->YesButton(), question.yes);
    DetachAll(box->NoButton(), question.no);
  }
  AskYesNo(question);
}
