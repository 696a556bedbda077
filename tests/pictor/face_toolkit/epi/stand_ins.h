// Modules for tests of the pipeline: each records how often it ran and leaves a confidence.
#pragma once

#include <string>

#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/epi/module.h"

namespace pictor {

class TestModule : public epi_Module {
  EBS_CLASS(TestModule, epi_Module);

 public:
  TestModule() = default;
  TestModule(float confidence, bool approves, const char* command = "")
      : confidenceE(confidence), approvesE(approves), commandE(command) {}

  void inProcess() const override {
    ++runsE;
    epi_CommonDCR& carrier = inputDCR();
    carrier.confidence(confidenceE);
    carrier.set<ebs_IntObj>(epi_USER1).value(moduleIdE);
    carrier.approved(approvesE);
    if (failsE) throw ert_Error("stage failed");
  }

  using epi_Module::execute;
  bool canExecute(const ebs_String& command) const override { return command == commandE; }
  const void* execute(const ebs_String& command, const void* arguments) override {
    if (command != commandE) return Base::execute(command, arguments);
    lastArgumentE = *static_cast<const float*>(arguments);
    return nullptr;
  }

  float confidenceE = 0;
  bool approvesE = true;
  bool failsE = false;
  ebs_String commandE;
  float lastArgumentE = 0;
  mutable int runsE = 0;
};

// Gives carriers without taking any.
class TestSource : public TestModule {
  EBS_CLASS(TestSource, TestModule);

 public:
  TestSource() = default;
  epi_DataFlowType dataFlowType() const override { return epi_DATA_SOURCE; }
  void outProcess() const override {
    inputDCR().confidence(7);
    inputDCR().approved(true);
  }
};

class TestSink : public TestModule {
  EBS_CLASS(TestSink, TestModule);

 public:
  TestSink() = default;
  epi_DataFlowType dataFlowType() const override { return epi_DATA_SINK; }
};

}  // namespace pictor
