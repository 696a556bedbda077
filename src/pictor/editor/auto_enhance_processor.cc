#include "pictor/editor/auto_enhance_processor.h"

#include "pictor/editor/color/image_statistics.h"
#include "pictor/editor/estimation/auto_crop.h"
#include "pictor/editor/estimation/auto_rotation.h"
#include "pictor/editor/estimation/estimation_images.h"
#include "pictor/editor/estimation/vignette_estimation.h"
#include "pictor/editor/failure.h"
#include "pictor/editor/geometry/crop_coordinates.h"
#include "pictor/editor/render/pop_image.h"
#include "pictor/editor/render/render_chain.h"
#include "pictor/image/buffer_util.h"
#include "pictor/pipelines/analysis/auto_rotate.h"

namespace kelvra_editing_mobile {
namespace {

using pictor::EditListFaceData;
using pictor::FaceList;
using pictor::PixelBytes;

bool EstimateAdjustments(const buffer_t& low_res, const buffer_t& ycbcr, const FaceList& faces,
                         const ColorSmartSlidersUtil& sliders, PipelineParams* out) {
  if (ycbcr.host == nullptr) return FAIL_WITH("EstimateParams invalid ycbcr image");
  float light;
  float color;
  if (!sliders.GetAutofixValueForLight(&light)) return FAIL_WITH("GetAutofixValueForLight failed");
  if (!sliders.GetAutofixValueForColor(&color)) return FAIL_WITH("GetAutofixValueForColor failed");

  float skin_saturation;
  float skin_luma;
  if (ComputeSkinToneStatistics(ycbcr, faces, &skin_saturation, &skin_luma) &&
      !sliders.GetAdjustedAutoFixValueWithFaceInfo(skin_saturation, skin_luma, &light, &color)) {
    return FAIL_WITH("GetAdjustedAutoFixValueWithFaceInfo failed");
  }
  float pop;
  if (!sliders.GetAutofixValueForPop(light, &pop)) return FAIL_WITH("GetAutofixValueForPop failed");

  // A photo can do without a vignette.
  float vignette_center_x;
  float vignette_center_y;
  float vignette_strength;
  if (!EstimateVignetteParams(low_res, faces, &vignette_center_x, &vignette_center_y,
                              &vignette_strength)) {
    LOG(ERROR) << "Vignette parameter estimation failed";
  }

  out->lightStrength = Clamp(light, -1, 1);
  out->colorStrength = Clamp(color, -1, 1);
  out->popStrength = pop;
  out->vignetteStrength = vignette_strength;
  out->vignetteCenterX = vignette_center_x;
  out->vignetteCenterY = vignette_center_y;
  return true;
}

// The crop is in fractions of the unturned image.
bool ComputeAutoCropRotateResult(buffer_t low_res, const FaceList& faces, float* straighten_angle,
                                 CropRect* crop) {
  float degrees = 0;
  buffer_t degrees_image = pictor::MakeBufferT(&degrees, {1, 1, 1});
  if (pictor::pipelines::auto_rotate_no_resampling(&low_res, &degrees_image) != 0) {
    return FAIL_WITH("ComputeAutoCropRotateResult auto_rotate failed");
  }
  *straighten_angle = static_cast<float>(degrees * (kPi / 180));

  std::vector<PixelRect> rects;
  if (!AutoCropHaar(low_res, faces, /*protect_faces=*/true, &rects)) {
    return FAIL_WITH("ComputeAutoCropRotateResult AutoCropHaar failed");
  }
  const float width = low_res.extent[0];
  const float height = low_res.extent[1];
  if (rects.empty()) {
    *crop = CropRect();
    return true;
  }
  const PixelRect& rect = rects.front();
  // Each far side is the rectangle's last column or row over the size. Where that is the photo's
  // own last one and the fraction lies beyond what the estimates snap back to the whole photo, the
  // side stays whole: on a strip of 4 rows, as a very flat photo has, the last row's fraction
  // would cut away a quarter of a height that the crop found nothing to trim from.
  const auto far_side = [](int last, float side) {
    const float fraction = last / side;
    return last + 1 == side && !IsNear(fraction, 1, 0.01f) ? 1.0f : fraction;
  };
  *crop = {rect.x0 / width, rect.y0 / height, far_side(rect.x1, width), far_side(rect.y1, height)};
  return true;
}

CropRect TurnCrop(const CropRect& crop, int degrees) {
  switch (degrees) {
    case 90:
      return TurnCropClockwise(crop);
    case 180:
      return {1 - crop.right, 1 - crop.bottom, 1 - crop.left, 1 - crop.top};
    case 270:
      return TurnCropCounterclockwise(crop);
    default:
      return crop;
  }
}

}  // namespace

bool AutoEnhanceProcessor::Initialize(const buffer_t& image) {
  Reset();
  if (image.host == nullptr) return FAIL_WITH("Initialize: invalid input image.");
  if (image.extent[2] != 3 && image.extent[2] != 4) {
    return FAIL_WITH("Initialize: input must have 3 or 4 channels.");
  }
  buffer_t colors = image;
  colors.extent[2] = 3;
  auto copy = std::make_unique<PixelBytes>();
  if (!copy->InitFromBuffer(colors)) return FAIL_WITH("Initialize: failed to init input_pb.");
  input_image_ = std::move(copy);
  return true;
}

void AutoEnhanceProcessor::Reset() {
  input_image_.reset();
  pop_image_.reset();
  auto_orientation_ = false;
}

bool AutoEnhanceProcessor::EstimateParams(const buffer_t& low_res, const buffer_t& ycbcr,
                                          const EditListFaceData& faces, bool geometry_only,
                                          const ColorLightInterface& color_light,
                                          PipelineParams* out) const {
  if (input_image_ == nullptr) return FAIL_WITH("EstimateParams: input image not initialized.");
  if (low_res.host == nullptr) return FAIL_WITH("EstimateParams invalid low res image");
  EditListFaceData scaled;
  if (!ScaleFaceData(faces, low_res.extent[0], low_res.extent[1], &scaled)) {
    return FAIL_WITH("EstimateParams:: Scaling faces failed");
  }
  const FaceList& face_list = scaled.compact_faces();
  if (!geometry_only && !EstimateAdjustments(low_res, ycbcr, face_list,
                                             color_light.GetColorSmartSlidersUtil(), out)) {
    return false;
  }

  int rotation = 0;
  if (auto_orientation_ && !ComputeAutoRotation(face_list, &rotation)) {
    return FAIL_WITH("AutoEnhanceProcessor failed when computing auto orientation"
                     << " results.");
  }
  out->rotateAngle = static_cast<float>((2 * rotation) * kPi / 360);
  float straighten_angle;
  CropRect crop;
  if (!ComputeAutoCropRotateResult(low_res, face_list, &straighten_angle, &crop)) {
    return FAIL_WITH("AutoEnhanceProcessor failed when computing auto crop&rotate results");
  }
  out->straightenAngle = straighten_angle;
  out->set_crop(TurnCrop(crop, rotation));
  return true;
}

bool AutoEnhanceProcessor::ComputePopImage(const EditListFaceData& faces) {
  pop_image_.reset();
  if (input_image_ == nullptr) return FAIL_WITH("ComputePopImage: input image not initialized.");
  EditListFaceData scaled;
  if (!ScaleFaceData(faces, input_image_->width(), input_image_->height(), &scaled)) {
    return FAIL_WITH("ComputePopImage:: Scaling faces failed");
  }
  FaceBoundingBoxes face_boxes;
  if (!ComputeFaceBoundingBoxes(&face_boxes, scaled)) {
    return FAIL_WITH("ComputeFaceBoundingBoxes failed");
  }
  auto pop_image = std::make_unique<PixelBytes>();
  if (!PopBlenderUtil::ComputePopAndFaceProtectionMask(
          input_image_->buffer(), /*use_structure_mask=*/1, /*remapping_offset_from_top=*/7,
          /*strength=*/2.25f, face_boxes.boxes->buffer(), pop_image.get())) {
    return FAIL_WITH("ComputePopAndFaceProtectionMask failed");
  }
  pop_image_ = std::move(pop_image);
  return true;
}

bool AutoEnhanceProcessor::RunPipeline(const PipelineParams& params, const LookDefinitions* looks,
                                       const ColorLightInterface& color_light,
                                       std::unique_ptr<PixelBytes>* out) const {
  if (input_image_ == nullptr) return FAIL_WITH("RunPipeline: input image not initialized.");
  auto copy = std::make_unique<PixelBytes>();
  // On all cores: touching fresh memory costs as much as a whole stage.
  if (!copy->InitFromPixelBytes(*input_image_, /*copy=*/false) ||
      !pictor::CopyBufferWithHalide(input_image_->buffer(), copy->buffer())) {
    return FAIL_WITH("RunPipeline: failed to copy input image");
  }
  return Render(std::move(copy), params, looks, color_light, out);
}

bool AutoEnhanceProcessor::RunPipelineAndReset(const PipelineParams& params,
                                               const LookDefinitions* looks,
                                               const ColorLightInterface& color_light,
                                               const Reservation& reserve,
                                               std::unique_ptr<PixelBytes>* out) {
  if (input_image_ == nullptr) {
    Reset();
    return FAIL_WITH("RunPipelineAndReset: input image not initialized.");
  }
  // The photo is used up by the render, so the result must have somewhere to go first: a caller
  // that has no room for it may free memory and ask again. A render refused before it starts (no
  // looks, no pop image) keeps the photo too, rather than drop it for a render that never ran.
  if (!CanRender(params, looks)) return false;
  const std::optional<RenderSize> size =
      RenderedSize(input_image_->width(), input_image_->height(), params);
  if (!size || !reserve(size->width, size->height)) return false;
  const bool rendered = Render(std::move(input_image_), params, looks, color_light, out);
  Reset();
  return rendered;
}

bool AutoEnhanceProcessor::CanRender(const PipelineParams& params,
                                     const LookDefinitions* looks) const {
  if (params.look != 0 && looks == nullptr) {
    return FAIL_WITH("RunPipeline : Look definitions not set!");
  }
  return pop_image_ != nullptr || FAIL_WITH("RunPipeline: invalid pop image");
}

bool AutoEnhanceProcessor::Render(std::unique_ptr<PixelBytes> image, const PipelineParams& params,
                                  const LookDefinitions* looks,
                                  const ColorLightInterface& color_light,
                                  std::unique_ptr<PixelBytes>* out) const {
  if (!CanRender(params, looks)) return false;
  AutoEnhanceBufferManager buffers;
  if (!buffers.Init(std::move(image))) {
    return FAIL_WITH("RunPipeline: buffer manager failed to initialize.");
  }
  if (!RunAutoEnhancePipeline(pop_image_->buffer(), params, looks, color_light, &buffers)) {
    return false;
  }
  buffers.ReleaseOutput(out);
  return true;
}

}  // namespace kelvra_editing_mobile
