#include "pictor/editor/color/neutral_color.h"

#include "base/logging.h"
#include "pictor/image/buffer_util.h"
#include "pictor/pipelines/analysis/neutral_color.h"

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/algorithms/awb/model_image"

namespace kelvra_editing_mobile {

buffer_t MakeModelImage(const std::vector<float>& model) {
  CHECK(model.size() == kModelSize);
  return pictor::MakeBufferT(model.data(), {kModelSide, kModelSide, kModelFilters});
}

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/algorithms/awb/compute_neutral_color"

bool ComputeNeutralColor(buffer_t image, buffer_t model, buffer_t neutral_color) {
  const int code = pictor::pipelines::kelvra_editing_algorithms_awb_compute_neutral_color_filter(
      &image, &model, &neutral_color);
  LOG_IF(ERROR, code != 0) << "Halide function compute_neutral_color_filter failed with error code "
                           << code << ".";
  return code == 0;
}

}  // namespace kelvra_editing_mobile
