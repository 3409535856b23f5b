// The statements of the auto-test instance record (AUTOTESTResults): finding
// an instance by its own Measurement row, the LAST_EDIT mark among the
// instances of one auto test, the open-instance count and name check, and
// the step list that the instance's SAFETY_HEADER carries.
//
// An instance's ID is the ID of its AUTOTESTResults row; its step
// measurements carry it in Measurement.AUTO_TEST_ID_INSTANCE, where a
// stand-alone measurement carries -1. An operation keyed by an instance ID
// below 1 therefore never reads steps: it would take every stand-alone
// measurement for one.
//
// Values from the operator (instance names) are bound parameters; IDs go
// into the statement texts as "%d". Safe from any thread (the one serialized
// connection); the auto-test pages call them on the UI thread and the
// instance save on the save thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace store {

// The ID of the last AUTOTESTResults row whose Measurement_ID is given; -1
// when there is none, and for a stored ID of -999.
int FindInstanceIdByMeasurementId(int measurementId);
// The Measurement_ID of the last row marked LAST_EDIT = 1; -1 when none.
int LastEditedInstanceMeasurementId();
// Type-49 Measurement rows of the auto test with AUTO_TEST_SAVED = 0.
int CountUnsavedInstances(int autoTestId);
// Whether an instance of the auto test that no customer holds yet
// (AUTO_TEST_SAVED = 0) is named exactly `name`.
bool InstanceNameExists(int autoTestId, std::u16string_view name);
// LAST_EDIT = 0 on every instance of the auto test, then 1 on instance
// `instanceId` when it is one of them.
void MarkInstanceLastEdit(int autoTestId, int instanceId);
// The instance ID next to `instanceId`: the nearest lower one, else the
// nearest higher one, of any auto test; -1 when there is none.
int NeighbourInstanceId(int instanceId);
// VISTORN_CODE of each step measurement of the instance (its Measurement
// rows other than type 49), in ascending Measurement_ID; none for an ID
// below 1.
std::vector<int> InstanceStepCodes(int instanceId);
// MARKER_2_ID of the Measurement row; -1 when there is none.
int StoredMarker2Id(int measurementId);
// Stores the bytes as SAFETY_HEADER of the Measurement row, bound with their
// length; false when no row changed.
bool StoreSafetyHeaderBytes(int measurementId, const unsigned char* bytes, std::size_t size);

}  // namespace store
