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

// What the runtime does with each form depends on how the field is declared: an enumeration keeps
// only its valid values, a list reads both forms and writes one value a tag, and an extension that
// no schema declares is carried.
TEST(EditListTest, UndeclaredValuesAndFormsComeBackAsTheSchemaWritesThem) {
  struct Case {
    const char* what;
    std::string given;
    std::string written;
  };
  const Case cases[] = {
      {"empty list", "", ""},
      {"invalid filter type", "\x0A\x03\x20\xB9\x60"s, "\x0A\x03\x20\xB9\x60"s},
      {"filter type after an extension", "\x0A\x09\x20\xB9\x60\x92\xDB\xAE\xB9\x01\x00"s,
       "\x0A\x09\x92\xDB\xAE\xB9\x01\x00\x20\xB9\x60"s},
      {"unregistered extension after a registered one",
       "\x0A\x09\xC2\x3E\x00\x92\xDB\xAE\xB9\x01\x00"s,
       "\x0A\x09\x92\xDB\xAE\xB9\x01\x00\xC2\x3E\x00"s},
      {"packed attributes", "\x0A\x06\x1A\x04\x0A\x02\x01\x03"s,
       "\x0A\x06\x1A\x04\x08\x01\x08\x03"s},
      {"negative version", "\x10\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"s,
       "\x10\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"s},
  };
  for (const Case& c : cases) {
    EditList list;
    ASSERT_TRUE(list.ParseFromString(c.given)) << c.what;
    EXPECT_EQ(list.SerializeAsString(), c.written) << c.what;
  }
}

TEST(EditListTest, SmallMessagesReadTheirDefaultsAndKeepWhatTheyDoNotDeclare) {
  Rect rect;
  EXPECT_EQ(rect.right(), 1.0f);
  EXPECT_EQ(rect.bottom(), 1.0f);
  EXPECT_EQ(rect.SerializeAsString(), "");
  rect.set_right(0.5f);
  EXPECT_EQ(rect.SerializeAsString(), "\x1D\x00\x00\x00\x3F"s);

  Crop crop;
  ASSERT_TRUE(crop.ParseFromString("\x10\x05"));
  EXPECT_FALSE(crop.has_enum_2());
  EXPECT_EQ(crop.SerializeAsString(), "\x10\x05");

  FilterParamsFieldList fields;
  ASSERT_TRUE(fields.ParseFromString("\x0A\x02\x05\x07"));
  EXPECT_EQ(fields.SerializeAsString(), "\x08\x05\x08\x07");

  Options options;
  ASSERT_TRUE(options.ParseFromString("\x08\x01\x12\x01\x00"s));
  EXPECT_EQ(options.SerializeAsString(), "\x08\x01\x12\x01\x00"s);
}

TEST(EditListTest, MergingAListIntoACopyOfItselfDoublesItsEntries) {
  EditList list;
  list.add_filters();
  list.set_version(3);
  list.set_rotation(ROTATION_180);
  EditList copy(list);
  copy.MergeFrom(list);
  EXPECT_EQ(copy.filters_size(), 2);
  EXPECT_EQ(copy.version(), 3);
  EXPECT_EQ(copy.rotation(), ROTATION_180);
}

}  // namespace
}  // namespace kelvra_editing_filters
