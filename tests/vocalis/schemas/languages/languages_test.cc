// The language numbers of the schemas: found by name, and those of the language-code table.
#include <gmock/gmock.h>
#include <google/protobuf/descriptor.h>

#include "base/language_codes.h"
#include "vocalis/schemas/languages/languages.pb.h"

namespace {

TEST(Languages, NumberTheLanguagesAsTheCodeTableDoes) {
  const google::protobuf::EnumDescriptor* languages =
      google::protobuf::DescriptorPool::generated_pool()->FindEnumTypeByName(
          "i18n.languages.Language");
  ASSERT_NE(languages, nullptr);
  EXPECT_EQ(languages->value_count(), 183);
  const struct {
    const char* name;
    int number;
    const char* code;
  } kCases[] = {
      {"ENGLISH", 0, "en"},
      {"DANISH", 1, "da"},
      {"JAPANESE", 8, "ja"},
      {"TG_UNKNOWN_LANGUAGE", 25, "ut"},
      {"UNKNOWN_LANGUAGE", 26, "un"},
      {"CHINESE_T", 69, "zh-TW"},
      {"WARAY_PHILIPPINES", 182, "war"},
  };
  for (const auto& [name, number, code] : kCases) {
    const google::protobuf::EnumValueDescriptor* value = languages->FindValueByName(name);
    ASSERT_NE(value, nullptr) << name;
    EXPECT_EQ(value->number(), number) << name;
    EXPECT_STREQ(base::LanguageCode(number), code) << name;
  }
  EXPECT_EQ(i18n::languages::UNKNOWN_LANGUAGE, 26);
}

}  // namespace
