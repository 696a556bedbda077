// The specification step's time for each phoneme, in a long sentence against a short one: the
// features of a specification look at its phrase, not at the whole sentence.
#include <google/protobuf/text_format.h>

#include "bench/support/ratio.h"
#include "tests/support/lexicon/small_language.h"
#include "tests/support/lexicon/utterance_builder.h"
#include "vocalis/lexicon/specification/add_specification.h"

namespace {

using namespace speech::tts;

constexpr char kFeatures[] = R"(
  nf { stream: 'phoneme' feature: 'name' } nf { stream: 'phoneme' s_position: 1 feature: 'name' }
  nf { stream: 'phoneme' feature: 'vowel' } nf { stream: 'phoneme' feature: 'manner' }
  nf { stream: 'syllable' feature: 'stress' }
  nf { stream: 'syllable' feature: 'num_syllables_to_next_stressed_syllable_in_phrase' }
  nf { stream: 'syllable' feature: 'num_preceding_syllables_in_phrase' }
  nf { stream: 'syllable' feature: 'num_syllables_to_next_left_foot_boundary' }
  nf { stream: 'word' feature: 'id' } nf { stream: 'word' feature: 'num_words_to_next_content_word_in_phrase' }
  nf { stream: 'word' s_position: -1 feature: 'word_type' }
  nf { stream: 'phrase' feature: 'num_syllables' } nf { stream: 'phrase' s_position: 1 feature: 'num_words' }
  custom { feature: 'phone_position' } custom { feature: 'phrasing' }
  custom { feature: 'offset_from_nucleus' } custom { feature: 'syntactic_linkage_to_right' }
  question { nf { stream: 'syllable' feature: 'stress' } ival: 1 })";

// Phrases of six words between silences.
Utterance Sentence(int phrases) {
  using Entry = LexiconProto::Entry;
  Utterance utterance;
  test_support::AddSilence(&utterance);
  for (int phrase = 0; phrase < phrases; ++phrase) {
    for (int word = 0; word < 6; ++word) {
      test_support::AddWord(&utterance, "kata", word % 3 ? Entry::CONTENT : Entry::FUNCTION,
                            {{1, {"k", "a"}}, {2, {"t", "a", "n"}}});
    }
    test_support::AddSilence(&utterance);
  }
  return utterance;
}

double SecondsPerPhoneme(const AddSpecification& adder, int phrases) {
  const Utterance sentence = Sentence(phrases);
  const double seconds = bench::Seconds([&] {
    Utterance utterance = sentence;
    adder.Run(&utterance, Specification::PARAMETRIC_SYNTHESIS, false, false);
    bench::KeepAlive(utterance);
  });
  return seconds / sentence.linguistic().phonemes_size();
}

}  // namespace

int main() {
  FeatureSet features;
  google::protobuf::TextFormat::ParseFromString(kFeatures, &features);
  AddSpecification adder;
  adder.Init(test_support::SmallPhonology(), features, nullptr);
  bench::PrintRatio("time per phoneme, 200 phrases / 5 phrases", SecondsPerPhoneme(adder, 200),
                    SecondsPerPhoneme(adder, 5), "<= 1.5");
}
