// Whether the shown page is a name list long enough to scroll: the host
// window plays the button sound for a press in its scroll area then.
//
// Safe from any thread (the UI thread calls it).
#pragma once

// A page showing its list of stored names (the customers, locations,
// departments or operators; not while the page's name entry hides the list)
// with more than four names in that list's table.
bool IsLongListShown();
