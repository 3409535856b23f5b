// Editing auto tests from the AUTO menu: the create panels' commands and
// the edit-mode row taps.
#include "autotest/auto_menu.h"
