// The operator list (table Operator) and the current operator, whose name is
// stored with every measurement. Names compare without regard to case.
//
// Threads: the list is changed on the UI thread; the current-operator record
// is read by the save thread, so it is handed out as a shared pointer and
// replaced whole. All functions are safe from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr int kMaxOperators = 1500;
constexpr std::size_t kOperatorNameMax = 25;

class Operator {
 public:
  Operator() = default;  // Operator_ID -1, empty name
  Operator(int operatorId, std::u16string_view name);  // name cut to 25

  const std::u16string& GetName() const { return name_; }
  void SetName(std::u16string_view name);
  int GetId() const { return id_; }

  // The row with the next higher (lower) Operator_ID, or null at the end.
  std::unique_ptr<Operator> Next() const;
  std::unique_ptr<Operator> Previous() const;
  // Looks up the id of the row with this name (the last match; -1 when none),
  // takes it, and makes that row the only one with last_used = 1.
  void MarkLastUsed();
  // 0 when this is the only operator; otherwise the lower neighbour (else the
  // upper one) becomes current, this row is deleted and the result is 1.
  int Delete() const;

  bool operator==(const Operator& o) const { return id_ == o.id_ && name_ == o.name_; }
  bool operator<(const Operator& o) const { return id_ < o.id_; }

 private:
  int id_ = -1;
  std::u16string name_;
};

// The operator with last_used = 1 (the last such row), else the first row,
// else Operator_ID -1 with an empty name.
std::unique_ptr<Operator> LoadCurrentOperator();
// "INSERT INTO Operator VALUES(NULL,'Default',1);"
void InsertDefaultOperator();
int CountOperators();
// Every operator name in the order "SELECT Operator_Name FROM Operator"
// returns them (a NULL name ends the list, as the device's reading loop does).
std::vector<std::u16string> ReadOperatorNames();
bool IsOperatorNameUsed(std::u16string_view name);
// 1 when added (it becomes the current operator), 0 when the list is full or
// the name exists in any letter case.
int AddOperator(std::u16string_view name);

// The program-wide current operator (set at start-up, replaced by the operator
// page); an empty record until set.
std::shared_ptr<const Operator> CurrentOperator();
void SetCurrentOperator(std::shared_ptr<const Operator> op);
