// The stored limit presets (table StandardLimits) that are rewritten as a
// whole rather than through a page's limit control.
#pragma once

// Service mode: rewrites the LimitValue of StandardLimits rows 141-144 (the
// HV test voltages 250, 2500, 800 and 5100 V) in one transaction.
void ApplyServiceLimits();
