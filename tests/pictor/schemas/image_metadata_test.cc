// The image metadata is only carried, so what matters is that the bytes an application stored come
// back as it would read them. The expected bytes here are written by hand from the wire format.
#include "pictor/schemas/image_metadata.pb.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using namespace std::string_literals;

std::string Parsed(const std::string& bytes) {
  ImageMetadata metadata;
  EXPECT_TRUE(metadata.ParsePartialFromString(bytes));
  return metadata.SerializePartialAsString();
}

TEST(ImageMetadataTest, AbsentFieldsReadTheirDefaultsAndAreNotWritten) {
  ImageMetadata metadata;
  metadata.set_int32_2(7);
  EXPECT_EQ(metadata.int32_4(), 4);
  EXPECT_EQ(metadata.int32_36(), 1);
  EXPECT_EQ(metadata.SerializePartialAsString(), "\x10\x07"s);

  // Presence, not value, decides: the defaults set explicitly are written.
  metadata.set_int32_4(4);
  metadata.set_int32_36(1);
  EXPECT_EQ(metadata.SerializePartialAsString(), "\x10\x07\x20\x04\xA0\x02\x01"s);

  metadata.Clear();
  metadata.set_int32_4(9);
  metadata.set_int32_36(9);
  metadata.Clear();
  EXPECT_EQ(metadata.int32_4(), 4);
  EXPECT_EQ(metadata.int32_36(), 1);
  EXPECT_EQ(metadata.SerializePartialAsString(), "");
}

TEST(ImageMetadataTest, PackedRepeatedNumbersAreReadAndWrittenOneValueATag) {
  // Field 346 holds floats; 294, 310, 311 and 358 hold int32.
  const std::string floats = "\x00\x00\x80\x3F\x00\x00\x00\xC0"s;  // 1.0 and -2.0.
  ImageMetadata metadata;
  ASSERT_TRUE(metadata.ParsePartialFromString("\xD2\x15\x08"s + floats));
  ASSERT_EQ(metadata.float_346_size(), 2);
  EXPECT_EQ(metadata.float_346(1), -2.0f);
  EXPECT_EQ(metadata.SerializePartialAsString(),
            "\xD5\x15"s + floats.substr(0, 4) + "\xD5\x15"s + floats.substr(4));

  struct Case {
    std::string packed;   // Tag and length, then the values 1 and 300.
    std::string one_tag;  // The tag of one unpacked value.
  };
  for (const Case& c : {Case{"\xB2\x12\x03"s, "\xB0\x12"s}, Case{"\xB2\x13\x03"s, "\xB0\x13"s},
                        Case{"\xBA\x13\x03"s, "\xB8\x13"s}, Case{"\xB2\x16\x03"s, "\xB0\x16"s}}) {
    // Also a value behind its own tag after the block: both forms mix in one list.
    EXPECT_EQ(Parsed(c.packed + "\x01\xAC\x02"s + c.one_tag + "\x05"s),
              c.one_tag + "\x01"s + c.one_tag + "\xAC\x02"s + c.one_tag + "\x05"s)
        << testing::PrintToString(c.one_tag);
  }
}

TEST(ImageMetadataTest, UndeclaredDataIsKeptAndWrittenAfterTheDeclaredFields) {
  // Field 1 is not declared, nor is field 4 with a length; both come back after field 361.
  const std::string field_1 = "\x08\x07"s;
  const std::string field_4_as_bytes = "\x22\x01z"s;
  const std::string field_361 = "\xCA\x16\x00"s;
  EXPECT_EQ(Parsed(field_1 + field_361 + "\x10\x01"s + field_4_as_bytes),
            "\x10\x01"s + field_361 + field_1 + field_4_as_bytes);

  ImageMetadata metadata;
  ASSERT_TRUE(metadata.ParsePartialFromString(field_4_as_bytes));
  EXPECT_FALSE(metadata.has_int32_4());
}

TEST(ImageMetadataTest, AnyNonZeroBoolReadsTrueAndIsWrittenAsOne) {
  ImageMetadata metadata;
  ASSERT_TRUE(metadata.ParsePartialFromString("\xE0\x04\x02"s));
  EXPECT_TRUE(metadata.bool_76());
  EXPECT_EQ(metadata.SerializePartialAsString(), "\xE0\x04\x01"s);
  // Read as a 64-bit varint: a value whose low 32 bits are zero is still true.
  ASSERT_TRUE(metadata.ParsePartialFromString("\xE0\x04\x80\x80\x80\x80\x10"s));
  EXPECT_TRUE(metadata.bool_76());
}

TEST(ImageMetadataTest, StringsAreRawBytes) {
  const std::string not_utf8 = "\x8A\x02\x02\xFF\xFE"s;
  ImageMetadata metadata;
  ASSERT_TRUE(metadata.ParsePartialFromString(not_utf8));
  EXPECT_EQ(metadata.string_33(), "\xFF\xFE"s);
  EXPECT_EQ(metadata.SerializePartialAsString(), not_utf8);
}

TEST(ImageMetadataTest, ClearKeepsAReadRecordInPlaceButAbsent) {
  ImageMetadata metadata;
  // Field 336 twice: the second occurrence merges into the first.
  ASSERT_TRUE(metadata.ParsePartialFromString("\x82\x15\x02\x08\x05\x82\x15\x00"s));
  ASSERT_TRUE(metadata.has_animation_metadata_336());
  EXPECT_EQ(metadata.animation_metadata_336().int64_1(), 5);
  const AnimationMetadata* record = &metadata.animation_metadata_336();

  metadata.Clear();
  EXPECT_FALSE(metadata.has_animation_metadata_336());
  EXPECT_EQ(metadata.SerializePartialAsString(), "");
  EXPECT_EQ(&metadata.animation_metadata_336(), record);
  EXPECT_FALSE(record->has_int64_1());
  EXPECT_EQ(metadata.mutable_animation_metadata_336(), record);
  EXPECT_EQ(metadata.SerializePartialAsString(), "\x82\x15\x00"s);
}

TEST(ImageMetadataTest, MergingCopiesPresenceAndAppendsListsAndUndeclaredData) {
  ImageMetadata into;
  ASSERT_TRUE(into.ParsePartialFromString("\x20\x09\xB0\x12\x01\x08\x01"s));
  ImageMetadata from;
  ASSERT_TRUE(from.ParsePartialFromString("\x20\x04\xB0\x12\x02\x82\x15\x02\x08\x05\x08\x02"s));
  into.MergeFrom(from);
  EXPECT_EQ(into.SerializePartialAsString(),
            "\x20\x04\xB0\x12\x01\xB0\x12\x02\x82\x15\x02\x08\x05\x08\x01\x08\x02"s);
}

}  // namespace
}  // namespace kelvra
