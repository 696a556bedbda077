#include "vocalis/japanese/accent/accent_labeler.h"

#include "base/logging.h"

namespace speech::tts::japanese {

bool CRFAccentLabeler::Init(bool use_kiru_features, FileResource* model) {
  crf_model_ = crf_tagger::CreateModelFromFileResource(model);
  if (crf_model_ == nullptr) {
    LOG(ERROR) << "Error: !(crf_model_.get())";
    return false;
  }
  if (use_kiru_features) {
    features_ = std::make_unique<ALFeaturesForKiru>();
  } else {
    features_ = std::make_unique<ALFeaturesFromUniDic>();
  }
  const std::string expected = features_->CreateTemplate();
  const std::string stored = crf_model_->getTemplate();
  if (expected != stored) {
    LOG(ERROR) << "condition failed: features_->CreateTemplate() (" << expected
               << ") == crf_model_->getTemplate() (" << stored << ").";
    // A refused model is not kept, so that a labeller whose Init failed cannot tag with it.
    crf_model_.reset();
    features_.reset();
    return false;
  }
  return true;
}

void CRFAccentLabeler::Label(const std::vector<AccentLabelerInput>& inputs,
                             std::vector<std::string>* labels) const {
  // A labeller whose Init failed holds no model: it labels nothing, as when no tagger can be made.
  std::unique_ptr<crf_tagger::Tagger> tagger =
      crf_model_ != nullptr ? crf_model_->createTagger() : nullptr;
  if (tagger == nullptr) {
    LOG(ERROR) << "Failed to run accent labeler.";
    return;
  }
  std::vector<std::string> columns;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!features_->Extract(inputs[i], &columns)) {
      LOG(ERROR) << "Failed to extract features for input at " << i << ".";
      return;
    }
    std::string line;
    for (const std::string& column : columns) line += (line.empty() ? "" : "\t") + column;
    tagger->addLine(line.c_str());
  }
  // A tagger that could not decode has no labels to give: reading them would label every word
  // with the first label as if it had been chosen.
  if (!tagger->parse()) {
    LOG(ERROR) << "Failed to run accent labeler.";
    return;
  }
  if (tagger->size() != inputs.size()) {
    LOG(ERROR) << "Number of tokens are inconsistent (" << tagger->size() << " vs " << inputs.size()
               << ").";
    return;
  }
  labels->resize(tagger->size());
  for (size_t i = 0; i < tagger->size(); ++i) (*labels)[i] = tagger->labelNameAt(i);
}

}  // namespace speech::tts::japanese
