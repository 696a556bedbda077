#include <gmock/gmock.h>

#include <memory>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/enn/mlp_net.h"
#include "pictor/face_toolkit/enn/train_param.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

TEST(NeuralNetLibrary, CreatesItsClassesByIdAndRefusesTheAbstractOnes) {
  // The registration alone needs the libraries below started, whose classes the table's rows
  // derive from; after the start-up a second registration and a second start change nothing.
  enn_initLib();
  enn_initLib();
  enn_registerClasses();
  for (uint32_t id = 53253; id <= 53261; ++id) {
    const std::unique_ptr<ebs_Object> object(enn_create(id));
    EXPECT_EQ(object->classId().id(), id);
  }
  const std::unique_ptr<ebs_Object> net(enn_create(53255));
  EXPECT_EQ(ebs_checkedCast<enn_MlpNet>(*net).layerCount(), 0);
  const std::unique_ptr<ebs_Object> trainParam(enn_create(53258));
  EXPECT_EQ(ebs_checkedCast<enn_TrainParam>(*trainParam), enn_TrainParam());
  EXPECT_EQ(ebs_checkedCast<enn_TrainParam>(*trainParam).maxEpochsE, 100);
  for (const auto& [id, name] : {std::pair{53248u, "enn_NoClass"},
                                 {53249u, "enn_Node"},
                                 {53250u, "enn_Layer"},
                                 {53251u, "enn_Net"},
                                 {53252u, "enn_LearnParam"}}) {
    EXPECT_EQ(
        ErrorOf([id = id] { enn_create(id); }),
        std::string("ert_Error ebs_Object* enn_create( uint32 classIdA ): creation of class '") +
            name + "' is disabled or not implemented");
  }
  EXPECT_EQ(
      ErrorOf([] { enn_create(53262); }),
      "ert_Error ebs_Object* enn_create( uint32 classIdA ): cannot create class of type number "
      "'53262' class is not registred");
  // A node passes for a network.
  EXPECT_TRUE(enn_MlpNode::staticClassId().isDerivedFrom(ebs_classId("enn_Net")));
}

}  // namespace
}  // namespace pictor
