#include "vocalis/textnorm/tokens/protobuf_parser.h"

#include <gmock/gmock.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>

#include "platform/android/host_log.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/messages/messages.h"
#include "vocalis/fst/vector_fst.h"

namespace speech::tts {
namespace {

using nlp_fst::StdArc;
using test_support::EqualsText;

// A single path: each piece reads its input bytes and writes its output bytes, side by side, the
// shorter side padded with empty labels.
nlp_fst::StdVectorFst Path(const std::vector<std::pair<std::string, std::string>>& pieces) {
  nlp_fst::StdVectorFst fst;
  nlp_fst::StateId state = fst.AddState();
  fst.SetStart(state);
  for (const auto& [input, output] : pieces) {
    for (size_t i = 0; i < std::max(input.size(), output.size()); ++i) {
      const int in = i < input.size() ? static_cast<unsigned char>(input[i]) : 0;
      const int out = i < output.size() ? static_cast<unsigned char>(output[i]) : 0;
      const nlp_fst::StateId next = fst.AddState();
      fst.AddArc(state, StdArc(in, out, nlp_fst::TropicalWeight::One(), next));
      state = next;
    }
  }
  fst.SetFinal(state, nlp_fst::TropicalWeight::One());
  return fst;
}

// The tokens as name@start-end.
std::vector<std::string> Spans(const Utterance& utterance) {
  std::vector<std::string> spans;
  for (const Token& token : utterance.linguistic().tokens()) {
    spans.push_back(token.name() + "@" + std::to_string(token.start_index()) + "-" +
                    std::to_string(token.end_index()));
  }
  return spans;
}

TEST(ProtobufParser, ReadsTokensAndTheSpansTheyCover) {
  const auto path = Path({{"", "tokens { name: \""},
                          {"New York", "New York"},
                          {" ", "\" } "},
                          {"", "tokens { name: "},
                          {"ok", "ok"},
                          {"", " }"}});
  Utterance utterance;
  ASSERT_TRUE(ProtobufParser(path).ParseTokens(&utterance, true, true));
  EXPECT_THAT(Spans(utterance), testing::ElementsAre("New York@0-7", "ok@9-10"));
  EXPECT_EQ(utterance.linguistic().tokens(1).links().own_index(), 1);
}

TEST(ProtobufParser, NamesAndTypesATokenByTheTextItCovers) {
  // Leading spaces count in the position but not in the span; a three-byte character counts two.
  const auto path = Path({{"  ", ""},
                          {"", "tokens { cardinal { integer: \""},
                          {"12", "12"},
                          {"", "\" } } "},
                          {"", "tokens { verbatim: \""},
                          {"€", "e"},
                          {"", "\" } "}});
  Utterance utterance;
  ASSERT_TRUE(ProtobufParser(path).ParseTokens(&utterance, true, false));
  EXPECT_THAT(utterance.linguistic().tokens(0),
              EqualsText("links { own_index: 0 } start_index: 2 end_index: 3 name: '12'"
                         " type: SEMIOTIC_CLASS cardinal { integer: '12' }"));
  EXPECT_THAT(Spans(utterance), testing::ElementsAre("12@2-3", "€@4-5"));
}

TEST(ProtobufParser, MovesTheLastByteOfATokenToOneThatStartsRightAfterIt) {
  const auto path =
      Path({{"", "tokens { "}, {"ab", ""}, {"", "} tokens { "}, {"c", ""}, {"", "} "}});
  for (const bool fix : {false, true}) {
    Utterance utterance;
    ASSERT_TRUE(ProtobufParser(path).ParseTokens(&utterance, true, fix));
    EXPECT_THAT(Spans(utterance), fix ? testing::ElementsAre("a@0-0", "bc@1-2")
                                      : testing::ElementsAre("ab@0-1", "c@2-2"));
  }
}

TEST(ProtobufParser, ConvertsValuesByTypeAndGoesOnAfterABadOne) {
  const host::LogCapture log;
  const auto path = Path({{"",
                           "tokens { links { own_index: 1.5 parent: 12 } type: PUNCT "
                           "pause_duration: 0.25 phrase_break: true skip: yes } "}});
  Utterance utterance;
  ASSERT_TRUE(ProtobufParser(path).ParseTokens(&utterance, false, false));
  const Token& token = utterance.linguistic().tokens(0);
  EXPECT_TRUE(log.Contains("Unable to convert string to int32."));
  EXPECT_EQ(token.links().own_index(), 0);
  EXPECT_EQ(token.links().parent(), 12);
  EXPECT_EQ(token.type(), Token::PUNCT);
  EXPECT_EQ(token.pause_duration(), 0.25f);
  EXPECT_TRUE(token.phrase_break());
  EXPECT_FALSE(token.skip());
}

TEST(ProtobufParser, ReadsLeadingNumbersForTheSecondGenerationTokens) {
  const host::LogCapture log;
  const auto path =
      Path({{"", "tokens { "},
            {"42", "name: \"42\" "},
            {"",
             "pause_duration: 0.25s pause_length: PAUSE_LONG "
             "money { amount { integer_part: 1 } currency: usd quantity: 12abc style: x7 } "
             "syntax { dependency_data { head: 3 offset_from_head: -2x } } } "}});
  google::protobuf::RepeatedPtrField<fenra::Token> tokens;
  ASSERT_TRUE(
      ProtobufParser(path, ProtobufParser::Values::kLeading).ParseTokens(&tokens, true, true));
  ASSERT_EQ(tokens.size(), 1);
  EXPECT_THAT(
      tokens[0],
      EqualsText("name: '42' pause_duration: 0.25 pause_length: PAUSE_LONG"
                 " money { amount { integer_part: '1' } currency: 'usd' quantity: 12 style: 0 }"
                 " syntax { dependency_data { offset_from_head: -2 } }"
                 " start_index: 0 end_index: 1"));
  EXPECT_TRUE(log.Contains("Unknown field type 3"));
  EXPECT_FALSE(log.Contains("Unable to convert"));
}

TEST(ProtobufParser, SaturatesALeadingIntegerAtItsFieldsLimits) {
  fenra::Token token;
  const google::protobuf::FieldDescriptor* offset =
      fenra::DependencyData::descriptor()->FindFieldByName("offset_from_head");
  fenra::DependencyData* data = token.mutable_syntax()->mutable_dependency_data();
  EXPECT_TRUE(
      ProtobufParser::SetField(data, offset, "99999999999", ProtobufParser::Values::kLeading));
  EXPECT_EQ(data->offset_from_head(), 2147483647);
  EXPECT_FALSE(ProtobufParser::SetField(&token, fenra::Token::descriptor()->FindFieldByName("type"),
                                        "LOUD", ProtobufParser::Values::kLeading));
  EXPECT_FALSE(token.has_type());
}

TEST(ProtobufParser, RetriesAQuoteWithoutEscapesFromTheSameInput) {
  const host::LogCapture log;
  const auto path = Path({{"", "tokens { name: \""}, {"ab", "ab\\"}, {"", "\" } "}});
  Utterance utterance;
  ASSERT_TRUE(ProtobufParser(path).ParseTokens(&utterance, true, true));
  EXPECT_TRUE(log.Contains("Failure reading field; will try ignoring backslashes."));
  EXPECT_THAT(Spans(utterance), testing::ElementsAre("ab@0-1"));
}

// The second-generation modules' parser warns in the engine log, writes the refusal of a
// preserved order without a list to keep it in as one phrase, and reads a message as a body.
TEST(ProtobufParser, LogsAsTheSecondGenerationModulesDo) {
  const fenra::EngineLogCapture engine_log;
  const host::LogCapture log;
  const auto quoted = Path({{"", "tokens { name: \""}, {"ab", "ab\\"}, {"", "\" } "}});
  google::protobuf::RepeatedPtrField<fenra::Token> tokens;
  ASSERT_TRUE(
      ProtobufParser(quoted, ProtobufParser::Values::kLeading).ParseTokens(&tokens, true, true));
  EXPECT_EQ(engine_log.LevelOf("Failure reading field; will try ignoring backslashes."),
            fenra::kFenraWarning);
  EXPECT_FALSE(log.Contains("will try ignoring backslashes"));

  // A message that asks for its order but has no list to keep it in.
  google::protobuf::FileDescriptorProto file;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      "name: 'unordered.proto' message_type { name: 'Unordered' field { name: 'preserve_order' "
      "number: 1 label: LABEL_OPTIONAL type: TYPE_BOOL } }",
      &file));
  google::protobuf::DescriptorPool pool;
  const google::protobuf::FileDescriptor* built = pool.BuildFile(file);
  ASSERT_NE(built, nullptr);
  google::protobuf::DynamicMessageFactory factory(&pool);
  const auto ordered = Path({{"", "preserve_order: true } "}});
  for (const auto values : {ProtobufParser::Values::kStrict, ProtobufParser::Values::kLeading}) {
    const host::LogCapture order_log;
    std::unique_ptr<google::protobuf::Message> message(
        factory.GetPrototype(built->message_type(0))->New());
    EXPECT_FALSE(ProtobufParser(ordered, values).ParseMessage(message.get()));
    EXPECT_TRUE(order_log.Contains(values == ProtobufParser::Values::kLeading
                                       ? "no field_order repeated string fields"
                                       : "no field_order repeatedstring fields"));
  }

