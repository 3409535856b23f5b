// A result record's store test: StoreTest's fresh results database with the
// operator Ann current and the customer ACME saved, for whom the test's
// records are saved; Blob reads a blob column of the last Measurement row.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "store/database.h"
#include "store/levels.h"
#include "store/operators.h"
#include "tests/store/store_fixture.h"

class RecordStoreTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    StartDatabase();
    SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
    Customer c;
    ASSERT_EQ(c.Add(u"ACME"), kNameDone);
    customer_ = LoadLastSavedCustomer();
    ASSERT_TRUE(customer_);
  }
  std::string Blob(const char* column) {
    Statement st(ResultsDatabase(), std::string("SELECT ") + column + " FROM Measurement");
    std::string last;
    while (st.Step()) last = st.ColumnBlob(0);
    return last;
  }
  std::shared_ptr<Customer> customer_;
};
