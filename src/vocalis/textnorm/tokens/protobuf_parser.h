// Reads what a tokenising grammar wrote: the best path of a composition, whose input labels are the
// bytes of the text and whose output labels are the bytes of a token description in a tolerant
// subset of the text format, one "tokens { ... }" block per token. Fields are set by reflection,
// and the input side of the same arcs tells which span of the text each token covers.
#pragma once

#include <google/protobuf/message.h>
#include <google/protobuf/repeated_ptr_field.h>

#include <string>

#include "vocalis/fst/fst.h"
#include "vocalis/schemas/fenra2/token.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

// The position counting of token spans: the bytes of a text up to 0xBF. A character of one or two
// bytes counts 1, of three bytes 2, of four bytes 3. Voice grammars were built with it.
int SpanLength(std::string_view text);

class ProtobufParser {
 public:
  // How the text of a scalar value becomes the value.
  enum class Values {
    // A number must be the whole text, and fits its field or fails; an enumeration value is looked
    // up among those that the message's own type declares.
    kStrict,
    // A number is what the C library reads from the start of the text, 0 when there is none, and
    // an integer saturates at its field's limits; an enumeration value is looked up in the field's
    // enumeration. The second-generation modules' grammars were written for this reading, and
    // their parser warns of a quoted value read again without escapes in the engine log.
    kLeading,
  };

  // The path must outlive the parser; it is walked along the first arc of each state.
  explicit ProtobufParser(const nlp_fst::StdFst& path, Values values = Values::kStrict);

  // Appends a token for each "tokens" block. With `type_classes`, a token whose block names it
  // not gets the covered text as its name and the type SEMIOTIC_CLASS. With `fix_boundaries`, a
  // token that starts right where the last one ended takes that one's last byte. Fails, logging
  // the whole output, at a block that does not read; the tokens before it stay.
  bool ParseTokens(Utterance* utterance, bool type_classes, bool fix_boundaries);
  // The same for the second-generation utterance, whose tokens carry no own index. A path without
  // a start holds no block.
  bool ParseTokens(google::protobuf::RepeatedPtrField<fenra::Token>* tokens, bool type_classes,
                   bool fix_boundaries);

  // Fills one message from the path, which may end the body. The modules' reading takes the body
  // as one whose "{" has been read, so it must end with "}".
  bool ParseMessage(google::protobuf::Message* message);

  // Converts the text for the field and sets or adds it. False, after a log line, for a text that
  // is no value of the field's type, and for message and unsigned fields.
  static bool SetField(google::protobuf::Message* message,
                       const google::protobuf::FieldDescriptor* field, const std::string& value,
                       Values values = Values::kStrict);

 private:
  // What the last Advance did to the input bookkeeping, so that StepBack can undo it.
  enum class InputStep { kNone, kBuffered, kSkippedSpace };

  bool Advance();
  void StepBack();
  void SkipSpaces();
  bool ReadLabel(std::string* label);
  bool ReadValue(std::string* value);
  bool ReadQuoted(std::string* value);
  bool ParseBody(google::protobuf::Message* message, bool nested);
  // `append` adds an empty token at the end of `tokens` and returns it.
  template <typename TokenList, typename Append>
  bool ParseTokenBlocks(TokenList* tokens, bool type_classes, bool fix_boundaries, Append append);
  template <typename TokenList>
  void FixBoundary(TokenList* tokens);
  template <typename TokenType>
  void FinishToken(TokenType* token, bool type_classes);
  void LogFullOutput();

  const nlp_fst::StdFst& path_;
  const Values values_;
  nlp_fst::StateId state_;
  nlp_fst::StateId previous_state_;
  int output_label_ = 0;
  InputStep last_input_step_ = InputStep::kNone;
  int input_position_ = 0;  // Counted as SpanLength counts.
  // -1 rather than 0 before the first token: either way the fix-up finds no text of a finished
  // token to move, so no token is changed.
  int last_end_index_ = -1;
  std::string input_buffer_;  // The input taken since the last token ended.
  std::string last_token_text_;
};

}  // namespace speech::tts