  // Their body must end with its brace.
  const auto open = Path({{"", "name: \"a\" "}});
  fenra::Token token;
  EXPECT_TRUE(ProtobufParser(open).ParseMessage(&token));
  const host::LogCapture open_log;
  EXPECT_FALSE(ProtobufParser(open, ProtobufParser::Values::kLeading).ParseMessage(&token));
  EXPECT_TRUE(open_log.Contains("Failed to consume field label."));
}

TEST(ProtobufParser, RecordsThePreservedOrderOfFields) {
  const auto path = Path({{"",
                           "tokens { decimal { preserve_order: true fractional_part: \"5\" "
                           "integer_part: \"1\" } } "}});
  Utterance utterance;
  ASSERT_TRUE(ProtobufParser(path).ParseTokens(&utterance, true, true));
  EXPECT_THAT(utterance.linguistic().tokens(0).decimal().field_order(),
              testing::ElementsAre("preserve_order", "fractional_part", "integer_part"));
}

TEST(ProtobufParser, FailsAtABlockThatDoesNotRead) {
  const std::pair<const char*, const char*> cases[] = {
      {"tokens { name: \"a\" ", "Failed to consume field label."},
      {"token { name: \"a\" } ", "Unknown top-level label [token]"},
      {"tokens { colour: \"a\" } ", "Unknown field: [colour]"},
      {"tokens { cardinal { field_order: \"a\" } } ",
       "field_order should not be specified in the input"},
      {"tokens { name: a", "Unexpected EOF while reading field"},
  };
  for (const auto& [output, message] : cases) {
    const host::LogCapture log;
    Utterance utterance;
    EXPECT_FALSE(ProtobufParser(Path({{"", output}})).ParseTokens(&utterance, true, true));
    EXPECT_TRUE(log.Contains(message)) << message;
    EXPECT_TRUE(log.Contains(std::string("Full input: [") + output + "]")) << output;
  }
}

TEST(ProtobufParser, FillsOneMessage) {
  Word word;
  ASSERT_TRUE(ProtobufParser(Path({{"", "id: \"a b\" spelling: \"\\\"q\\\"\" type: EXL "}}))
                  .ParseMessage(&word));
  EXPECT_THAT(word, EqualsText("id: 'a b' spelling: '\"q\"' type: EXL"));
}

TEST(SpanLength, CountsBytesUpTo0xBF) {
  EXPECT_EQ(SpanLength("ab"), 2);
  EXPECT_EQ(SpanLength("é"), 1);
  EXPECT_EQ(SpanLength("€"), 2);
  EXPECT_EQ(SpanLength("𝄞"), 3);
}

}  // namespace
}  // namespace speech::tts
