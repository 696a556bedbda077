// CRF tagging models, as the accent labeller opens them, from memory and from a stream. A model
// that opens tags a sentence of four tokens, each of as many columns as the model asks for.
//
// Each trie image of the input is put back as a sample model's image of the same length, and an
// input with an image of any other length is left alone (see tests/support/trie_images).
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/crf_model/sample_models.h"
#include "tests/support/files/test_files.h"
#include "tests/support/trie_images/trie_images.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/japanese/crf_tagger/model.h"

namespace {

using speech::crf_tagger::Tagger;

constexpr size_t kMaxColumns = 32;

const std::map<uint32_t, std::string>& SampleImages() {
  static const auto* images =
      new std::map<uint32_t, std::string>(test_support::TrieImagesOf(fuzz::SampleCrfModels()));
  return *images;
}

void Tag(Tagger* tagger) {
  const char* const words[] = {"ぺん", "を", "1", "かう", "dog", "n", "v", ""};
  const size_t columns = tagger->xsize();
  if (columns == 0 || columns > kMaxColumns) return;
  for (size_t token = 0; token < 4; ++token) {
    std::vector<const char*> fields(columns);
    for (size_t c = 0; c < columns; ++c) fields[c] = words[(token + c) % std::size(words)];
    if (!tagger->addColumns(columns, fields.data())) return;
  }
  if (!tagger->parse()) return;
  for (size_t i = 0; i < tagger->size(); ++i) tagger->labelNameAt(i);
  tagger->toString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  speech::fenra::SetFenraLogCallback([](int, const char*, const char*) {});
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!test_support::WithSampleTrieImages(SampleImages(), &bytes)) return 0;
  for (const auto kind : {test_support::FileKind::kMemory, test_support::FileKind::kStream}) {
    const auto file = test_support::OpenBytes(bytes, kind);
    const auto model = speech::crf_tagger::CreateModelFromFileResource(file.get());
    if (model == nullptr) continue;
    if (const std::unique_ptr<Tagger> tagger = model->createTagger()) Tag(tagger.get());
  }
  return 0;
}
