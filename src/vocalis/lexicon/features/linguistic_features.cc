#include "vocalis/lexicon/features/linguistic_features.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "vocalis/engine/text/proto_text.h"

namespace speech::tts {
namespace {

constexpr float kAlmostEqualsEpsilon = 1.0f / (1 << 18);

const std::string& TypeName(LinguisticFeatureValType type) {
  return LinguisticFeatureValType_Name(type);
}

// The literal of a question that a feature of the type is compared with.
FeatureValue Literal(const Question& question, LinguisticFeatureValType type) {
  switch (type) {
    case INT:
      return FeatureValue::Int(question.ival());
    case STRING:
      return FeatureValue::String(question.sval());
    case FLOAT:
      return FeatureValue::Float(question.fval());
    default:
      FeatureValue none;
      none.type = type;
      return none;
  }
}

}  // namespace

bool LinguisticFeatures::Setup(const PhonologyDefinitions& definitions) {
  phonology_.Clear();
  phonology_.Init(definitions);
  custom_features_ = {CustomFeatures().begin(), CustomFeatures().end()};
  return true;
}

bool LinguisticFeatures::CalculateFeatureSet(const Utterance& utterance,
                                             const SpecificationHelper& specifications,
                                             const Specification& focus,
                                             const FeatureSet& feature_set,
                                             FeatureData* data) const {
  for (const NavigationFeature& feature : feature_set.nf()) {
    FeatureValue value;
    if (!GetNavigationFeature(utterance, specifications, focus, feature, &value) ||
        !AppendFeatureValue(value, data)) {
      return false;
    }
  }
  for (const CustomFeature& feature : feature_set.custom()) {
    FeatureValue value;
    if (!GetCustomFeature(utterance, feature.feature(), &focus, &value) ||
        !AppendFeatureValue(value, data)) {
      return false;
    }
  }
  for (const Question& question : feature_set.question()) {
    bool answer;
    if (!EvaluateQuestion(utterance, specifications, focus, question, &answer)) return false;
    data->add_bool_features(answer);
  }
  return true;
}

bool LinguisticFeatures::GetNavigationFeature(const Utterance& utterance,
                                              const SpecificationHelper& specifications,
                                              const Specification& focus,
                                              const NavigationFeature& feature,
                                              FeatureValue* value) const {
  // The specification k and the phoneme p that the feature starts from; -1 for none.
  int k = feature.position() + focus.links().own_index();
  int p = -1;
  if (k >= 0 && k < specifications.Size()) {
    p = specifications.Get(k).links().parent();
    if (feature.diphone_direction() == NavigationFeature::DIPHONE_LEFT) {
      if (p > 0) --p;
      --k;
    }
  } else {
    k = -1;
  }

  const UtteranceItems items(utterance.linguistic(), phonology_);
  const std::string& stream = feature.stream();
  const int offset = feature.s_position();
  bool found;
  if (stream.empty() || stream == "specification") {
    found = SpecificationFeature(utterance, specifications, k, feature.feature(), value);
  } else if (stream == "phoneme") {
    found = GetPhonemeFeature(items, feature.feature(), p + offset, value);
  } else if (stream == "syllable") {
    const int n = p < 0 ? -1 : items.SyllableOfPhoneme(p) + offset;
    found = GetSyllableFeature(items, feature.feature(), n, value);
  } else if (stream == "word") {
    int n = p < 0 ? -1 : items.WordOfPhoneme(p) + offset;
    for (int step = 0; items.HasWord(n) && step < feature.dependency_parent(); ++step) {
      const Word& word = items.structure().words(n);
      if (!word.has_syntax() || !word.syntax().has_dependency_data() ||
          !word.syntax().dependency_data().has_head() ||
          word.syntax().dependency_data().head() == 0) {
        break;
      }
      const uint32_t head = word.syntax().dependency_data().head();
      if (head >= static_cast<uint32_t>(items.num_words())) {
        LOG(ERROR) << "Focused word position " << head << " is out of bounds.";
        return false;
      }
      n = head;
    }
    found = GetWordFeature(items, feature.feature(), n, value);
  } else if (stream == "phrase") {
    found = PhraseFeature(items, feature, p, value);
  } else {
    LOG(ERROR) << "No such stream: " << stream;
    return false;
  }
  if (!found) return false;

  if (value->type == FLOAT_VECTOR) {
    const int index = feature.float_vector_index();
    const int size = value->vector_value.size();
    if (index >= size) {
      LOG(ERROR) << "Float vector index " << index << " out of bounds for vector of size " << size;
      return false;
    }
    if (index >= 0) *value = FeatureValue::Float(value->vector_value[index]);
  }
  return true;
}

bool LinguisticFeatures::SpecificationFeature(const Utterance& utterance,
                                              const SpecificationHelper& specifications, int index,
                                              const std::string& name, FeatureValue* value) const {
  const Specification* specification = index >= 0 ? &specifications.Get(index) : nullptr;
  if (custom_features_.count(name) > 0) {
    return GetCustomFeature(utterance, name, specification, value);
  }
  if (name == "name") {
    *value = FeatureValue::String(specification ? specification->name() : "");
  } else if (name == "index") {
    *value = FeatureValue::Int(index);
  } else {
    LOG(ERROR) << "Specification does not have a feature called: " << name;
    return false;
  }
  return true;
}

// A phrase is the run of words between two silence words, and stands for its first word.
bool LinguisticFeatures::PhraseFeature(const UtteranceItems& items,
                                       const NavigationFeature& feature, int phoneme,
                                       FeatureValue* value) const {
  int first_word = -1;
  const int word = phoneme < 0 ? -1 : items.WordOfPhoneme(phoneme);
  const int s = feature.s_position();
  if (!items.HasWord(word)) {
    first_word = -1;
  } else if (s == 0) {
    if (items.IsSilenceWord(word)) {
      first_word = word;
    } else {
      for (int w = word; w >= 0; --w) {
        if (items.IsSilenceWord(w)) {
          first_word = w + 1;
          break;
        }
      }
    }
  } else if (s > 0) {
    int silences = 0;
    for (int w = word; w < items.num_words() - 1; ++w) {
      if (items.IsSilenceWord(w) && ++silences == s) {
        first_word = w + 1;
        break;
      }
    }
  } else {
    int silences = 0;
    for (int w = word; w >= 0; --w) {
      if (items.IsSilenceWord(w) && ++silences == -s + 1) {
        first_word = w + 1;
        break;
      }
    }
  }
  return GetPhraseFeature(items, feature.feature(), first_word, value);
}

bool LinguisticFeatures::GetCustomFeature(const Utterance& utterance, const std::string& name,
                                          const Specification* specification,
                                          FeatureValue* value) const {
  const auto found = custom_features_.find(name);
  if (found == custom_features_.end()) {
    LOG(ERROR) << "Couldn't find definition for string feature: '" << name << "'";
    return false;
  }
  return found->second(UtteranceItems(utterance.linguistic(), phonology_), utterance, specification,
                       value);
}

bool LinguisticFeatures::AppendFeatureValue(const FeatureValue& value, FeatureData* data) {
  switch (value.type) {
    case BOOL:
      data->add_bool_features(value.bool_value);
      return true;
    case INT:
      data->add_int_features(value.int_value);
      return true;
    case STRING:
      data->add_string_features(value.string_value);
      return true;
    case FLOAT:
      data->add_float_features(value.float_value);
      return true;
    case FLOAT_VECTOR:
      data->add_float_vector_features()->mutable_value()->Add(value.vector_value.begin(),
                                                              value.vector_value.end());
      return true;
  }
  LOG(ERROR) << "Unsupported value type.";
  return false;
}

bool LinguisticFeatures::EvaluateQuestion(const Utterance& utterance,
                                          const SpecificationHelper& specifications,
                                          const Specification& focus, const Question& question,
                                          bool* answer) const {
  if (!question.has_nf()) {
    if (question.q().empty()) {
      LOG(ERROR) << "Neither nf nor q is specified in the question.";
      return false;
    }
    // Every sub-question is asked: a failure anywhere fails the whole.
    *answer = question.conj() == Question::AND;
    for (const Question& part : question.q()) {
      bool part_answer;
      if (!EvaluateQuestion(utterance, specifications, focus, part, &part_answer)) return false;
      if (question.conj() == Question::AND) {
        *answer = *answer && part_answer;
      } else if (question.conj() == Question::OR) {
        *answer = *answer || part_answer;
      } else {
        LOG(ERROR) << "Unsupported question conjunction type.";
        return false;
      }
    }
    return true;
  }

  if (question.comp() != Question::EQ && question.comp() != Question::LT) {
    LOG(ERROR) << "Unsupported question operator type";
    return false;
  }
  if (!question.q().empty()) {
    LOG(ERROR) << "nf and q in Question are exclusive.";
    return false;
  }
  FeatureValue left;
  if (!GetNavigationFeature(utterance, specifications, focus, question.nf(), &left)) {
    LOG(ERROR) << "Question missing required LHS: " << ProtoToTextString(question);
    return false;
  }
  FeatureValue right;
  if (!question.has_rhs()) {
    // A boolean feature is its own answer; any other is compared with the literal of its type.
    if (left.type == BOOL) {
      *answer = left.bool_value;
      return true;
    }
    right = Literal(question, left.type);
  } else if (!GetNavigationFeature(utterance, specifications, focus, question.rhs(), &right)) {
    return false;
  } else if (left.type != right.type) {
    LOG(ERROR) << "Types of features specified in nf lhs (" << TypeName(left.type) << ") "
               << "and rhs (" << TypeName(right.type) << ") are different.";
    return false;
  }
  return Compare(question.comp() == Question::LT, left, right, answer);
}

// A boolean compares only for equality, whatever the operator.
bool LinguisticFeatures::Compare(bool less, const FeatureValue& left, const FeatureValue& right,
                                 bool* answer) {
  switch (left.type) {
    case BOOL:
      *answer = left.bool_value == right.bool_value;
      return true;
    case INT:
      *answer = less ? left.int_value < right.int_value : left.int_value == right.int_value;
      return true;
    case STRING:
      if (less) {
        LOG(ERROR) << "Only EQ comparison is supported for string type.";
        return false;
      }
      *answer = left.string_value == right.string_value;
      return true;
    case FLOAT:
      *answer = less ? left.float_value < right.float_value
                     : AlmostEquals(left.float_value, right.float_value);
      return true;
    default:
      LOG(ERROR) << "Navigation type " << TypeName(left.type) << " is not supported in questions.";
      return false;
  }
}

bool LinguisticFeatures::AlmostEquals(float a, float b) {
  if (a == b) return true;
  if (std::isinf(a) || std::isinf(b)) return false;
  // Tested one by one, so that a NaN is near nothing.
  if (std::abs(a) <= kAlmostEqualsEpsilon && std::abs(b) <= kAlmostEqualsEpsilon) return true;
  const float magnitude = std::max(std::abs(a), std::abs(b));
  return std::abs(a - b) <= std::max(kAlmostEqualsEpsilon, kAlmostEqualsEpsilon * magnitude);
}

}  // namespace speech::tts
