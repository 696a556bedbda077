#include "tests/support/morphology/model_suite_writer.h"

#include "samples/vocalis/storage/fixed_point_writer.h"
#include "tests/support/files/test_files.h"
#include "vocalis/storage/marisa_dictionary.h"
#include "vocalis/storage/shrunk_array_storage.h"

namespace test_support {
namespace {

using speech::fenra::MarisaDictionary;
using speech::fenra::WriteField;
using speech::tts::FileResource;

MarisaDictionary Dictionary(const std::vector<std::string>& keys) {
  MarisaDictionary dictionary;
  for (const std::string& key : keys) dictionary.Add(key);
  dictionary.Build(MarisaDictionary::MAXIMUM);
  return dictionary;
}

uint32_t IdOf(const MarisaDictionary& dictionary, const std::string& key) {
  uint32_t id = 0;
  dictionary.Find(key, &id);
  return id;
}

bool WriteModel(const ModelContents& model, const MarisaDictionary& features, FileResource& file,
                TrustedSpans* tries) {
  const bool binary = model.labels.size() == 2;
  const int outputs = binary ? 1 : static_cast<int>(model.labels.size());
  const MarisaDictionary labels = Dictionary(model.labels);
  // Stored columns follow the label numbers that the dictionary gives. A binary model scores its
  // label 1, so its numbers change sign when the dictionary puts the labels the other way round.
  const bool flipped = binary && IdOf(labels, model.labels[1]) != 1;
  const auto stored_order = [&](const std::vector<float>& values) {
    std::vector<float> stored(values.size());
    if (binary) {
      for (size_t i = 0; i < values.size(); ++i) stored[i] = flipped ? -values[i] : values[i];
    } else {
      for (size_t i = 0; i < values.size(); ++i) stored[IdOf(labels, model.labels[i])] = values[i];
    }
    return stored;
  };

  std::vector<uint32_t> rows(features.Size(), 0xFFFFFFFF);
  std::vector<float> weights;
  for (const auto& [feature, values] : model.weights) {
    rows[IdOf(features, feature)] = weights.size() / outputs;
    const std::vector<float> stored = stored_order(values);
    weights.insert(weights.end(), stored.begin(), stored.end());
  }
  return WriteField<int32_t>(file, outputs) && WriteField<int32_t>(file, features.Size()) &&
         WriteTrusted(tries, file, [&] { return labels.Write(file); }) &&
         samples::WriteFixedPointArray(stored_order(model.biases), model.integer_bits,
                                       model.fraction_bits, file) &&
         speech::fenra::ShrunkArrayStorage(rows).Write(file) &&
         samples::WriteFixedPointArray(weights, model.integer_bits, model.fraction_bits, file);
}

}  // namespace

bool WriteModelSuite(const std::vector<ModelContents>& models, FileResource& file,
                     const std::vector<std::string>& extra_features, TrustedSpans* tries) {
  std::vector<std::string> feature_texts = extra_features;
  for (const ModelContents& model : models) {
    for (const auto& [feature, values] : model.weights) feature_texts.push_back(feature);
  }
  const MarisaDictionary features = Dictionary(feature_texts);
  bool written = WriteTrusted(tries, file, [&] { return features.Write(file); }) &&
                 WriteField<int32_t>(file, models.size());
  for (const ModelContents& model : models) {
    written = written && speech::tts::WriteString(model.name, &file) &&
              WriteModel(model, features, file, tries);
  }
  return written;
}

std::string ModelSuiteBytes(const std::vector<ModelContents>& models,
                            const std::vector<std::string>& extra_features, TrustedSpans* tries) {
  return BytesWrittenBy(
      [&](FileResource& file) { return WriteModelSuite(models, file, extra_features, tries); });
}

float StoredWeight(float weight, const ModelContents& model) {
  return samples::StoredFixedPointValue(weight, model.integer_bits, model.fraction_bits);
}

}  // namespace test_support
