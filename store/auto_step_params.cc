#include <sqlite3.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <variant>

#include "platform/core/text.h"
#include "store/auto_step_params.h"
#include "store/auto_step_row.h"
#include "store/database.h"

namespace store {

namespace {

// The second statement of every parameter write: the label beside the value.
// The labels are the writers' constants; bound all the same, so that a label
// can never change the statement.
void WriteLabel(std::string_view nameColumn, std::u16string_view label, int stepId) {
  ExecSql(platform::FormatW(u"UPDATE AUTOStep SET %S = ? WHERE ID = %d",
                            std::string(nameColumn).c_str(), stepId),
          {SqlArg(label)});
}

// The column of the row, or nothing when there is no row or it is NULL.
template <class T, class ReadColumn>
T ReadColumnOr(int stepId, std::string_view valueColumn, T absent, ReadColumn read) {
  T value = absent;
  Statement st(ResultsDatabase(),
               std::u16string_view(platform::FormatW(u"SELECT %S FROM AUTOStep WHERE ID = %d",
                                                     std::string(valueColumn).c_str(), stepId)));
  if (st.Prepared() && st.Step() && !st.IsNull(0)) value = read(st);
  return value;
}

}  // namespace

template <>
void AutoStepParam<int>::Write(int stepId) const {
  ExecSql(platform::FormatW(u"UPDATE AUTOStep SET %S = %d WHERE ID = %d", valueColumn_.c_str(), value_,
                            stepId));
  WriteLabel(nameColumn_, displayName_, stepId);
}

template <>
void AutoStepParam<float>::Write(int stepId) const {
  // Six decimals and a '.', whatever the locale: the value is stored rounded
  // to 0.000001 (0.0000004 stores 0.000000).
  ExecSql(platform::FormatW(u"UPDATE AUTOStep SET %S = %f WHERE ID = %d", valueColumn_.c_str(),
                            static_cast<double>(value_), stepId));
  WriteLabel(nameColumn_, displayName_, stepId);
}

template <>
int AutoStepParam<int>::Read(int stepId, std::string_view valueColumn) {
  // A REAL column read as an integer is cut towards zero (6.5 reads 6).
  return ReadColumnOr<int>(stepId, valueColumn, kAbsentStepInt, [](const Statement& st) {
    return static_cast<int>(st.ColumnDouble(0));
  });
}

template <>
float AutoStepParam<float>::Read(int stepId, std::string_view valueColumn) {
  return ReadColumnOr<float>(stepId, valueColumn, kAbsentStepFloat, [](const Statement& st) {
    return static_cast<float>(st.ColumnDouble(0));
  });
}

bool AutoStep::InsertRow(int type, int autoTestId) {
  autoTestId_ = autoTestId;
  type_ = type;
  id_ = -1;
  const int priority = PriorityForType(type);
  sqlite3* db = ResultsDatabase();
  if (!db) return false;
  // The statement keeps the connection to itself until it is released, so the
  // change count and row id read below are its own.
  Statement st(db, std::string_view(platform::Format(
                       "INSERT INTO AUTOStep(ID, TYPE, AUTO_TEST_ID,PRIORITY) VALUES(NULL,%d,%d,%d)", type,
                       autoTestId, priority)));
  if (!st.Prepared()) return false;
  st.Step();
  if (st.LastResult() != SQLITE_DONE || sqlite3_changes(db) != 1) return false;
  id_ = static_cast<int>(sqlite3_last_insert_rowid(db));
  return true;
}

bool AutoStep::Insert(int type, int autoTestId, const std::optional<AutoStepParams>& params) {
  if (!InsertRow(type, autoTestId)) return false;
  // Parameters of another function would land in slots this type reads
  // differently: only the step's own are written.
  if (params && AutoStepParamsType(*params) == type) WriteAutoStepParams(id_, autoTestId_, *params);
  return true;
}

void AutoStep::MarkLastEdited() const {
  ExecNarrowSql(platform::Format("UPDATE AUTOStep SET LAST_EDIT = 0 WHERE LAST_EDIT = 1 AND AUTO_TEST_ID = %d",
                                autoTestId_));
  ExecNarrowSql(platform::Format("UPDATE AUTOStep SET LAST_EDIT = 1 WHERE ID = %d", id_));
}

void AutoStep::MoveToTest(int autoTestId) {
  ExecNarrowSql(platform::Format("UPDATE AUTOStep SET AUTO_TEST_ID = %d WHERE ID = %d", autoTestId, id_));
  autoTestId_ = autoTestId;
  MarkLastEdited();
}

// --- Writers and readers --------------------------------------------------------
//
// Each function keeps its parameters in fixed slots of the row. A writer row
// says which member goes into which slot under which condition; the rows run
// in order, so a later row overwrites an earlier one in the same slot (the
// RPE 2-wire fuse type takes F3 from the timer preset of a timed SET Z step).
// A reader follows the stored mode and limit type and assigns only what the
// row holds for them; slots left from an earlier mode are never read.

namespace {

enum class Slot { F, I };

template <class P>
struct WriterRow {
  const char16_t* label;
  Slot kind;
  int slot;  // 1 to 10
  bool (*when)(const P&);
  double (*value)(const P&);
};

template <class P>
void WriteRows(int stepId, const P& params, std::initializer_list<WriterRow<P>> rows) {
  for (const WriterRow<P>& row : rows) {
    if (row.when && !row.when(params)) continue;
    const double v = row.value(params);
    if (row.kind == Slot::F) {
      AutoStepFloatParam(row.label, platform::Format("F_PARAM%d_VALUE", row.slot),
                         platform::Format("F_PARAM%d_NAME", row.slot), static_cast<float>(v))
          .Write(stepId);
    } else {
      AutoStepIntParam(row.label, platform::Format("I_PARAM%d_VALUE", row.slot),
                       platform::Format("I_PARAM%d_NAME", row.slot), static_cast<int>(v))
          .Write(stepId);
    }
  }
}

// Reads of one slot through the integer or the float variant.
int ReadI(int stepId, int slot) { return AutoStepIntParam::Read(stepId, platform::Format("I_PARAM%d_VALUE", slot)); }
float ReadF(int stepId, int slot) {
  return AutoStepFloatParam::Read(stepId, platform::Format("F_PARAM%d_VALUE", slot));
}
// A float slot read as an integer, or an integer slot read through the float
// variant: cut towards zero (-999.9 becomes -999).
int ReadFAsInt(int stepId, int slot) { return static_cast<int>(ReadF(stepId, slot)); }
int ReadIViaFloat(int stepId, int slot) {
  return static_cast<int>(AutoStepFloatParam::Read(stepId, platform::Format("I_PARAM%d_VALUE", slot)));
}

// Selections the tables define (fuse and protection types, ranges, nominal
// residual currents); a row that depends on another value is not written.
bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

#define MEMBER(m) [](const P& p) -> double { return p.m; }
#define WHEN(expr) [](const P& p) -> bool { return expr; }

void Write(int stepId, const Rpe2WireStepParams& params) {
  using P = Rpe2WireStepParams;
  WriteRows<P>(stepId, params,
               {
                   {u"Wire Current", Slot::I, 10, nullptr, MEMBER(testCurrent)},
                   {u"MODE", Slot::I, 1, nullptr, MEMBER(mode)},
                   {u"TIMER VALUE", Slot::I, 2, WHEN(p.mode == 1), MEMBER(testTime)},
                   {u"TIMER buttn_", Slot::F, 3, WHEN(p.mode == 1), MEMBER(timerPreset)},
                   {u"LimitMode", Slot::I, 9, nullptr, MEMBER(limitType)},
                   {u"LENGHT", Slot::F, 1, WHEN(p.limitType == 1), MEMBER(length)},
                   {u"LENGHT BUTT", Slot::I, 8, WHEN(p.limitType == 1), MEMBER(lengthPreset)},
                   {u"SECTION", Slot::F, 2, WHEN(p.limitType == 1), MEMBER(section)},
                   {u"SECTION BUTTON", Slot::I, 7, WHEN(p.limitType == 1), MEMBER(sectionPreset)},
                   {u"MATERIAL", Slot::I, 5, WHEN(p.limitType == 1), MEMBER(material)},
                   {u"LIMIT", Slot::F, 1, WHEN(p.limitType == 2), MEMBER(limit)},
                   {u"LIMIT BUTTON", Slot::I, 5, WHEN(p.limitType == 2), MEMBER(limitPreset)},
                   {u"LIMIT", Slot::F, 1, WHEN(p.limitType == 0), MEMBER(limit)},
                   {u"LIMIT BUTTON", Slot::I, 5, WHEN(p.limitType == 0), MEMBER(limitPreset)},
                   {u"FUSE TYPE", Slot::F, 3, WHEN(p.limitType == 0), MEMBER(fuseType)},
                   {u"I NOMINAL", Slot::F, 4, WHEN(p.limitType == 0 && InRange(p.fuseType, 0, 6)),
                    MEMBER(ratedCurrent)},
                   {u"I NOMINAL BUTTON", Slot::I, 6, WHEN(p.limitType == 0 && InRange(p.fuseType, 0, 6)),
                    MEMBER(ratedPreset)},
                   {u"SECTION", Slot::F, 2, WHEN(p.limitType == 0), MEMBER(section)},
                   {u"SECTION BUTTON", Slot::I, 7, WHEN(p.limitType == 0), MEMBER(sectionPreset)},
               });
}

void Read(int id, Rpe2WireStepParams& p) {
  p.testCurrent = ReadI(id, 10);
  p.mode = ReadI(id, 1);
  if (p.mode == 1) {
    p.testTime = ReadI(id, 2);
    p.timerPreset = ReadFAsInt(id, 3);
  }
  p.limitType = ReadI(id, 9);
  const int lt = p.limitType;
  if (lt == 0 || lt == 2) {
    p.limit = ReadF(id, 1);
    p.limitPreset = ReadI(id, 5);
  }
  if (lt == 0) {
    p.fuseType = ReadFAsInt(id, 3);
    p.ratedCurrent = ReadF(id, 4);
    p.ratedPreset = ReadIViaFloat(id, 6);
  }
  if (lt == 0 || lt == 1) {
    p.section = ReadF(id, 2);
    p.sectionPreset = ReadI(id, 7);
  }
  if (lt == 1) {
    p.length = ReadF(id, 1);
    p.lengthPreset = ReadIViaFloat(id, 8);
    p.material = ReadI(id, 5);
  }
}

void Write(int stepId, const Rpe4WireStepParams& params) {
  using P = Rpe4WireStepParams;
  WriteRows<P>(stepId, params,
               {
                   {u"MODE", Slot::I, 1, nullptr, MEMBER(mode)},
                   {u"TIMER VALUE", Slot::I, 2, WHEN(p.mode == 1), MEMBER(testTime)},
                   {u"TIMER Butt", Slot::I, 3, WHEN(p.mode == 1), MEMBER(timerPreset)},
                   {u"LimitMode", Slot::I, 4, nullptr, MEMBER(limitType)},
                   {u"LENGHT", Slot::F, 1, WHEN(p.limitType == 1), MEMBER(length)},
                   {u"LENGHT BUTT", Slot::I, 8, WHEN(p.limitType == 1), MEMBER(lengthPreset)},
                   {u"SECTION", Slot::F, 2, WHEN(p.limitType == 1), MEMBER(section)},
                   {u"SECTION BUTTON", Slot::I, 7, WHEN(p.limitType == 1), MEMBER(sectionPreset)},
                   {u"MATERIAL", Slot::I, 5, WHEN(p.limitType == 1), MEMBER(material)},
                   {u"LIMIT", Slot::F, 1, WHEN(p.limitType == 2), MEMBER(limit)},
                   {u"LIMIT BUTTON", Slot::I, 5, WHEN(p.limitType == 2), MEMBER(limitPreset)},
                   {u"LIMIT", Slot::F, 1, WHEN(p.limitType == 0), MEMBER(limit)},
                   {u"FUSE TYPE", Slot::I, 5, WHEN(p.limitType == 0), MEMBER(fuseType)},
                   {u"I NOMINAL", Slot::F, 4, WHEN(p.limitType == 0 && InRange(p.fuseType, 0, 6)),
                    MEMBER(ratedCurrent)},
                   {u"I NOMINAL BUTTON", Slot::I, 6, WHEN(p.limitType == 0 && InRange(p.fuseType, 0, 6)),
                    MEMBER(ratedPreset)},
                   {u"SECTION", Slot::F, 2, WHEN(p.limitType == 0), MEMBER(section)},
                   {u"SECTION BUTTON", Slot::I, 7, WHEN(p.limitType == 0), MEMBER(sectionPreset)},
               });
}

void Read(int id, Rpe4WireStepParams& p) {
  p.mode = ReadI(id, 1);
  if (p.mode == 1) {
    p.testTime = ReadI(id, 2);
    p.timerPreset = ReadI(id, 3);
  }
  p.limitType = ReadI(id, 4);
  const int lt = p.limitType;
  if (lt == 0 || lt == 2) {
    p.limit = ReadF(id, 1);
    // A SET Z step stores no limit preset: its fuse type comes back here.
    p.limitPreset = ReadI(id, 5);
  }
  if (lt == 0) {
    p.fuseType = ReadI(id, 5);
    p.ratedCurrent = ReadF(id, 4);
    p.ratedPreset = ReadIViaFloat(id, 6);
  }
  if (lt == 0 || lt == 1) {
    p.section = ReadF(id, 2);
    p.sectionPreset = ReadI(id, 7);
  }
  if (lt == 1) {
    p.length = ReadF(id, 1);
    p.lengthPreset = ReadIViaFloat(id, 8);
    p.material = ReadI(id, 5);
  }
}

void Write(int stepId, const RisoStepParams& params) {
  using P = RisoStepParams;
  WriteRows<P>(stepId, params,
               {
                   {u"MODE", Slot::I, 1, nullptr, MEMBER(mode)},
                   {u"TIMER VALUE", Slot::I, 2, nullptr, MEMBER(testTime)},
                   {u"TIMER BUTTON", Slot::I, 3, nullptr, MEMBER(timerPreset)},
                   {u"U Test", Slot::I, 4, nullptr, MEMBER(testVoltage)},
                   {u"LIMIT", Slot::F, 1, nullptr, MEMBER(limit)},
                   {u"LIMIT BUTT", Slot::I, 5, nullptr, MEMBER(limitPreset)},
               });
}

void Read(int id, RisoStepParams& p) {
  p.mode = ReadI(id, 1);
  p.testTime = ReadI(id, 2);
  p.timerPreset = ReadI(id, 3);
  p.testVoltage = ReadI(id, 4);
  p.limit = ReadF(id, 1);
  p.limitPreset = ReadIViaFloat(id, 5);
}

void Write(int stepId, const HvFlashStepParams& params) {
  using P = HvFlashStepParams;
  // The trip-current limit and its preset carry the test voltage's labels,
  // as device databases already hold them; labels are never read back.
  WriteRows<P>(stepId, params,
               {
                   {u"MODE", Slot::I, 1, nullptr, MEMBER(mode)},
                   {u"U test", Slot::F, 1, nullptr, MEMBER(testVoltage)},
                   {u"U test BUTT", Slot::I, 2, nullptr, MEMBER(testVoltagePreset)},
                   {u"U test", Slot::F, 2, nullptr, MEMBER(tripLimit)},
                   {u"U test BUTT", Slot::I, 3, nullptr, MEMBER(tripLimitPreset)},
                   {u"TIMER VALUE", Slot::I, 4, nullptr, MEMBER(testTime)},
                   {u"SEL TIMER BUTT", Slot::I, 5, nullptr, MEMBER(timerPreset)},
                   {u"I CHAR", Slot::I, 6, nullptr, MEMBER(currentShown)},
               });
}

void Read(int id, HvFlashStepParams& p) {
  p.mode = ReadI(id, 1);
  p.testVoltage = ReadF(id, 1);
  p.testVoltagePreset = ReadI(id, 2);
  p.tripLimit = ReadF(id, 2);
  p.tripLimitPreset = ReadI(id, 3);
  p.currentShown = ReadI(id, 6);
  p.testTime = ReadI(id, 4);
  p.timerPreset = ReadI(id, 5);
}

void Write(int stepId, const PowerStepParams& params) {
  using P = PowerStepParams;
  WriteRows<P>(stepId, params,
               {
                   {u"MODE", Slot::I, 1, nullptr, MEMBER(mode)},
                   {u"TIMER VALUE", Slot::I, 2, nullptr, MEMBER(timeSeconds)},
                   {u"POLARITETA", Slot::I, 3, nullptr, MEMBER(polarity)},
                   {u"LIM", Slot::F, 1, nullptr, MEMBER(limit)},
                   {u"SEL LIM BUTT", Slot::I, 4, nullptr, MEMBER(limitPreset)},
                   {u"SEL TIMER BUTT", Slot::I, 5, nullptr, MEMBER(timePreset)},
               });
}

void Read(int id, PowerStepParams& p) {
  p.mode = ReadI(id, 1);
  p.timeSeconds = ReadI(id, 2);
  p.polarity = ReadI(id, 3);
  p.limit = ReadF(id, 1);
  p.limitPreset = ReadI(id, 4);
  p.timePreset = ReadI(id, 5);
}

void Write(int stepId, const ClampStepParams& params) {
  using P = ClampStepParams;
  WriteRows<P>(stepId, params,
               {
                   {u"RANGE", Slot::I, 1, nullptr, MEMBER(range)},
                   {u"LIMITA", Slot::F, 1, WHEN(InRange(p.range, 0, 2)), MEMBER(limit)},
                   {u"SEL LIM BUTT", Slot::I, 4, WHEN(InRange(p.range, 0, 2)), MEMBER(limitPreset)},
               });
}

void Read(int id, ClampStepParams& p) {
  p.range = ReadI(id, 1);
  p.limit = ReadF(id, 1);
  p.limitPreset = ReadI(id, 4);
}

void Write(int stepId, const UresStepParams& params) {
  using P = UresStepParams;
  WriteRows<P>(stepId, params,
               {
                   {u"MODE", Slot::I, 1, nullptr, MEMBER(mode)},
                   {u"CONNECTION", Slot::I, 2, nullptr, MEMBER(connection)},
                   {u"limit t", Slot::I, 3, nullptr, MEMBER(timeLimit)},
               });
}

void Read(int id, UresStepParams& p) {
  p.mode = ReadI(id, 1);
  p.connection = ReadI(id, 2);
  p.timeLimit = ReadI(id, 3);
}

void Write(int stepId, const RcdStepParams& params) {
  using P = RcdStepParams;
  WriteRows<P>(stepId, params,
               {
                   {u"TYPE", Slot::I, 1, nullptr, MEMBER(type)},
                   {u"I del N", Slot::I, 2, nullptr, MEMBER(nominalCurrent)},
                   {u"MEASUREMENT", Slot::I, 3, nullptr, MEMBER(measurement)},
                   {u"POLARITY", Slot::I, 4, nullptr, MEMBER(polarity)},
                   {u"LIMITA", Slot::F, 1, nullptr, MEMBER(limit)},
                   {u"SEL LIM BUTT", Slot::I, 5, nullptr, MEMBER(limitPreset)},
               });
}

void Read(int id, RcdStepParams& p) {
  p.type = ReadI(id, 1);
  p.nominalCurrent = ReadI(id, 2);
  p.measurement = ReadI(id, 3);
  p.polarity = ReadI(id, 4);
  p.limit = ReadF(id, 1);
  p.limitPreset = ReadI(id, 5);
}

void Write(int stepId, const LoopStepParams& params) {
  using P = LoopStepParams;
  WriteRows<P>(
      stepId, params,
      {
          {u"MODE", Slot::I, 1, nullptr, MEMBER(mode)},
          {u"LIMIT", Slot::I, 2, nullptr, MEMBER(limitType)},
          {u"I B", Slot::F, 1, WHEN(p.limitType == 1), MEMBER(breakingCapacity)},
          {u"I B BUTT", Slot::I, 5, WHEN(p.limitType == 1), MEMBER(breakingPreset)},
          {u"PROTECTION TYPE", Slot::I, 3, WHEN(InRange(p.limitType, 2, 4)), MEMBER(device)},
          {u"I NOMINAL", Slot::F, 2, WHEN(InRange(p.limitType, 2, 4) && InRange(p.device, 0, 6)),
           MEMBER(nominalCurrent)},
          {u"I NOMINAL BUTT", Slot::I, 6, WHEN(InRange(p.limitType, 2, 4) && InRange(p.device, 0, 6)),
           MEMBER(nominalPreset)},
          {u"Conductor", Slot::I, 7, WHEN(p.limitType == 2), MEMBER(material)},
          {u"Material", Slot::I, 8, WHEN(p.limitType == 2), MEMBER(insulation)},
          {u"section", Slot::F, 3, WHEN(p.limitType == 2), MEMBER(section)},
          {u"sectionButtonInt", Slot::I, 9, WHEN(p.limitType == 2), MEMBER(sectionPreset)},
          {u"NumberOfConductors", Slot::F, 4, WHEN(p.limitType == 2), MEMBER(conductorCount)},
          {u"NumberOfConductorsButtonInt", Slot::I, 10, WHEN(p.limitType == 2), MEMBER(conductorPreset)},
          {u"T set", Slot::F, 4, WHEN(p.limitType == 3 || p.limitType == 4), MEMBER(disconnectionTime)},
      });
}

void Read(int id, LoopStepParams& p) {
  p.mode = ReadI(id, 1);
  p.limitType = ReadI(id, 2);
  const int lt = p.limitType;
  if (lt == 1) {
    p.breakingCapacity = ReadF(id, 1);
    p.breakingPreset = ReadI(id, 5);
  }
  if (InRange(lt, 2, 4)) {
    p.device = ReadI(id, 3);
    // The rated current comes back through the integer variant: a whole
    // number (6.5 reads 6.0).
    p.nominalCurrent = static_cast<float>(AutoStepIntParam::Read(id, "F_PARAM2_VALUE"));
    p.nominalPreset = ReadI(id, 6);
  }
  if (lt == 2) {
    p.material = ReadI(id, 7);
    p.insulation = ReadI(id, 8);
    p.section = ReadF(id, 3);
    p.sectionPreset = ReadI(id, 9);
    p.conductorCount = static_cast<float>(ReadFAsInt(id, 4));
    p.conductorPreset = ReadI(id, 10);
  }
  if (lt == 3 || lt == 4) p.disconnectionTime = ReadF(id, 4);
}

void Write(int stepId, const RaStepParams& params) {
  using P = RaStepParams;
  WriteRows<P>(stepId, params,
               {
                   {u"LIMITA", Slot::F, 1, WHEN(InRange(p.nominalCurrent, 0, 6)), MEMBER(limit)},
                   {u"LIMITA butt", Slot::I, 2, WHEN(InRange(p.nominalCurrent, 0, 6)), MEMBER(limitPreset)},
                   {u"I del N", Slot::I, 1, nullptr, MEMBER(nominalCurrent)},
               });
}

void Read(int id, RaStepParams& p) {
  p.limit = ReadF(id, 1);
  p.nominalCurrent = ReadI(id, 1);
  p.limitPreset = ReadI(id, 2);
}

void Write(int stepId, const LeakStepParams& params) {
  using P = LeakStepParams;
  WriteRows<P>(stepId, params,
               {
                   {u"MODEs", Slot::I, 1, nullptr, MEMBER(mode)},
                   {u"LIMITA", Slot::F, 1, WHEN(p.mode == 16), MEMBER(limit)},
                   {u"SEL LIM BUTT", Slot::I, 4, WHEN(p.mode == 16), MEMBER(limitPreset)},
                   {u"L POS", Slot::I, 2, WHEN(p.mode == 16), MEMBER(selection)},
                   {u"LIMITA", Slot::F, 1, WHEN(p.mode != 16 && InRange(p.selection, 0, 2)), MEMBER(limit)},
                   {u"SEL LIM BUTT", Slot::I, 4, WHEN(p.mode != 16 && InRange(p.selection, 0, 2)),
                    MEMBER(limitPreset)},
                   {u"RANGE", Slot::I, 2, WHEN(p.mode != 16), MEMBER(selection)},
               });
}

void Read(int id, LeakStepParams& p) {
  p.mode = ReadI(id, 1);
  p.selection = ReadI(id, 2);
  p.limit = ReadF(id, 1);
  p.limitPreset = ReadI(id, 4);
}

void Write(int stepId, const PhaseRotStepParams& params) {
  using P = PhaseRotStepParams;
  WriteRows<P>(stepId, params, {{u"ROTATION", Slot::I, 1, nullptr, MEMBER(rotation)}});
}

void Read(int id, PhaseRotStepParams& p) { p.rotation = ReadI(id, 1); }

constexpr std::size_t kPartNameLength = 31;

void Write(int stepId, const VisualInspStepParams& params) {
  // A longer part name is cut to the 31 characters the step keeps.
  ExecSql(platform::FormatW(u"UPDATE AUTOStep SET F_PARAM1_NAME = ? WHERE ID = %d", stepId),
          {SqlArg(std::u16string_view(params.partName).substr(0, kPartNameLength))});
}

void Read(int id, VisualInspStepParams& p) {
  Statement st(ResultsDatabase(),
               std::string_view(platform::Format("SELECT F_PARAM1_NAME FROM AUTOStep WHERE ID = %d", id)));
  if (st.Prepared() && st.Step() && !st.IsNull(0)) p.partName = st.ColumnWide(0).substr(0, kPartNameLength);
}

#undef MEMBER
#undef WHEN

}  // namespace

void WriteAutoStepParams(int stepId, int autoTestId, const AutoStepParams& params) {
  {
    Transaction transaction;
    std::visit([stepId](const auto& p) { Write(stepId, p); }, params);
    if (transaction.Open()) transaction.Commit();
  }
  // Outside the transaction, as the step's mark always follows its write.
  AutoStep step;
  step.Bind(stepId, autoTestId);
  step.MarkLastEdited();
}

void ReadAutoStepParams(int stepId, AutoStepParams& params) {
  std::visit([stepId](auto& p) { Read(stepId, p); }, params);
}

}  // namespace store

