#include "vocalis/synthesis/unit_selection/core/manhattan_target_features_flexible.h"

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {

bool ManhattanTargetFeaturesFlexible::Load(const TreeMap& source) {
  features = source;
  const Val* found = features.Find("name");
  if (found == nullptr) {
    FENRA_LOG_ERROR("Model features do not contain a name");
    return false;
  }
  name = found->AsString();
  ReadPhonPos(features, /*joint=*/name.find('-') != std::string::npos, &pos);
  return true;
}

}  // namespace speech::fenra
