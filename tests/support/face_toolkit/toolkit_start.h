// Starts the face toolkit before a test program's first test, as the application does before it
// reads its first module: no class is found before that. Included by streams.h in test programs,
// so that every test program of the toolkit does it.
#pragma once

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/registry/libraries.h"

namespace test_support {

class ToolkitStart : public testing::Environment {
 public:
  // A death test's own process starts from nothing, so that it can show what happens before.
  void SetUp() override {
    if (GTEST_FLAG_GET(internal_run_death_test).empty()) pictor::ebs_initToolkit();
  }
};

inline testing::Environment* const kToolkitStart =
    testing::AddGlobalTestEnvironment(new ToolkitStart);

}  // namespace test_support
