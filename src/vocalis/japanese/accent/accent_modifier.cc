#include "vocalis/japanese/accent/accent_modifier.h"

#include <string>
#include <vector>

#include "base/logging.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/engine/utterance/word_classes.h"
#include "vocalis/japanese/text/japanese_patterns.h"

namespace speech::tts::japanese {
namespace {

using ::speech::japanese::ParseAccentLabel;
using ::speech::japanese::ParseWordId;

constexpr char kUnknown[] = "*";

// The reading part of a word id, or the whole id when it has no accent part.
std::string Reading(const std::string& id) {
  std::string reading;
  int32_t accent;
  return ParseWordId(id, &reading, &accent) ? reading : id;
}

}  // namespace

AccentLabelerInput JapaneseAccentModifier::BuildAccentLabelerInput(const Utterance& utterance,
                                                                   int index) {
  const LinguisticStructure& linguistic = utterance.linguistic();
  const Word& word = linguistic.words(index);
  // A word whose parent link names no token of the utterance is read as the word of no token (no
  // surface, no features) rather than reading past the tokens.
  const int parent = word.links().parent();
  const Token* token = word.links().has_parent() && parent >= 0 && parent < linguistic.tokens_size()
                           ? &linguistic.tokens(parent)
                           : nullptr;
  AccentLabelerInput input{kUnknown, kUnknown, kUnknown, kUnknown};
  if (token != nullptr && token->links().first_child() == index) input.surface = token->name();
  if (word.id() != kSilenceId) {
    std::string reading;
    int32_t accent;
    if (ParseWordId(word.id(), &reading, &accent)) {
      input.reading = reading;
      input.accent = std::to_string(accent);
    } else {
      input.reading = word.id();
    }
  }
  if (token != nullptr && token->links().first_child() == token->links().last_child() &&
      !token->user_features().empty()) {
    input.features = token->user_features();
  }
  return input;
}

bool JapaneseAccentModifier::Process(Utterance* utterance) const {
  auto* words = utterance->mutable_linguistic()->mutable_words();
  const int n = words->size();
  if (n <= 1 || (*words)[0].id() != kSilenceId || (*words)[n - 1].id() != kSilenceId) {
    LOG(ERROR) << "Utterance should begin and end with " << kSilenceId << "."
               << ProtoToTextString(*utterance);
    return false;
  }
  if (n == 3) {
    (*words)[1].set_pitch_accent_phrase_start(true);
    return true;
  }
  std::vector<AccentLabelerInput> inputs;
  for (int j = 1; j + 1 < n; ++j) inputs.push_back(BuildAccentLabelerInput(*utterance, j));
  std::vector<std::string> labels;
  // Only the two silences: there is nothing to tag, and no labels is the right count.
  if (!inputs.empty()) labeler_->Label(inputs, &labels);
  if (static_cast<int>(labels.size()) + 2 != n) {
    LOG(WARNING) << "Failed to estimate accent modification [" << ProtoToTextString(*utterance)
                 << "]";
    return true;
  }
  for (int j = 1; j + 1 < n; ++j) {
    Word& word = (*words)[j];
    if (word.id() == kSilenceId) continue;
    const std::string& label = labels[j - 1];
    std::string tag;
    int32_t accent;
    if (!ParseAccentLabel(label, &tag, &accent)) {
      LOG(ERROR) << "Malformed accent type [" << label << "]";
      return false;
    }
    word.set_id(Reading(word.id()) + "_" + std::to_string(accent));
    word.set_pitch_accent_phrase_start(tag == "B");
  }
  return true;
}

}  // namespace speech::tts::japanese
