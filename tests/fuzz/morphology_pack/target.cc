// Morphology packs, as the resource "MorphologyPack" reads them, from memory and from a stream. A
// pack whose every part loads analyses two short sentences, as a Russian and as a Polish pack.
//
// Each trie image of the input is put back as a sample pack's image of the same length, and an
// input with an image of any other length is left alone (see tests/support/trie_images).
//
// A malformed line of the tag inventory ends the process by design, so an input whose inventory
// holds one is passed over: its lines are checked by the inventory's own grammar before the load.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fake_jvm/fake_jvm.h"
#include "tests/support/files/test_files.h"
#include "tests/support/morphology/sample_packs.h"
#include "tests/support/trie_images/trie_images.h"
#include "vocalis/morphology/analyzer/sequence_analyzer.h"
#include "vocalis/morphology/lexicon/morphology_pack.h"
#include "vocalis/storage/marisa_dictionary.h"

namespace {

using namespace speech::tts::nlp::morphology;

const std::map<uint32_t, std::string>& SampleImages() {
  static const auto* images = new std::map<uint32_t, std::string>(
      test_support::TrieImagesOf({test_support::PackBytes(test_support::RussianPack().contents),
                                  test_support::PackBytes(test_support::PolishPack().contents)}));
  return *images;
}

// Whether every line of the pack's tag inventory, the dictionary it begins with, would be taken.
// A dictionary that cannot be read counts as well formed: the load itself refuses it.
bool ConfigurationIsWellFormed(const std::string& bytes) {
  const std::unique_ptr<speech::tts::FileResource> file = test_support::OpenBytes(bytes);
  speech::fenra::MarisaDictionary lines;
  if (!lines.Read(*file)) return true;
  ::nlp::morphology::Config config;
  for (int line_num = 0; line_num < lines.Size(); ++line_num) {
    std::string line, error;
    if (lines.KeyOf(line_num, &line) && !config.AddLine(line, line_num, &error)) return false;
  }
  return true;
}

void Analyze(const MorphologyPack& pack) {
  const std::vector<std::vector<std::string>> sentences = {{"мы", "стали", "5", "домов"},
                                                           {"Nie", "ma", "kota", "."}};
  for (const char* language : {"ru", "pl"}) {
    std::unique_ptr<BaseSequenceAnalyzer> analyzer;
    if (!CreateSequenceAnalyzer(&analyzer, language, pack)) continue;
    for (const auto& tokens : sentences) {
      std::vector<Analysis> analyses;
      analyzer->Analyze(tokens, &analyses);
    }
  }
}

}  // namespace

// The analyzers normalise their words through the platform's text handler.
const test_support::FakeJvm jvm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!test_support::WithSampleTrieImages(SampleImages(), &bytes)) return 0;
  if (!ConfigurationIsWellFormed(bytes)) return 0;
  for (const auto kind : {test_support::FileKind::kMemory, test_support::FileKind::kStream}) {
    MorphologyPack pack;
    if (pack.Load(test_support::OpenBytes(bytes, kind))) Analyze(pack);
  }
  return 0;
}
