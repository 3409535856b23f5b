// The auto-test pages name and describe a step by its registered measurement
// function, as the program registers them at its start: every test of this
// program begins with the program's functions registered, the pure rules'
// tests among them.
#include <gtest/gtest.h>

#include "app/registration.h"

namespace {

class ProgramFunctions : public testing::Environment {
 public:
  void SetUp() override { RegisterMeasurementFunctions(); }
};

[[maybe_unused]] testing::Environment* const kProgramFunctions =
    testing::AddGlobalTestEnvironment(new ProgramFunctions);

}  // namespace
