#include "pictor/schemas/edit_list.pb.h"

#include <gtest/gtest.h>

#include "pictor/schemas/auto_enhance_filter_params.pb.h"

namespace kelvra_editing_filters {
namespace {

using namespace std::string_literals;

TEST(EditListTest, StoredListsKeepTheirExactBytes) {
  EditList list;
  FilterParams* entry = list.add_filters();
  entry->mutable_attributes()->add_values(AUTO_ENHANCE);
  entry->MutableExtension(kelvra_editing_auto_enhance::light_filter_params)
      ->mutable_auto_params()
      ->set_strength(0.5f);
  list.set_version(1);
  list.set_rotation(ROTATION_90);
  EXPECT_EQ(list.SerializeAsString(),
            "\x0A\x11\x1A\x02\x08\x01\xDA\x91\xF3\xA6\x02\x07\x0A\x05\x0D\x00\x00\x00\x3F"
            "\x10\x01\x20\x01"s);

  ASSERT_TRUE(list.ParseFromString("\x0A\x06\x92\xDB\xAE\xB9\x01\x00"s));
  EXPECT_TRUE(list.filters(0).HasExtension(kelvra_editing_auto_enhance::vignette_filter_params));
}

TEST(EditListTest, AnUnknownRotationIsCarriedButNotRead) {
  EditList list;
  ASSERT_TRUE(list.ParseFromString("\x20\x07"));
  EXPECT_FALSE(list.has_rotation());
  EXPECT_EQ(list.SerializeAsString(), "\x20\x07");
}

TEST(EditListTest, AMissingRequiredFieldFailsTheParseButNotTheWriting) {
  EditList list;
  auto* metadata =
      list.mutable_edit_list_data()->mutable_auto_enhance_data()->mutable_image_metadata();
  metadata->set_int32_2(1);
  const std::string incomplete = list.SerializePartialAsString();
  EXPECT_EQ(incomplete, "\x2A\x06\x12\x04\x12\x02\x10\x01");
  EXPECT_FALSE(EditList().ParseFromString(incomplete));

  metadata->set_int32_3(1);
  EXPECT_TRUE(EditList().ParseFromString(list.SerializePartialAsString()));
}

}  // namespace
}  // namespace kelvra_editing_filters
