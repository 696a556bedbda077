// Lexicons of the binary formats "05" and "06", as a voice reads them from memory (mapped in
// place) and from a stream, then looked up by spelling and by word id.
//
// The trie library trusts what its images hold (see the README), so each trie image of the input
// is put back as the sample's image of the same length, and an input with an image of any other
// length is left alone: what is fuzzed is all that this project reads around the tries.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/lexicon/sample_lexicon.h"
#include "tests/support/files/test_files.h"
#include "tests/support/lexicon/lexicon_writer.h"
#include "vocalis/lexicon/lexicon.h"

namespace {

constexpr char kImageStart[] = "We love Marisa.";

// The images that start at `at` in the file, by their length, which the 32 bits before give.
void ForEachImage(const std::string& file, void (*each)(size_t at, uint32_t size, void*),
                  void* context) {
  for (size_t at = file.find(kImageStart, 4); at != std::string::npos;
       at = file.find(kImageStart, at + 1)) {
    uint32_t size;
    std::memcpy(&size, &file[at - sizeof size], sizeof size);
    each(at, size, context);
  }
}

const std::map<uint32_t, std::string>& SampleImages() {
  static const auto* images = [] {
    auto* found = new std::map<uint32_t, std::string>;
    const speech::tts::LexiconProto lexicon = fuzz::SampleLexicon();
    for (const std::string& file : {test_support::BinaryLexiconFile(lexicon),
                                    test_support::CompressedLexiconFile(lexicon, {"lat"})}) {
      struct Context {
        const std::string& file;
        std::map<uint32_t, std::string>* found;
      } context{file, found};
      ForEachImage(
          file,
          [](size_t at, uint32_t size, void* data) {
            auto& [file, found] = *static_cast<Context*>(data);
            found->emplace(size, file.substr(at, size));
          },
          &context);
    }
    return found;
  }();
  return *images;
}

// False when an image has a length that no sample image has.
bool WithSampleImages(std::string* file) {
  struct Context {
    std::string* file;
    bool restored = true;
  } context{file};
  ForEachImage(
      *file,
      [](size_t at, uint32_t size, void* data) {
        auto& context = *static_cast<Context*>(data);
        const auto image = SampleImages().find(size);
        if (image == SampleImages().end() || at + size > context.file->size()) {
          context.restored = false;
        } else {
          context.file->replace(at, size, image->second);
        }
      },
      &context);
  return context.restored;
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
  if (!WithSampleImages(&file)) return 0;
  for (const auto kind : {test_support::FileKind::kMemory, test_support::FileKind::kStream}) {
    const std::unique_ptr<speech::tts::FileResource> resource = test_support::OpenBytes(file, kind);
    const std::unique_ptr<speech::tts::Lexicon> lexicon =
        speech::tts::ReadLexicon(&test_support::SmallPhonology(), resource.get());
    if (lexicon != nullptr) LookUpEverything(*lexicon);
  }
  return 0;
}
