#include "vocalis/japanese/number_suffix/number_suffix_word_modifier.h"

#include "vocalis/japanese/text/japanese_patterns.h"

namespace speech::tts::japanese {
namespace {

constexpr char kSilence[] = "sil";

// The reading and accent of a word id such as "ほん_1"; empty and 0 for any other id.
std::pair<std::string, int32_t> SplitWordId(const std::string& id) {
  std::string reading;
  int32_t accent = 0;
  if (!speech::japanese::ParseWordId(id, &reading, &accent)) return {"", 0};
  return {reading, accent};
}

bool IsIndex(int index, int size) { return index >= 0 && index < size; }

}  // namespace

bool NumberSuffixWordModifier::Init(std::unique_ptr<SuffixWordVerbalizerInterface> verbalizer) {
  verbalizer_ = std::move(verbalizer);
  return true;
}

bool NumberSuffixWordModifier::Process(Utterance* utterance) const {
  // A modifier that was never given its rules leaves the readings as they are.
  if (!verbalizer_) return true;
  auto* linguistic = utterance->mutable_linguistic();
  const int token_count = linguistic->tokens_size();
  const int word_count = linguistic->words_size();
  for (int i = 0; i + 1 < token_count; ++i) {
    const Token& number = linguistic->tokens(i);
    const Token& suffix = linguistic->tokens(i + 1);
    if (!speech::japanese::IsNumberPos(number.user_features()) ||
        speech::japanese::IsVagueNumberWord(number.name()) ||
        !speech::japanese::IsCounterSuffixPos(suffix.user_features())) {
      continue;
    }
    if (!number.links().has_last_child() || !suffix.links().has_first_child()) continue;
    const int number_index = number.links().last_child();
    const int suffix_index = suffix.links().first_child();
    // Word indexes come from earlier steps: one outside the words is skipped.
    if (!IsIndex(number_index, word_count) || !IsIndex(suffix_index, word_count)) continue;
    Word* number_word = linguistic->mutable_words(number_index);
    Word* suffix_word = linguistic->mutable_words(suffix_index);
    if (number_word->id() == kSilence || suffix_word->id() == kSilence) continue;
    const auto [number_reading, number_accent] = SplitWordId(number_word->id());
    const auto [suffix_reading, suffix_accent] = SplitWordId(suffix_word->id());
    std::string number_output;
    std::string suffix_output;
    verbalizer_->Verbalize(number.name(), suffix.name(), number_reading, suffix_reading,
                           suffix.user_features(), &number_output, &suffix_output);
    // An id of another form has no reading to rewrite: it stays rather than become "_0".
    if (!number_output.empty()) {
      number_word->set_id(number_output + "_" + std::to_string(number_accent));
    }
    if (!suffix_output.empty()) {
      suffix_word->set_id(suffix_output + "_" + std::to_string(suffix_accent));
    }
  }
  return true;
}

}  // namespace speech::tts::japanese
