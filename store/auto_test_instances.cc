/*
 * Finds, counts and marks auto-test instances by joining two tables: AUTOTESTResults holds the
 * instance's name and LAST_EDIT mark, while Measurement tells which auto test it belongs to and
 * whether it is saved. Questions about one auto test therefore go through Measurement. Single
 * values come from SelectInt, whose -1 means nothing was found. No state is kept between calls.
 */
#include "store/auto_test_instances.h"

#include <algorithm>
#include <string>

#include "platform/core/text.h"
#include "store/database.h"
#include "store/save_measurement.h"

namespace store {

namespace {

// The stored columns of an instance name hold 30 characters; a longer name
// given to the check is compared as it would be stored.
constexpr std::size_t kInstanceNameMax = 30;

// The "no value" marker some older rows carry in integer columns.
constexpr int kStoredNone = -999;

}  // namespace

int FindInstanceIdByMeasurementId(int measurementId) {
  int id = SelectInt(platform::Format("SELECT (ID) FROM AUTOTESTResults WHERE Measurement_ID = %d",
                                      measurementId));
  // A stored -999 becomes -1, the answer for a missing row, so one test covers both.
  return id == kStoredNone ? -1 : id;
}

// Marks are cleared per auto test, so instances of different tests can carry one at the same time.
int LastEditedInstanceMeasurementId() {
  return SelectInt("SELECT Measurement_ID FROM AUTOTESTResults WHERE LAST_EDIT = 1");
}

// Restricting the count to the instance's own row type counts an instance once, however many steps
// it has.
int CountUnsavedInstances(int autoTestId) {
  return SelectInt(platform::Format("SELECT COUNT(*) FROM Measurement WHERE AUTO_TEST_ID = %d AND "
                                    "Measurement_Type = %d AND AUTO_TEST_SAVED = 0",
                                    autoTestId, kAutoTestInstanceType));
}

bool InstanceNameExists(int autoTestId, std::u16string_view name) {
  std::u16string kept(name.substr(0, std::min(name.size(), kInstanceNameMax)));
  return SelectInt(platform::Format("SELECT COUNT(*) FROM AUTOTESTResults WHERE NAME = ? AND "
                                    "Measurement_ID IN (SELECT Measurement_ID FROM Measurement "
                                    "WHERE AUTO_TEST_ID = %d AND AUTO_TEST_SAVED = 0)",
                                    autoTestId),
                   {std::u16string_view(kept)}) > 0;
}

void MarkInstanceLastEdit(int autoTestId, int instanceId) {
  ExecNarrowSql(platform::Format(
      "UPDATE AUTOTESTResults  SET LAST_EDIT = 0 WHERE ID IN (SELECT AUTO_TEST_ID_INSTANCE FROM "
      "Measurement m WHERE m.AUTO_TEST_ID_INSTANCE = ID AND m.AUTO_TEST_ID = %d);",
      autoTestId));
  // Has to follow the clearing, which would wipe this mark too. An instance of another test
  // matches nothing, which leaves this test without a mark.
  ExecNarrowSql(platform::Format(
      "UPDATE AUTOTESTResults  SET LAST_EDIT = 1 WHERE  ID IN (SELECT AUTO_TEST_ID_INSTANCE FROM "
      "Measurement m WHERE m.AUTO_TEST_ID_INSTANCE = ID AND m.AUTO_TEST_ID = %d)  AND ID = %d;",
      autoTestId, instanceId));
}

// With IDs 3, 5 and 9, 5 gives 3, and 3 has nothing lower and gives 5. The given ID need not exist
// any more.
int NeighbourInstanceId(int instanceId) {
  int id = SelectInt(platform::Format("SELECT MAX(ID) as newID FROM AUTOTESTResults where ID  IN "
                                      "(SELECT ID FROM AUTOTESTResults) AND ID < %d ORDER by ID;",
                                      instanceId));
  if (id == -1) {
    id = SelectInt(platform::Format("SELECT MIN(ID) as newID FROM AUTOTESTResults where ID  IN "
                                    "(SELECT ID FROM AUTOTESTResults) AND ID > %d ORDER by ID;",
                                    instanceId));
  }
  return id;
}

std::vector<int> InstanceStepCodes(int instanceId) {
  std::vector<int> codes;
  if (instanceId < 1) return codes;
  Statement st(ResultsDatabase(),
               platform::Format("SELECT Measurement_ID,Measurement_Type,VISTORN_CODE FROM Measurement "
                                "WHERE AUTO_TEST_ID_INSTANCE = %d AND Measurement_Type != %d  ORDER "
                                "BY Measurement_ID ASC",
                                instanceId, kAutoTestInstanceType));
  while (st.Step()) codes.push_back(st.ColumnInt(2));
  return codes;
}

int StoredMarker2Id(int measurementId) {
  return SelectInt(
      platform::Format("SELECT MARKER_2_ID FROM Measurement WHERE Measurement_ID = %d", measurementId));
}

// SQLite counts a matched row as changed even when the bytes are the same, so rewriting an
// identical header still returns true.
bool StoreSafetyHeaderBytes(int measurementId, const unsigned char* bytes, std::size_t size) {
  return ExecChanges("UPDATE Measurement SET SAFETY_HEADER = ? WHERE Measurement_ID = ?",
                     {SqlArg::Blob(bytes, size), measurementId}) > 0;
}

}  // namespace store
