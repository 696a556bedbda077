#include <gtest/gtest.h>

#include "pictor/schemas/edit_list.pb.h"
#include "pictor/schemas/gaussian_model_data.pb.h"

namespace {

using kelvra_editing_algorithms_face_color::DependentGaussianModelData;
using kelvra_editing_filters::EditList;

// Merging a message into itself ends the process in every build, naming the generated source;
// merging another message appends as usual.
TEST(SelfMergeTest, MergingAStoredMessageIntoItselfEndsTheProcess) {
  DependentGaussianModelData model;
  model.add_float_1(1.5f);
  EXPECT_DEATH(model.MergeFrom(model),
               "CHECK failed: false: pictor/schemas/gaussian_model_data\\.pb\\.cc:[0-9]+");
  DependentGaussianModelData copy = model;
  copy.MergeFrom(model);
  EXPECT_EQ(copy.float_1_size(), 2);

  EditList list;
  list.set_version(1);
  EXPECT_DEATH(list.MergeFrom(list),
               "CHECK failed: false: pictor/schemas/edit_list\\.pb\\.cc:[0-9]+");
}

}  // namespace
