// Saving a run: the running instance is filed under a customer with
// measurement numbers, and a copy of it becomes the working instance.
#include "autotest/auto_menu.h"

#include "measure/autotest/autotest_results.h"

bool AUTOMenu::CanSaveInstance() { return false; }

int AUTOMenu::SaveInstance(const std::shared_ptr<Customer>&) { return 0; }

int AUTOMenu::UpdateSavedInstanceHeaders() { return 0; }
