// One step row of an auto test (table AUTOStep) and the binder that writes
// one parameter into a slot of it and reads one back.
//
// A row holds ten float slots F1 ... F10 and ten integer slots I1 ... I10,
// each a label column (F_PARAMn_NAME) and a value column (F_PARAMn_VALUE),
// both REAL. Floats go into the text of their statement with "%f", six
// decimals and a '.', whatever the locale; labels are bound. An absent value
// (no row, NULL column) reads -999 or -999.9.
//
// Threads: the UI thread, on the program's one connection; no operation
// reports a database error.
#pragma once

#include <string>
#include <string_view>

namespace store {

inline constexpr int kAutoStepPriority = -999;
inline constexpr int kAbsentParamInt = -999;
inline constexpr float kAbsentParamFloat = -999.9f;

// One parameter bound to its slot: display name (label), value, and the
// slot's value and name columns. The integer and the float variant differ
// only in the value's type.
template <class T>
class AutoStepParam {
 public:
  AutoStepParam() = default;
  AutoStepParam(std::u16string_view displayName, std::string_view valueColumn,
                std::string_view nameColumn, T value)
      : displayName_(displayName.substr(0, 31)),
        value_(value),
        valueColumn_(valueColumn.substr(0, 30)),
        nameColumn_(nameColumn.substr(0, 30)) {}

  // "UPDATE AUTOStep SET <value column> = <value> WHERE ID = <step>", then the
  // label into the name column of the same row.
  void Write(int stepId) const;
  // The value column of the row, or the absent default.
  static T Read(int stepId, std::string_view valueColumn);

 private:
  std::u16string displayName_;
  T value_{};
  std::string valueColumn_;
  std::string nameColumn_;
};

using AutoStepIntParam = AutoStepParam<int>;
using AutoStepFloatParam = AutoStepParam<float>;

// One AUTOStep row in memory: its TYPE, ID and test. Owns nothing between
// calls.
class AutoStep {
 public:
  AutoStep() = default;

  // Creates the row (TYPE, AUTO_TEST_ID, PRIORITY -999) and returns true
  // with the new ID taken. When the INSERT created no row the object keeps
  // ID -1 and false comes back, so no caller writes parameters into the row
  // of an older insert.
  bool Insert(int type, int autoTestId);
  // Stands for an existing row; TYPE is not set.
  void Bind(int stepId, int autoTestId) {
    id_ = stepId;
    autoTestId_ = autoTestId;
  }

  int GetId() const { return id_; }
  int GetType() const { return type_; }
  int GetAutoTestId() const { return autoTestId_; }
  int GetPriority() const { return PriorityForType(type_); }
  static int PriorityForType(int /*type*/) { return kAutoStepPriority; }

  // This step becomes the only one of its test with LAST_EDIT = 1; steps of
  // other tests are not touched.
  void MarkLastEdited() const;
  // Moves the row to another test, then MarkLastEdited.
  void MoveToTest(int autoTestId);

 private:
  int type_ = -1;
  int id_ = -1;
  int autoTestId_ = -1;
};

}  // namespace store
