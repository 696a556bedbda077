#include <gmock/gmock.h>
#include <locale.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/android/host_log.h"
#include "tests/support/messages/messages.h"
#include "tests/support/temp_folder/temp_folder.h"
#include "tests/vocalis/textnorm/acceptors.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/base/grm_algorithm.h"
#include "vocalis/textnorm/tokens/protobuf_serializer.h"
#include "vocalis/textnorm/tokens/spec_serializer.h"

namespace speech::tts {
namespace {

using test_support::FromText;

std::string FormatDecimal(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%f", value);
  return buffer;
}

nlp_fst::StdVectorFst Reflected(const google::protobuf::Message& message, unsigned mask = 0) {
  nlp_fst::StdVectorFst fst;
  ProtobufSerializer(message, &fst, mask).Serialize();
  return fst;
}

TEST(ProtobufSerializer, WritesTheSetFieldsInEveryOrderWithOptionalQuotes) {
  const auto token = FromText<Token>("cardinal { integer: '7' }");
  const nlp_fst::StdVectorFst fst = Reflected(token);
  EXPECT_EQ(Cost(fst, "cardinal { integer: \"7\" }"), 0);
  EXPECT_EQ(Cost(fst, "cardinal { integer: 7 }"), 0);
  EXPECT_EQ(Cost(fst, "cardinal { integer: \"7 }"), std::nullopt);

  const nlp_fst::StdVectorFst both = Reflected(FromText<Token>("name: 'a' wordid: 'b'"));
  EXPECT_EQ(Cost(both, "name: a wordid: b"), 0);
  EXPECT_EQ(Cost(both, "wordid: \"b\" name: \"a\""), 0);
  EXPECT_EQ(Cost(both, "name: a"), std::nullopt);

  const nlp_fst::StdVectorFst empty = Reflected(Token());
  EXPECT_EQ(Cost(empty, ""), 0);
  EXPECT_EQ(Cost(empty, " "), std::nullopt);
}

TEST(ProtobufSerializer, LetsFeaturesBeLeftOutAtACost) {
  const auto cardinal = FromText<Cardinal>("integer: '3' morphosyntactic_features: 'dat'");
  const nlp_fst::StdVectorFst fst = Reflected(cardinal);
  EXPECT_EQ(Cost(fst, "integer: 3 morphosyntactic_features: dat"), 0);
  EXPECT_EQ(Cost(fst, "morphosyntactic_features: dat integer: 3"), 0);
  EXPECT_EQ(Cost(fst, "morphosyntactic_features: dat "), std::nullopt);
  // Left out where it comes first; where it comes last, the order cannot end without it.
  EXPECT_EQ(Cost(fst, "integer: 3"), 1);
  EXPECT_EQ(Cost(fst, "integer: 3 "), std::nullopt);
}

TEST(ProtobufSerializer, KeepsAPreservedOrderOnly) {
  const auto decimal = FromText<Decimal>(
      "integer_part: '1' fractional_part: '5' preserve_order: true"
      " field_order: 'fractional_part' field_order: 'integer_part'");
  const nlp_fst::StdVectorFst fst = Reflected(decimal);
  EXPECT_EQ(Cost(fst, "fractional_part: 5 integer_part: 1 preserve_order: true"), 0);
  EXPECT_EQ(Cost(fst, "integer_part: 1 fractional_part: 5 preserve_order: true"), std::nullopt);
}

TEST(ProtobufSerializer, OffersFactorisedNumbersWhoseZerosMayBeLeftOut) {
  const auto cardinal = FromText<Cardinal>("integer: '007'");
  const nlp_fst::StdVectorFst fst = Reflected(cardinal, 1);
  for (const char* text : {"integer: 007", "integer: \"00WShort:7\"", "integer: WShort:7\"",
                           "integer: \"WShort:7", "integer: 00WShort:7"}) {
    EXPECT_EQ(Cost(fst, text), 0) << text;
  }
}

TEST(ProtobufSerializer, WritesAtMostFiveThousandFortyOrders) {
  // Eight fields: the permutations that keep the last field in front are never reached.
  const auto time = FromText<Token>(
      "name: 'a' wordid: 'b' variant: 'c' spelling: 'd' spelling_with_stress: 'e'"
      " user_features: 'f' digit: 'g' verbatim: 'h'");
  const nlp_fst::StdVectorFst fst = Reflected(time);
  EXPECT_EQ(Cost(fst,
                 "name: \"a\" wordid: \"b\" variant: \"c\" spelling: \"d\" "
                 "spelling_with_stress: \"e\" digit: \"g\" verbatim: \"h\" user_features: \"f\""),
            0);
  EXPECT_EQ(Cost(fst,
                 "user_features: f name: a wordid: b variant: c spelling: d "
                 "spelling_with_stress: e digit: g verbatim: h"),
            std::nullopt);
}

std::unique_ptr<Serializer> SpecSerializer(const std::string& spec) {
  return Serializer::Create(FromText<SerializeSpec>(spec));
}

constexpr char kCardinalSpec[] =
    "class_spec { semiotic_class: 'cardinal' style_spec { record_spec {"
    " field_path: 'cardinal.integer' } } }";

TEST(SpecSerializer, WritesTheClassItsStyleAndItsRecords) {
  const auto serializer = SpecSerializer(kCardinalSpec);
  ASSERT_NE(serializer, nullptr);
  const Token token = FromText<Token>("cardinal { integer: '12' }");
  EXPECT_EQ(Cost(serializer->Serialize(token), "cardinal|integer:12|"), 3);
  EXPECT_EQ(serializer->Serialize(FromText<Token>("name: 'x'")).NumStates(), 0);
}

TEST(SpecSerializer, WritesValuesByType) {
  const auto serializer = SpecSerializer(
      "class_spec { semiotic_class: 'decimal' style_spec {"
      " record_spec { field_path: 'decimal.integer_part' }"
      " record_spec { field_path: 'decimal.negative' }"
      " record_spec { field_path: 'decimal.quantity' full_path_label: true } } }"
      "class_spec { semiotic_class: 'time' style_spec { record_spec { field_path: 'time.hours' }"
      " required_fields: 'time.minutes|time.hours' prohibited_fields: 'time.seconds' } }");
  ASSERT_NE(serializer, nullptr);
  EXPECT_EQ(Cost(serializer->Serialize(FromText<Token>(
                     "decimal { integer_part: 'a|b\\\\c' negative: true quantity: 'k' }")),
                 "decimal|integer_part:a\\|b\\\\c|negative:1|decimal.quantity:k|"),
            1 + 3 * 2);
  EXPECT_EQ(Cost(serializer->Serialize(FromText<Token>("time { hours: 2 }")), "time|hours:2|"), 3);
  EXPECT_EQ(
      Cost(serializer->Serialize(FromText<Token>("time { hours: 2 seconds: 1 }")), "time|hours:2|"),
      std::nullopt);

  const auto floats = SpecSerializer(
      "class_spec { semiotic_class: 'pause_duration' style_spec { record_spec {"
      " field_path: 'pause_duration' } } }");
  EXPECT_EQ(Cost(floats->Serialize(FromText<Token>("pause_duration: 2")),
                 "pause_duration|pause_duration:2.000000|"),
            3);
}

// Makes the process's numbers use a decimal comma, as a JVM's locale may, until the end of the
// scope. The locale is written where it can be loaded on any machine: the numeric category alone,
// in the C library's compiled form (the C locale's, with the point and its wide form turned into
// commas).
class ScopedDecimalComma {
 public:
  ScopedDecimalComma() : before_(setlocale(LC_NUMERIC, nullptr)) {
    const uint32_t header[] = {0x20031114u, 6, 0x20, 0x22, 0x23, 0x24, 0x28, 0x2c};
    const char values[] = {',', 0, 0, 0, ',', 0, 0, 0, 0, 0, 0, 0, 'U', 'T', 'F', '-', '8', 0};
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    bytes.append(values, sizeof values);
    folder_.Write("comma/LC_NUMERIC", bytes);
    const char* const previous = getenv("LOCPATH");
    const std::string kept = previous == nullptr ? "" : previous;
    setenv("LOCPATH", folder_.path().c_str(), 1);
    loaded_ = setlocale(LC_NUMERIC, "comma") != nullptr;
    if (previous == nullptr) {
      unsetenv("LOCPATH");
    } else {
      setenv("LOCPATH", kept.c_str(), 1);
    }
  }
  ~ScopedDecimalComma() { setlocale(LC_NUMERIC, before_.c_str()); }
  ScopedDecimalComma(const ScopedDecimalComma&) = delete;
  ScopedDecimalComma& operator=(const ScopedDecimalComma&) = delete;

