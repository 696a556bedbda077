// How preparing a request grows with the sentence: syllables, segments, specification items,
// model features and HMM labels, per word, for a long sentence as a multiple of a short one.
#include <memory>
#include <string>

#include "bench/support/ratio.h"
#include "tests/support/linguistic/test_voice.h"
#include "vocalis/synthesis/linguistic/synthesizer/synthesizer.h"

namespace {

using speech::fenra::LinguisticUtterance;
using speech::fenra::SynthesisRequest;
using speech::fenra::Synthesizer;
using speech::fenra::Track;

// A voice that asks for features of every level, the counts over the utterance among them.
constexpr char kVoice[] = R"(unit_type "phone" ; synthesis_method "hmm" ;
specification.segment.this { "description" "poa" "sonorant_pollution" "phon_pos" } ;
specification.segment.prev { "description" } ; specification.segment.next { "description" } ;
specification.syllable.this { "stress" "phrasing" "num_syllables_to_previous_stressed_syllable" } ;
specification.word.this { "word_type" "num_content_words_before_this_in_phrase" } ;
specification.phrase.this { "forward_position_of_word_in_phrase" "num_words_in_phrase" } ;
specification.utterance.this { "num_words_in_utterance" "forward_position_of_phrase_in_utterance" } ;
label_features.description "D" ; label_features.poa "P" ; label_features.sonorant_pollution "O" ;
label_features.phon_pos "Q" ; label_features.stress "S" ; label_features.phrasing "R" ;
label_features.num_syllables_to_previous_stressed_syllable "T" ; label_features.word_type "W" ;
label_features.num_content_words_before_this_in_phrase "C" ;
label_features.forward_position_of_word_in_phrase "F" ; label_features.num_words_in_phrase "N" ;
label_features.num_words_in_utterance "U" ;
label_features.forward_position_of_phrase_in_utterance "H" ;)";

class Preparer : public Synthesizer {
 public:
  bool Process(SynthesisRequest* request) override { return PrepareUtterance(request); }
  bool GenerateWaveform(SynthesisRequest*) override { return false; }
  std::unique_ptr<speech::fenra::SynthesisState> NewSynthesisState(SynthesisRequest*) override {
    return nullptr;
  }
  int SynthesizeBuffered(SynthesisRequest*, int16_t*, int,
                         speech::fenra::SynthesisState*) override {
    return 0;
  }
  bool RunSynthesis(SynthesisRequest*, int, const LinguisticUtterance*, const Track*) override {
    return false;
  }
  int SampleRate() const override { return -1; }
  bool LoadVoice(speech::tts::FileResource&) override { return false; }
};

// Phrases of eight words between pauses, each word its own token.
std::unique_ptr<LinguisticUtterance> Words(int count) {
  const char* const kProns[] = {"dh @0", "k a1 t", "l ai1 . n @0", "s t r o1 N"};
  auto utterance = std::make_unique<LinguisticUtterance>();
  speech::fenra::LinguisticItem* phrase = nullptr;
  auto add = [&](const std::string& name, const std::string& pron) {
    if (phrase == nullptr || name == "sil" || phrase->name() == "sil") {
      phrase = utterance->phrases().AppendNew();
      phrase->features().SetString("name", name == "sil" ? "sil" : "phrase");
    }
    speech::fenra::LinguisticItem* token = utterance->tokens().AppendNew();
    phrase->SetLastDaughter(token);
    speech::fenra::LinguisticItem* word = utterance->words().AppendNew();
    token->SetLastDaughter(word);
    word->features().SetString("name", name);
    word->features().SetString("pron", pron);
  };
  add("sil", "sil");
  for (int i = 0; i < count; ++i) {
    add(i % 4 == 0 ? "the" : "w" + std::to_string(i), kProns[i % 4]);
    if (i % 8 == 7) add("sil", "sil");
  }
  add("sil", "sil");
  return utterance;
}

// Seconds per word to prepare a sentence of `count` words.
double SecondsPerWord(Preparer& preparer, int count) {
  const double seconds = bench::Seconds([&] {
    SynthesisRequest request;
    request.utterance = Words(count);
    if (!preparer.Process(&request)) {
      std::fflush(stdout);
      std::abort();
    }
    bench::KeepAlive(request);
  });
  return seconds / count;
}

}  // namespace

int main() {
  const speech::fenra::TreeMap params =
      test_support::ParseParams(std::string(test_support::kTestVoicePhoneDefs) + kVoice);
  Preparer preparer;
  preparer.set_params(&params);
  if (!preparer.CompileLinguisticAttributes()) return 1;
  const double short_sentence = SecondsPerWord(preparer, 16);
  const double long_sentence = SecondsPerWord(preparer, 256);
  bench::PrintRatio("time per word, 256 words / 16 words", long_sentence, short_sentence);
}
