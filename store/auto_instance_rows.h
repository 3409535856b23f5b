// The rows of one running auto-test instance that the AUTO menu's run reads
// and removes: the step measurements merged into its step list, the stored
// measurement of one step (what a comment is written to) and the whole
// instance when it is deleted.
//
// Stand-alone measurements carry AUTO_TEST_ID_INSTANCE -1, so every
// operation here keyed by an instance ID below 1 reads and deletes nothing:
// it would otherwise take every stand-alone measurement for the instance's.
//
// Threads: any thread (the one serialized connection); the menu calls them
// on the UI thread and on the save thread.
#pragma once

#include <vector>

// One step measurement of an instance (a Measurement row other than the
// instance's own, type 49).
struct InstanceStepRow {
  int measurementId = 0;
  int type = 0;
  int stepId = 0;
};
// The instance's step measurements in the order the database gives them.
std::vector<InstanceStepRow> ReadInstanceStepRows(int instanceId);
// The Measurement_ID of the last row stored for the step in the instance;
// -1 when there is none.
int LastStepMeasurementId(int instanceId, int stepId);
// Deletes the instance's AUTOTESTResults row and every Measurement row of it
// (its own and its steps', their result rows by cascade), in one
// transaction (or as part of the one this thread has open).
void DeleteInstanceRows(int instanceId);
// Deletes the test's open instances that hold no step measurement, as
// DeleteInstanceRows does; an instance with a measurement and a saved one
// stay. A deleted test's number is given to the next new test, which would
// otherwise resume such an instance as its own.
void DeleteUnmeasuredOpenInstances(int testId);
