#include "vocalis/lexicon/features/data/feature_data_handler.h"

#include "base/logging.h"
#include "base/numbers.h"

namespace speech::tts {

int FeatureDataHandler::NumValues(unsigned type) const {
  const int sizes[] = {data_.bool_features_size(), data_.int_features_size(),
                       data_.string_features_size(), data_.float_features_size(),
                       data_.float_vector_features_size()};
  return sizes[type];
}

std::string FeatureDataHandler::NextValue(unsigned type) {
  if (type == FLOAT_VECTOR) last_float_vector_.clear();
  if (type >= positions_.size() || positions_[type] >= NumValues(type)) return "";
  const int index = positions_[type]++;
  switch (type) {
    case BOOL:
      return data_.bool_features(index) ? "1" : "0";
    case INT:
      last_int_ = data_.int_features(index);
      return std::to_string(last_int_);
    case STRING:
      return data_.string_features(index);
    case FLOAT:
      last_float_ = data_.float_features(index);
      return base::FloatToString(last_float_);
    default: {
      const auto& values = data_.float_vector_features(index).value();
      last_float_vector_.assign(values.begin(), values.end());
      return "FLOAT_VECTOR of size " + std::to_string(values.size());
    }
  }
}

bool FeatureDataHandler::CheckAllConsumed() const {
  constexpr const char* kTypeNames[] = {"boolean", "int", "string", "float", "float vector"};
  for (unsigned type = 0; type < positions_.size(); ++type) {
    if (positions_[type] != NumValues(type)) {
      LOG(ERROR) << (positions_[type] < NumValues(type) ? "Unused " : "Out of bounds ")
                 << kTypeNames[type] << " feature";
      return false;
    }
  }
  return true;
}

}  // namespace speech::tts
