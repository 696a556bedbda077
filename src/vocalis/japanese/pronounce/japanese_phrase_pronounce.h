// The phrase pronouncer of the Japanese pronunciation chain: like JapanesePronounce, it cuts each
// word's reading into morae and gives them phonemes from the mora table, but a mora that the table
// lacks stops the utterance. The table is a data object built once and read by every chain.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/japanese/pronounce/japanese_pronounce_util.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/pronounce/chain/pronounce_algorithm.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts::japanese {

class JapanesePhrasePronounceData {
 public:
  // Replaces the table with the file's; false, logged, at a malformed line or an empty table
  // splitter.
  bool Load(FileResource* file);

  bool GetPronunciationAndAccent(const std::string& word_id, std::string* reading,
                                 int32_t* accent) const {
    return JapanesePronounceUtil::GetPronunciationAndAccent(word_id, reading, accent);
  }
  // The mora's phonemes; false for a mora that the table lacks or gives none.
  bool SplitIntoPhonems(const std::string& mora, std::vector<std::string>* phonemes) const;
  void ResolveLongVowels(std::vector<std::string>* moras) const { ResolveLongVowelMarks(moras); }

  const JapanesePronounceUtil* morae() const { return morae_.get(); }

 private:
  std::unique_ptr<JapanesePronounceUtil> morae_;
};

// The phrase member of the Japanese chain; made, set up and run once per utterance.
class JapanesePhrasePronounce : public PronounceAlgorithm<PhrasePronounce> {
 public:
  JapanesePhrasePronounce() : PronounceAlgorithm("JapanesePhrasePronounce") {}

  // The phonology may be null; the data and the utterance must outlive the pronouncer.
  bool Init(bool generate_diagnostics, const Phonology* phonology,
            const JapanesePhrasePronounceData* data, Utterance* utterance);

  // Appends the syllables and phonemes of every word; false at the first word without a reading
  // or mora without phonemes, keeping what came before.
  bool Pronounce() override;

 private:
  const Phonology* phonology_ = nullptr;
  const JapanesePhrasePronounceData* data_ = nullptr;
};

}  // namespace speech::tts::japanese
