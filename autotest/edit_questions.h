// The yes/no question of the editing pages' deletes. A page that asks
// again (a second DELETE before the first was answered by its buttons)
// replaces its YES and NO actions: the earlier attachments of the same
// actions are taken off first, so that one YES never runs an action twice.
#pragma once

#include "shell/messages.h"

void AskReplacingAnswers(const YesNoQuestion& question);
