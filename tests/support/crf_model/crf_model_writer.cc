#include "tests/support/crf_model/crf_model_writer.h"

#include "samples/vocalis/storage/fixed_point_writer.h"
#include "tests/support/files/test_files.h"
#include "vocalis/storage/marisa_key_value_trie.h"
#include "vocalis/storage/stored_bytes.h"

namespace test_support {

using speech::fenra::WriteField;

std::string WriteCrfModel(const CrfModelContents& contents) {
  speech::fenra::MarisaKeyValueTrie trie;
  for (const auto& [feature, id] : contents.features) trie.Add(feature, id);
  trie.Build(speech::fenra::MarisaDictionary::MAXIMUM);

  auto write_strings = [](const std::vector<std::string>& strings,
                          speech::tts::FileResource& file) {
    bool written = WriteField<int32_t>(file, strings.size());
    for (const std::string& text : strings) written = written && WriteString(text, &file);
    return written;
  };
  return BytesWrittenBy([&](speech::tts::FileResource& file) {
    return WriteField<int32_t>(file, contents.version) && WriteField<int32_t>(file, 0) &&
           WriteField<double>(file, contents.cost_factor) &&
           WriteField<int32_t>(file, contents.weights.size()) &&
           WriteField<int32_t>(file, contents.xsize) && write_strings(contents.labels, file) &&
           write_strings(contents.unigram_templates, file) &&
           write_strings(contents.bigram_templates, file) && trie.Write(file) &&
           samples::WriteFixedPointArray(contents.weights, contents.integer_bits,
                                         contents.fraction_bits, file);
  });
}

float StoredCrfWeight(float weight, int integer_bits, int fraction_bits) {
  return samples::StoredFixedPointValue(weight, integer_bits, fraction_bits);
}

}  // namespace test_support
