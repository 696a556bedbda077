// What a chain that is built for every utterance costs beside the first generation's pronouncer,
// which is set up once: both pronounce the same sentence of lexicon words.
#include <memory>

#include "bench/support/ratio.h"
#include "tests/support/files/test_files.h"
#include "tests/support/lexicon/small_language.h"
#include "vocalis/pronounce/chain/g2p_mappers.h"
#include "vocalis/pronounce/chain/phrase_pronounce.h"
#include "vocalis/pronounce/chain/syllables_and_stress.h"
#include "vocalis/pronounce/chain/word_pronounce.h"
#include "vocalis/pronounce/pronounce.h"

int main() {
  using namespace speech::tts;
  const Phonology& phonology = test_support::SmallPhonology();
  constexpr int kWords = 1000;
  constexpr int kSentence = 40;
  constexpr int kSentences = 200;

  std::string text = "header: \"MultiLexicon\" lexicons { header: '' legal_vowels: 'a1 i1 o2'";
  for (int i = 0; i < kWords; ++i) {
    const std::string id = "w" + std::to_string(i);
    text += " w { id: '" + id + "' c: '' s { id: 'xx.0' v: '" + id +
            "' } p { id: 'xx-YY.0' v: 'k a1 . t o2' } }";
  }
  const auto file = test_support::OpenBytes(text + " }");
  const auto lexicon = ReadLexicon(&phonology, file.get());

  Utterance sentence;
  for (int i = 0; i < kSentence; ++i) {
    Word* word = sentence.mutable_linguistic()->add_words();
    word->set_id("w" + std::to_string(i * 17 % kWords));
    word->set_variant("xx-YY.0");
    word->mutable_links()->set_own_index(i);
  }

  Pronounce first;
  first.Init(&phonology, lexicon.get(), nullptr, nullptr);
  const double once = bench::Seconds([&] {
    for (int i = 0; i < kSentences; ++i) {
      Utterance utterance = sentence;
      bench::KeepAlive(first.Process(&utterance, false));
    }
  });
  const double per_utterance = bench::Seconds([&] {
    for (int i = 0; i < kSentences; ++i) {
      Utterance utterance = sentence;
      auto words = std::make_unique<LexiconWordPronounce>();
      words->Init(false, &phonology, lexicon.get(), nullptr, &utterance);
      auto syllabifier = std::make_unique<MaxOnsetSyllabifier>();
      syllabifier->Init(false, &phonology);
      auto stresser = std::make_unique<DefaultStresser>();
      stresser->Init(false, &phonology, &utterance);
      auto generator = std::make_unique<ExlComponentPronounce>();
      generator->Init(false, std::make_unique<NoopG2pMapper>(), std::move(syllabifier),
                      std::move(stresser), &phonology, &utterance);
      std::vector<std::unique_ptr<WordPronounce>> members;
      members.push_back(std::move(words));
      members.push_back(std::move(generator));
      auto precedence = std::make_unique<PrecedenceWordPronounce>();
      precedence->Init(false, std::move(members), &utterance);
      WordwisePhrasePronounce chain;
      chain.Init(false, std::move(precedence), &phonology, &utterance);
      bench::KeepAlive(chain.Pronounce());
    }
  });
  bench::PrintRatio("chain built per sentence / first generation", per_utterance, once, "");
}
