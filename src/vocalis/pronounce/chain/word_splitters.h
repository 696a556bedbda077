// Splitters cut a spelling that no lexicon knows into parts that can be pronounced one by one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vocalis/pronounce/chain/pronounce_algorithm.h"
#include "vocalis/schemas/pronounce/affix_word_splitter_data.pb.h"
#include "vocalis/schemas/textnorm/textnorm_params.pb.h"

namespace speech::tts {

class FileResource;

// The known prefixes and suffixes with their pronunciation texts, each list longest first; of two
// of one length the one read later comes first.
class AffixWordSplitterData {
 public:
  // False when the file does not parse or a list would hold a spelling twice.
  bool Load(FileResource* file);

  const std::vector<Affix>& prefixes() const { return prefixes_; }
  const std::vector<Affix>& suffixes() const { return suffixes_; }

 private:
  std::vector<Affix> prefixes_;
  std::vector<Affix> suffixes_;
};

// Takes off the longest known prefix and then the longest known suffix, and pronounces the base
// between them with its component pronouncer.
class AffixWordSplitter : public PronounceAlgorithm<WordSplitter> {
 public:
  AffixWordSplitter() : PronounceAlgorithm("AffixWordSplitter") {}

  bool Init(bool diagnostics, std::unique_ptr<ComponentPronounce> base,
            const AffixWordSplitterData* data, Utterance* utterance);

  bool Split(const Word& word, const std::string& spelling, std::vector<std::string>* spellings,
             std::vector<std::string>* pronunciations) override;

 private:
  // The first listed prefix that starts the spelling and the first listed suffix that ends what is
  // left, either null when none fits, and the base between them; false when neither fits.
  bool FindAffixes(const std::string& spelling, const Affix** prefix, const Affix** suffix,
                   std::string* base);
  // Appends the base and its pronunciation text; false when the base pronouncer fails.
  bool PronounceBase(const Word& word, const std::string& base, std::vector<std::string>* spellings,
                     std::vector<std::string>* pronunciations);

  std::unique_ptr<ComponentPronounce> base_;
  const AffixWordSplitterData* data_ = nullptr;
};

// Cuts a compound into two parts that its component pronouncer can pronounce.
class CompoundWordSplitter : public PronounceAlgorithm<WordSplitter> {
 public:
  CompoundWordSplitter() : PronounceAlgorithm("CompoundWordSplitter") {}

  bool Init(bool diagnostics, const TextnormParams& params,
            std::unique_ptr<ComponentPronounce> parts, Utterance* utterance);

  bool Split(const Word& word, const std::string& spelling, std::vector<std::string>* spellings,
             std::vector<std::string>* pronunciations) override;

 private:
  std::unique_ptr<ComponentPronounce> parts_;
  int min_length_ = 4;
  bool at_hyphens_ = false;
};

}  // namespace speech::tts
