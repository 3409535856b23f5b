// Whether the shown page is a name list long enough to scroll: the host
// window plays the button sound for a press in its scroll area then.
//
// Safe from any thread (the UI thread calls it).
#pragma once

// Page 14, 15 or 16 (customers, locations, departments) with its element
// `AddNewCustomer` collapsed and more than four rows in Customer, Location or
// Department; or page 34 (operators) with `NamesList` visible and more than
// four operators.
bool IsLongListShown();