  bool loaded() const { return loaded_; }

 private:
  const std::string before_;
  test_support::TempFolder folder_;
  bool loaded_ = false;
};

TEST(SpecSerializer, WritesFloatsWithAPointUnderAnyLocale) {
  const auto floats = SpecSerializer(
      "class_spec { semiotic_class: 'pause_duration' style_spec { record_spec {"
      " field_path: 'pause_duration' } } }");
  const ScopedDecimalComma comma;
  ASSERT_TRUE(comma.loaded());
  ASSERT_EQ(FormatDecimal(1.5), "1,500000");  // the locale is in force
  EXPECT_EQ(Cost(floats->Serialize(FromText<Token>("pause_duration: 1.5")),
                 "pause_duration|pause_duration:1.500000|"),
            3);
}

TEST(SpecSerializer, WritesPrefixAndSuffixRecordsAroundTheValue) {
  const auto serializer = SpecSerializer(
      "class_spec { semiotic_class: 'duplicator' style_spec { record_spec {"
      " field_path: 'name' prefix_spec { field_path: 'wordid' }"
      " suffix_spec { field_path: 'spelling' } } } }");
  ASSERT_NE(serializer, nullptr);
  // The style costs 1, the prefix 1 with its record 2 more, the suffix 1 and its unset record none.
  const Token token = FromText<Token>("name: 'n' wordid: 'w' duplicator { }");
  EXPECT_EQ(Cost(serializer->Serialize(token), "duplicator|wordid:w|name:n|"), 5);
}

TEST(SpecSerializer, PrefersLaterFactorisations) {
  const auto serializer = SpecSerializer(
      "class_spec { semiotic_class: 'cardinal' style_spec { record_spec {"
      " field_path: 'cardinal.integer' factorization: 'WShort' factorization: 'EAsia' } } }");
  ASSERT_NE(serializer, nullptr);
  const nlp_fst::StdVectorFst fst =
      serializer->Serialize(FromText<Token>("cardinal { integer: '42' }"));
  EXPECT_EQ(Cost(fst, "cardinal|integer:42|"), 3 + 2);
  EXPECT_EQ(Cost(fst, "cardinal|integer:WShort:4[E1]2|"), 3 + 1);
  EXPECT_EQ(Cost(fst, "cardinal|integer:EAsia:4[E1]2|"), 3);
}

TEST(SpecSerializer, RefusesInvalidSpecs) {
  const std::pair<const char*, const char*> cases[] = {
      {"class_spec { semiotic_class: 'roman' }", "Cannot find roman field in Token proto"},
      {"class_spec { semiotic_class: 'cardinal' style_spec { record_spec {"
       " field_path: 'cardinal' } } }",
       "Terminal field speech.tts.Token.cardinal is a message."},
      {"class_spec { semiotic_class: 'cardinal' style_spec { record_spec {"
       " field_path: 'name.x' } } }",
       "Non-terminal field speech.tts.Token.name is not a message."},
      {"class_spec { semiotic_class: 'cardinal' style_spec { record_spec {"
       " field_path: 'cardinal.count' } } }",
       "speech.tts.Cardinal does not contain a field named 'count'."},
      // A path through a repeated message has no one value to follow.
      {"class_spec { semiotic_class: 'duplicator' style_spec { record_spec {"
       " field_path: 'duplicator.date.year' } } }",
       "Non-terminal field speech.tts.Duplicator.date is repeated."},
      {"class_spec { semiotic_class: 'cardinal' style_spec { record_spec {"
       " field_path: 'cardinal.integer' factorization: 'Roman' } } }",
       "Unrecognized factorization scheme: Roman"},
      {"class_spec { semiotic_class: 'cardinal' style_spec { required_fields: 'cardinal.x' } }",
       "FieldPath failed to parse for required field: cardinal.x"},
  };
  for (const auto& [spec, message] : cases) {
    const host::LogCapture log;
    EXPECT_EQ(SpecSerializer(spec), nullptr) << spec;
    EXPECT_TRUE(log.Contains(message)) << message;
  }
}

TEST(SimpleFieldPath, IsParsedOnceUntilCleared) {
  SimpleFieldPath path(Token::descriptor());
  ASSERT_TRUE(path.Parse("cardinal.integer"));
  const host::LogCapture log;
  EXPECT_FALSE(path.Parse("name"));
  EXPECT_TRUE(log.Contains("Cannot overwrite field_path. Use Clear() to reset."));
  path.Clear();
  EXPECT_TRUE(path.Parse("name"));
  EXPECT_FALSE(path.HasValue(Token()));
  EXPECT_FALSE(path.HasValue(Word()));
  EXPECT_TRUE(log.Contains("Input Message to Follow is of type speech.tts.Word"));
}

}  // namespace
}  // namespace speech::tts
