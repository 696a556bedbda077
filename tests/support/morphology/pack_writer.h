// Writes morphology packs and suffix lexicons in the form that MorphologyPack reads, for tests:
// nothing in the system builds them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/morphology/model_suite_writer.h"
#include "tests/support/morphology/trusted_spans.h"
#include "vocalis/morphology/analysis/analysis.h"

namespace test_support {

struct LexiconContents {
  std::string language = "ru";
  int32_t digit_normalization = 0;
  bool case_insensitive = false;
  // Whole words and word endings, written forwards, to their set numbers (0xFFFF for none).
  std::map<std::string, uint32_t> words;
  std::map<std::string, uint32_t> endings;
  // The sets of analyses, each analysis with its "edit".
  std::vector<std::vector<nlp::morphology::Analysis>> sets;
  // When not empty, stored in place of the sets' storage, index included, and `set_count` with it.
  std::vector<uint32_t> raw_sets;
  uint32_t set_count = 0;
};

struct PackContents {
  std::vector<std::string> config_lines;
  int32_t lexicon_type = 1;
  LexiconContents lexicon;
  std::vector<ModelContents> models;
  std::vector<std::string> extra_features;  // Numbered, but read by no model.
};

// The storage of the sets as the writer makes it: the index, then the entries of every set.
std::vector<uint32_t> EncodedSets(const LexiconContents& lexicon);

// With `tries`, the place of every trie image written is added to it.
bool WriteSuffixLexicon(const LexiconContents& lexicon, speech::tts::FileResource& file,
                        TrustedSpans* tries = nullptr);
std::string PackBytes(const PackContents& pack, TrustedSpans* tries = nullptr);

}  // namespace test_support
