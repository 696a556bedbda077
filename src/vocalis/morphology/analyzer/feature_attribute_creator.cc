#include "vocalis/morphology/analyzer/feature_attribute_creator.h"

#include "base/logging.h"
#include "vocalis/engine/text/utf8.h"

namespace nlp::morphology {

bool PolishFeatureAttributeCreator::LookupAnalyses(bool sentence_initial, const std::string& token,
                                                   std::vector<Analysis>* analyses) const {
  lexicon_->Lookup(token, {}, analyses);
  if (analyses->empty()) analyses->push_back({{"POS", "UNKN"}, {"BASE_FORM", token}});
  if (sentence_initial) {
    for (Analysis& analysis : *analyses) {
      analysis["BASE_FORM"] = speech::tts::Utf8ToLower(analysis["BASE_FORM"]);
    }
  }
  return true;
}

void PolishFeatureAttributeCreator::CompatibleValues(const std::string&, const std::string& value,
                                                     std::set<std::string>* values) const {
  *values = {value};
}

std::unique_ptr<FeaturesMaker> PolishFeatureAttributeCreator::CreateFeaturesMaker() const {
  return std::make_unique<PolishFeaturesMaker>();
}

bool RussianFeatureAttributeCreator::LookupAnalyses(bool, const std::string& token,
                                                    std::vector<Analysis>* analyses) const {
  if (!lexicon_->Lookup(token, {}, analyses)) {
    LOG(ERROR) << "Lexicon analyses failed for '" << token << "'";
    return false;
  }
  if (analyses->empty()) analyses->emplace_back();
  analyses->back().emplace("BASE_FORM", token);
  analyses->back().emplace("POS", "UNK");
  return true;
}

void RussianFeatureAttributeCreator::CompatibleValues(const std::string& attribute,
                                                      const std::string& value,
                                                      std::set<std::string>* values) const {
  values->clear();
  if (attribute != "case") {
    values->insert(value);
  } else if (value == "locative") {
    *values = {"prepositional", "locative"};
  } else if (value == "vocative") {
    *values = {"nominative", "vocative"};
  }
}

std::unique_ptr<FeaturesMaker> RussianFeatureAttributeCreator::CreateFeaturesMaker() const {
  return std::make_unique<RussianFeaturesMaker>();
}

}  // namespace nlp::morphology
