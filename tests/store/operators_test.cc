// The operator list: adding, current operator, navigation and deletion.
#include "store/operators.h"
#include "tests/store/store_fixture.h"

namespace {

// Operators are added, marked, walked and deleted against a freshly started database, whose list
// holds the single row 1, Default. The current operator is read back from the table through
// Current() after each change, so the tests see the stored last_used mark and not a copy kept in
// memory. Rows with chosen ids are inserted by plain SQL where gaps between ids matter.
class OperatorsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    StartDatabase();
  }
  // Gives "id:name" as loaded from the table. Each character is narrowed to a char, so it suits
  // ASCII names only.
  static std::string Current() {
    auto op = LoadCurrentOperator();
    return std::to_string(op->GetId()) + ":" + std::string(op->GetName().begin(), op->GetName().end());
  }
};

TEST_F(OperatorsTest, AddRefusesExistingNamesInAnyCaseAndMakesTheNewOneCurrent) {
  EXPECT_EQ(Current(), "1:Default");
  EXPECT_EQ(AddOperator(u"Smith"), 1);
  EXPECT_EQ(Current(), "2:Smith");
  EXPECT_EQ(AddOperator(u"smith"), 0);
  EXPECT_EQ(AddOperator(u"DEFAULT"), 0);
  EXPECT_TRUE(IsOperatorNameUsed(u"SMITH"));
  EXPECT_FALSE(IsOperatorNameUsed(u"Smit"));
  EXPECT_EQ(AddOperator(u"O'Neil"), 1);
  // As a LIKE pattern "%" would match the names already there and be refused; it is accepted as an
  // ordinary name.
  EXPECT_EQ(AddOperator(u"%"), 1);
  EXPECT_EQ(Rows("SELECT Operator_Name, last_used FROM Operator ORDER BY Operator_ID"),
            (std::vector<std::string>{"Default|0", "Smith|0", "O'Neil|0", "%|1"}));
  EXPECT_EQ(CountOperators(), 4);
}

TEST_F(OperatorsTest, AddRefusesAFullList) {
  store::Transaction transaction;
  // Starts at 1 because Default already takes one place.
  for (int i = 1; i < kMaxOperators; ++i) {
    ExecNarrowSql("INSERT INTO Operator VALUES(NULL, 'op" + std::to_string(i) + "', 0)");
  }
  // Without the commit the inserted rows would be rolled back when the transaction goes out of
  // scope.
  transaction.Commit();
  ASSERT_EQ(CountOperators(), kMaxOperators);
  EXPECT_EQ(AddOperator(u"One too many"), 0);
  EXPECT_EQ(CountOperators(), kMaxOperators);
  EXPECT_EQ(Current(), "1:Default");
}

// With ids 1, 4 and 9 the neighbours must be found by order, not by adding or subtracting one.
// Deleting 4 passes the mark down to 1; deleting 1, which has nothing below it, passes it up to 9.
TEST_F(OperatorsTest, DeleteMakesTheLowerNeighbourElseTheUpperOneCurrent) {
  ExecNarrowSql("INSERT INTO Operator VALUES(4, 'Ann', 0)");
  ExecNarrowSql("INSERT INTO Operator VALUES(9, 'Bob', 0)");
  Operator ann(4, u"Ann");
  ann.MarkLastUsed();
  EXPECT_EQ(Current(), "4:Ann");

  EXPECT_EQ(ann.Delete(), 1);
  EXPECT_EQ(Current(), "1:Default");
  Operator def(1, u"Default");
  EXPECT_EQ(def.Delete(), 1);
  EXPECT_EQ(Current(), "9:Bob");
  Operator bob(9, u"Bob");
  EXPECT_EQ(bob.Delete(), 0);  // the only operator stays
  EXPECT_EQ(CountOperators(), 1);
}

TEST_F(OperatorsTest, NavigationAndRecordRules) {
  ExecNarrowSql("INSERT INTO Operator VALUES(4, 'Ann', 0)");
  ExecNarrowSql("INSERT INTO Operator VALUES(9, 'Bob', 0)");
  Operator ann(4, u"Ann");
  // Stops the test here, as the next line dereferences the result.
  ASSERT_NE(ann.Next(), nullptr);
  EXPECT_EQ(ann.Next()->GetName(), u"Bob");
  EXPECT_EQ(ann.Previous()->GetId(), 1);
  EXPECT_EQ(Operator(9, u"Bob").Next(), nullptr);
  EXPECT_EQ(Operator(1, u"Default").Previous(), nullptr);

  // MarkLastUsed takes the id from the table by name, whatever the record had.
  Operator byName(-1, u"bob");
  // The lower-case name still finds the row 'Bob', and the id changes from -1 to 9.
  byName.MarkLastUsed();
  EXPECT_EQ(byName.GetId(), 9);
  EXPECT_EQ(Current(), "9:Bob");

  EXPECT_EQ(Operator(1, std::u16string(40, u'n')).GetName().size(), kOperatorNameMax);
  EXPECT_TRUE(Operator(3, u"A") == Operator(3, u"A"));
  EXPECT_FALSE(Operator(3, u"A") == Operator(3, u"B"));
  // Order goes by id alone: by name, Z would come after A.
  EXPECT_TRUE(Operator(2, u"Z") < Operator(3, u"A"));
}

TEST_F(OperatorsTest, EmptyListGivesAnUnnamedCurrentOperator) {
  ExecNarrowSql("DELETE FROM Operator");
  EXPECT_EQ(Current(), "-1:");
  ExecNarrowSql("INSERT INTO Operator VALUES(5, 'Eve', 0)");
  ExecNarrowSql("INSERT INTO Operator VALUES(6, 'Fay', 0)");
  EXPECT_EQ(Current(), "5:Eve");  // no last_used row: the first row

  SetCurrentOperator(LoadCurrentOperator());
  EXPECT_EQ(CurrentOperator()->GetName(), u"Eve");
  // Eve is still in the table, yet the id is -1 afterwards: clearing the current operator yields
  // an unnamed record, not a null pointer or a reload.
  SetCurrentOperator(nullptr);
  EXPECT_EQ(CurrentOperator()->GetId(), -1);
}

}  // namespace
