// The counts the memory information shows and the clearing pages test.
//
// Each count is -1 when its query fails (callers show such a count as 0).
//
// Threads: the one results-database connection, safe from any thread.
#pragma once

// Customers, the built-in auto-test customer (Customer_ID -1) left out.
int CountCustomersWithoutBuiltIn();
// Every Customer row, the built-in one included.
int CountCustomerRows();
// Measurement rows that are neither auto-test instance rows (type 49) nor
// the built-in customer's; the steps of saved instances are counted.
int CountMemoryInfoMeasurements();
