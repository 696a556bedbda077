// Lexicons of the binary formats "05" and "06", as a voice reads them from memory (mapped in
// place) and from a stream, then looked up by spelling and by word id.
//
// Each trie image of the input is put back as the sample's image of the same length, and an input
// with an image of any other length is left alone (see tests/support/trie_images).
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/lexicon/sample_lexicon.h"
#include "tests/support/files/test_files.h"
#include "tests/support/lexicon/lexicon_writer.h"
#include "tests/support/trie_images/trie_images.h"
#include "vocalis/lexicon/lexicon.h"

namespace {

const std::map<uint32_t, std::string>& SampleImages() {
  static const auto* images = [] {
    const speech::tts::LexiconProto lexicon = fuzz::SampleLexicon();
    return new std::map<uint32_t, std::string>(
        test_support::TrieImagesOf({test_support::BinaryLexiconFile(lexicon),
                                    test_support::CompressedLexiconFile(lexicon, {"lat"})}));
  }();
  return *images;
}

void LookUpEverything(const speech::tts::Lexicon& lexicon) {
  for (const char* spelling : fuzz::kSpellings) {
    lexicon.HasSpelling(spelling);
    std::vector<speech::tts::LexicalWord> words;
    if (!lexicon.GetWordsFromSpelling(spelling, &words)) continue;
    for (speech::tts::LexicalWord& word : words) {
      const std::string id = word.GetId();
      lexicon.HasWord(id);
      lexicon.GetWord(id, &word);
    }
  }
  lexicon.LongestSpellingLength();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  if (!test_support::WithSampleTrieImages(SampleImages(), &file)) return 0;
  for (const auto kind : {test_support::FileKind::kMemory, test_support::FileKind::kStream}) {
    const std::unique_ptr<speech::tts::FileResource> resource = test_support::OpenBytes(file, kind);
    const std::unique_ptr<speech::tts::Lexicon> lexicon =
        speech::tts::ReadLexicon(&test_support::SmallPhonology(), resource.get());
    if (lexicon != nullptr) LookUpEverything(*lexicon);
  }
  return 0;
}
