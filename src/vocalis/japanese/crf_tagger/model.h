// A trained tagging model, read once and shared by any number of taggers, on any threads.
//
//   std::unique_ptr<Model> model = CreateModelFromFileResource(&file);
//   if (!model) LOG(ERROR) << LastModelError();
//   std::unique_ptr<Tagger> tagger = model->createTagger();
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/japanese/crf_tagger/feature_index.h"
#include "vocalis/japanese/crf_tagger/tagger.h"

namespace speech::crf_tagger {

// The model's only implementation, so no abstract model interface stands over it.
class Model {
 public:
  // Options as for Tagger::openWithArgs; the model comes from the file of option "model" or from
  // `buffer`, which must outlive the model. "cost-factor" replaces the stored factor.
  bool openWithArgs(int argc, const char* const* argv);
  bool openWithArgString(const char* text);
  bool openFromArrayWithArgs(int argc, const char* const* argv, const char* buffer, int64_t size);
  bool openFromArrayWithArgString(const char* text, const char* buffer, int64_t size);

  // Reads the model from `file`. The stored cost factor stays.
  bool openFromFileResource(tts::FileResource* file);

  // Every unigram template and then every bigram template, each ending in a line feed; null
  // without a model.
  const char* getTemplate() const;

  // See DecoderFeatureIndex::decodeWeights.
  bool decodeWeights();

  // A tagger that shares the model, which must outlive it; null without a model.
  std::unique_ptr<Tagger> createTagger() const;

  std::string what() const { return what_.str(); }

  DecoderFeatureIndex* featureIndex() const { return feature_index_.get(); }

 private:
  bool open(const class Param& param, bool parsed, const char* call, const char* buffer,
            int64_t size);

  std::ostringstream what_;
  int nbest_ = 0;
  int vlevel_ = 0;
  std::unique_ptr<DecoderFeatureIndex> feature_index_;
};

// Null on failure, with the reason in LastModelError() on this thread.
std::unique_ptr<Model> CreateModelFromFileResource(tts::FileResource* file);

// The reason for the last failed CreateModelFromFileResource on this thread, at most 255 bytes.
const char* LastModelError();

}  // namespace speech::crf_tagger
