// Labels the words of a Japanese sentence with accent types in context: every word becomes one
// line of the CRF tagger, its columns written by a feature extractor, and the tagger gives each
// line a label "B-<accent>" (an accent phrase begins here) or "I-<accent>".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/japanese/accent/accent_labeler_features.h"
#include "vocalis/japanese/crf_tagger/model.h"

namespace speech::tts::japanese {

class AccentLabelerInterface {
 public:
  virtual ~AccentLabelerInterface() = default;
  // One label per input, or, after a logged failure, `labels` unchanged: the caller tells by the
  // count.
  virtual void Label(const std::vector<AccentLabelerInput>& inputs,
                     std::vector<std::string>* labels) const = 0;
};

// Read-only after Init; every call tags with a tagger of its own, so any thread may label.
class CRFAccentLabeler : public AccentLabelerInterface {
 public:
  // Reads the model and chooses the extractor: the kiru layout, or the UniDic one. The model's
  // templates must be the extractor's, byte for byte. Failures are logged.
  bool Init(bool use_kiru_features, FileResource* model);

  void Label(const std::vector<AccentLabelerInput>& inputs,
             std::vector<std::string>* labels) const override;

 private:
  std::unique_ptr<crf_tagger::Model> crf_model_;
  std::unique_ptr<ALFeaturesInterface> features_;
};

}  // namespace speech::tts::japanese
