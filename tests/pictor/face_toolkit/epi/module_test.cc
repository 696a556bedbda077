#include "pictor/face_toolkit/epi/module.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/epi/data_channel.h"
#include "pictor/face_toolkit/epi/module_list.h"
#include "tests/pictor/face_toolkit/epi/stand_ins.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

epi_CommonDCR Approved() {
  epi_CommonDCR carrier;
  carrier.approved(true);
  return carrier;
}

TEST(ModuleTest, DefaultModuleProcessesApprovedCarriersOnly) {
  TestModule module;
  EXPECT_EQ(module.moduleIdE, 0);
  EXPECT_TRUE(module.processApprovedOnlyE);
  EXPECT_EQ(module.parent(), nullptr);
  EXPECT_EQ(module.dataFlowType(), epi_DATA_PROCESS);
  EXPECT_FALSE(module.sharedPtr("x"));

  const epi_CommonDCR refused;
  module.in(refused);
  EXPECT_EQ(module.runsE, 0);
  EXPECT_TRUE(module.commonDCR().sharesItemsWith(refused));

  module.processApprovedOnlyE = false;
  module.in(refused);
  EXPECT_EQ(module.runsE, 1);
  EXPECT_EQ(refused.confidence(), 0);  // the caller sees what the stage wrote
}

TEST(ModuleTest, OutHandsOnTheCarrierOnce) {
  const TestModule module(0.5f, true);
  const epi_CommonDCR input = Approved();
  module.in(input);
  const epi_CommonDCR first = module.out();
  const epi_CommonDCR second = module.out();
  EXPECT_TRUE(first.approved());
  EXPECT_FALSE(second.approved());
  EXPECT_TRUE(first.sharesItemsWith(input));
}

TEST(ModuleTest, InputStageErrorsNameTheModule) {
  TestModule module;
  module.failsE = true;
  EXPECT_TOOLKIT_ERROR(module.in(Approved()),
                       "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: "
                       "In module 'TestModule':\n-> ert_Error stage failed");
}

TEST(ModuleTest, BaseHandlesNoCommandOrParameter) {
  TestModule module;
  EXPECT_FALSE(module.canExecute("set range"));
  EXPECT_TOOLKIT_ERROR(module.execute("set range", nullptr),
                       "no function matches command 'set range'");
  EXPECT_TOOLKIT_ERROR(module.execute("set range", ebs_ObjectList()),
                       "no function matches comand 'set range'");
  EXPECT_TOOLKIT_ERROR(module.getParameter("size"), "'size' is not handled");
  EXPECT_TOOLKIT_ERROR(module.setParameter("size", ebs_IntObj()), "'size' is not handled");
}

TEST(ModuleTest, ReadsTheBasePartOfEveryVersion) {
  const auto list = [](const std::string& base) {
    return Parse<epi_ModuleList>("epi_ModuleList " + base +
                                 " epi_ModuleList version = 2.00 module list mode = "
                                 "SequentialProcessing end_of_list");
  };
  WarningRecorder warnings;
  epi_ModuleList current =
      list("epi_Module version = 2.01 module id = 7 process approved only = false");
  EXPECT_EQ(current.moduleIdE, 7);
  EXPECT_FALSE(current.processApprovedOnlyE);

  const epi_ModuleList old = list(
      "epi_Module version = 2.00 module id = 3 input process mask = 0X80000001 output process mask "
      "= 0X0");
  EXPECT_TRUE(old.processApprovedOnlyE);
  EXPECT_TRUE(warnings.warnings().empty());

  list(
      "epi_Module version = 2.00 module id = 3 input process mask = 0X80000004 output process "
      "mask = 0X1");
  ASSERT_EQ(warnings.warnings().size(), 2u);
  EXPECT_NE(warnings.warnings()[0].find("incompatible bits in inprocess mask '80000004'"),
            std::string::npos);
  EXPECT_NE(warnings.warnings()[1].find("incompatible bits in outprocess mask '1'"),
            std::string::npos);

  const epi_ModuleList bare = list("");
  EXPECT_EQ(bare.moduleIdE, 0);
  EXPECT_FALSE(bare.processApprovedOnlyE);

  EXPECT_TOOLKIT_ERROR(list("epi_Module version = 2.02 module id = 0"), "higher version number");
}

TEST(ModuleTest, CreationByIdRefusesAbstractAndRemovedEntries) {
  epi_initLib();
  const std::unique_ptr<ebs_Object> general(epi_create(45065));
  EXPECT_EQ(general->classId(), epi_GeneralModule::staticClassId());
  EXPECT_TOOLKIT_ERROR(epi_create(45071),
                       "epi_create( uint32 classIdA ): creation of class 'epi_Module' is disabled");
  EXPECT_TOOLKIT_ERROR(epi_create(45062), "creation of class 'removed' is disabled");
  EXPECT_TOOLKIT_ERROR(epi_create(45056 + 38),
                       "cannot create class of type number '45094' class is not registred");
}

TEST(ModuleTest, ModulePointerTakesModulesOnly) {
  epi_ModulePtr pointer;
  EXPECT_TOOLKIT_ERROR(pointer.create(ebs_ObjectSet::staticClassId()),
                       "'ebs_ObjectSet' is not derived from epi_Module");
  EXPECT_TOOLKIT_ERROR(pointer = ebs_ObjectPtr(ert_make<egp_SpatialGraph>()),
                       "referenced class 'egp_SpatialGraph' is not an 'epi_Module'");
  EXPECT_FALSE(pointer);

  EXPECT_EQ(TextOf(pointer), "");
  EXPECT_EQ(BinaryOf(pointer), Bytes('\0'));
  esm_InMemStream in("ebs_IntObj 3", esm_IO_ASCII);
  in >> pointer;
  EXPECT_FALSE(pointer);
  EXPECT_EQ(in.value<ebs_ObjectPtr>().as<ebs_IntObj>()->value(), 3);  // nothing consumed

  pointer.create(epi_DataChannel::staticClassId());
  const auto twin = Parse<epi_ModulePtr>(BinaryOf(pointer), esm_IO_BINARY);
  ASSERT_TRUE(twin);
  EXPECT_EQ(twin->classId(), epi_DataChannel::staticClassId());
}

}  // namespace
}  // namespace pictor
