#include "vocalis/morphology/grad_boost/model_suite.h"

#include "base/logging.h"

namespace grad_boost {

bool ModelSuite::Load(speech::tts::FileResource& file) {
  if (!feature_ids_.Read(file)) {
    LOG(ERROR) << "Failed to load feature IDs!";
    return false;
  }
  int32_t model_count;
  // A negative count is a damaged file: taken as no models, the suite would load empty and the
  // analyser would fail later, far from the cause.
  if (!speech::fenra::ReadField(file, &model_count) || model_count < 0) {
    LOG(ERROR) << "Failed to read number of models from file!";
    return false;
  }
  for (int32_t id = 0; id < model_count; ++id) {
    std::string name;
    if (!speech::tts::ReadString(&file, &name)) {
      LOG(ERROR) << "Failed to read model name!";
      return false;
    }
    if (models_.count(name) > 0) {
      LOG(ERROR) << "Duplicate model detected!";
      return false;
    }
    auto model = std::make_unique<GradBoostModel>();
    if (!model->Load(file)) {
      LOG(ERROR) << "Failed to read model \"" << name << "\" (id: " << id << ")!";
      return false;
    }
    models_.emplace(std::move(name), std::move(model));
  }
  return true;
}

}  // namespace grad_boost
