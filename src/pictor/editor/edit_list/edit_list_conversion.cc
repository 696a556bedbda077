#include "pictor/editor/edit_list/edit_list_conversion.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "pictor/editor/edit_list/edit_list_validator.h"
#include "pictor/editor/edit_list/filter_attributes.h"
#include "pictor/editor/geometry/crop_coordinates.h"
#include "pictor/schemas/auto_enhance_filter_params.pb.h"
#include "pictor/schemas/consumer_editing_v2_filter_params.pb.h"
#include "pictor/schemas/look_3d_lut_filter_params.pb.h"
#include "pictor/schemas/straighten_filter_params.pb.h"

namespace kelvra_editing_mobile {
namespace {

using namespace kelvra_editing_auto_enhance;
using namespace kelvra_editing_filters;
using Slider = float PipelineParams::*;

// Indexed by Rotation.
constexpr float kRotateAngles[] = {0, kPi / 2, kPi, 3 * kPi / 2};

constexpr PipelineParams kNeutral;

// The sliders that the second generation stores as plain floats.
using V2 = ConsumerEditingV2FilterParams;
constexpr struct {
  Slider slider;
  float (V2::*get)() const;
  void (V2::*set)(float);
} kV2Fields[] = {
    {&PipelineParams::lightStrength, &V2::light_strength, &V2::set_light_strength},
    {&PipelineParams::exposure, &V2::exposure, &V2::set_exposure},
    {&PipelineParams::contrast, &V2::contrast, &V2::set_contrast},
    {&PipelineParams::highlights, &V2::highlights, &V2::set_highlights},
    {&PipelineParams::shadows, &V2::shadows, &V2::set_shadows},
    {&PipelineParams::blackPoint, &V2::black_point, &V2::set_black_point},
    {&PipelineParams::colorStrength, &V2::color_strength, &V2::set_color_strength},
    {&PipelineParams::saturation, &V2::saturation, &V2::set_saturation},
    {&PipelineParams::temperature, &V2::temperature, &V2::set_temperature},
    {&PipelineParams::tint, &V2::tint, &V2::set_tint},
    {&PipelineParams::saturationSkinTone, &V2::saturation_skin_tone, &V2::set_saturation_skin_tone},
    {&PipelineParams::saturationDeepBlue, &V2::saturation_deep_blue, &V2::set_saturation_deep_blue},
    {&PipelineParams::popStrength, &V2::pop_strength, &V2::set_pop_strength},
    {&PipelineParams::vignetteStrength, &V2::vignette_strength, &V2::set_vignette_strength},
    {&PipelineParams::lookIntensity, &V2::look_intensity, &V2::set_look_intensity},
};

bool SlidersEqual(const PipelineParams& a, const PipelineParams& b,
                  std::initializer_list<Slider> sliders) {
  return std::all_of(sliders.begin(), sliders.end(),
                     [&](Slider slider) { return IsNearlyEqual(a.*slider, b.*slider); });
}

bool VignetteCentersEqual(const PipelineParams& a, const PipelineParams& b) {
  return SlidersEqual(a, b, {&PipelineParams::vignetteCenterX, &PipelineParams::vignetteCenterY});
}

// Reading.

template <typename Payload>
const auto& SlotInEffect(const Payload& payload) {
  return payload.has_user_params() ? payload.user_params() : payload.auto_params();
}

template <typename Payload>
void ReadStrength(const Payload& payload, Slider slider, PipelineParams* estimated,
                  PipelineParams* current) {
  estimated->*slider = payload.auto_params().strength();
  current->*slider = SlotInEffect(payload).strength();
}

void ReadVignetteCenter(const VectorParams::Vector2& center, PipelineParams* params) {
  params->vignetteCenterX = center.x();
  params->vignetteCenterY = center.y();
}

void ReadStraighten(const StraightenFilterParams& straighten, PipelineParams* params) {
  const Rect& rect = straighten.crop().rect();
  params->straightenFromEditList = true;
  params->straightenAngle = static_cast<float>(straighten.angle() / 180.0f * kPi);
  params->set_edit_list_crop({rect.left(), rect.top(), rect.right(), rect.bottom()});
}

void ConsumerEditingV2ToPipelineParams(const V2& stored, PipelineParams* params) {
  for (const auto& field : kV2Fields) params->*field.slider = (stored.*field.get)();
  ReadVignetteCenter(stored.vignette_center(), params);
  params->look = stored.look_index();
}

template <typename Extension>
auto* FindPayload(const FilterParams& entry, const Extension& extension) {
  return entry.HasExtension(extension) ? &entry.GetExtension(extension) : nullptr;
}

void ReadEntry(const FilterParams& entry, PipelineParams* estimated, PipelineParams* current) {
  if (const auto* color = FindPayload(entry, color_filter_params)) {
    ReadStrength(*color, &PipelineParams::colorStrength, estimated, current);
  } else if (const auto* light = FindPayload(entry, light_filter_params)) {
    ReadStrength(*light, &PipelineParams::lightStrength, estimated, current);
  } else if (const auto* pop = FindPayload(entry, pop_filter_params)) {
    ReadStrength(*pop, &PipelineParams::popStrength, estimated, current);
  } else if (const auto* vignette = FindPayload(entry, vignette_filter_params)) {
    ReadStrength(*vignette, &PipelineParams::vignetteStrength, estimated, current);
    ReadVignetteCenter(vignette->auto_params().center(), estimated);
    ReadVignetteCenter(SlotInEffect(*vignette).center(), current);
  } else if (const auto* straighten = FindPayload(entry, straighten_filter_params)) {
    ReadStraighten(*straighten, current);
  } else if (const auto* look = FindPayload(entry, look_3d_lut_filter_params)) {
    current->look = look->index();
    current->lookIntensity = look->strength();
  } else if (const auto* sliders = FindPayload(entry, consumer_editing_v2_filter_params)) {
    ConsumerEditingV2ToPipelineParams(*sliders, current);
  }
}

// Writing.

// Appends an entry tagged as automatic, and returns its payload.
template <typename Extension>
auto* AddAutoEnhanceEntry(const Extension& extension, EditList* list) {
  FilterParams* entry = list->add_filters();
  AddFilterAttribute(entry, AUTO_ENHANCE);
  return entry->MutableExtension(extension);
}

template <typename Extension>
void AddStrengthFilter(const Extension& extension, float estimated, float current, EditList* list) {
  auto* payload = AddAutoEnhanceEntry(extension, list);
  payload->mutable_auto_params()->set_strength(estimated);
  if (!IsNearlyEqual(current, estimated)) payload->mutable_user_params()->set_strength(current);
}

void WriteVignetteCenter(const PipelineParams& params, VectorParams::Vector2* center) {
  center->set_x(params.vignetteCenterX);
  center->set_y(params.vignetteCenterY);
}

void AddVignetteFilter(const PipelineParams& estimated, const PipelineParams& current,
                       EditList* list) {
  const auto write = [](const PipelineParams& params, VignetteFilterInternalParams* slot) {
    slot->set_strength(params.vignetteStrength);
    WriteVignetteCenter(params, slot->mutable_center());
  };
  VignetteFilterParams* payload = AddAutoEnhanceEntry(vignette_filter_params, list);
  write(estimated, payload->mutable_auto_params());
  if (!IsNearlyEqual(current.vignetteStrength, estimated.vignetteStrength) ||
      !VignetteCentersEqual(current, estimated)) {
    write(current, payload->mutable_user_params());
  }
}

void AddLookFilter(const PipelineParams& params, EditList* list) {
  Look3DLutFilterParams* look = list->add_filters()->MutableExtension(look_3d_lut_filter_params);
  look->set_index(params.look);
  look->set_strength(params.lookIntensity);
}

// Adds nothing, and returns false, when the photo is neither straightened nor cropped.
bool AddStraightenFilter(const PipelineParams& params, float width, float height, EditList* list) {
  CropRect crop =
      CropRectToImageRect(params.crop(), params.straightenAngle, params.rotateAngle, width, height);
  const bool crops =
      SnapCropToDefaults(params.straightenFromEditList, params.edit_list_crop(), &crop);
  const bool straightens = !IsNearlyEqual(params.straightenAngle, 0);
  if (!crops && !straightens) return false;

  auto* payload = list->add_filters()->MutableExtension(straighten_filter_params);
  if (straightens) payload->set_angle(static_cast<float>(params.straightenAngle / kPi * 180));
  if (crops) {
    Rect* rect = payload->mutable_crop()->mutable_rect();
    rect->set_left(crop.left);
    rect->set_top(crop.top);
    rect->set_right(crop.right);
    rect->set_bottom(crop.bottom);
  }
  return true;
}

// An angle that is no whole number of quarter turns cannot be stored. Whether a turn was stored.
bool SetEditListRotation(float rotate_angle, EditList* list) {
  if (IsNearlyEqual(rotate_angle, 0)) list->clear_rotation();
  for (const Rotation rotation : {ROTATION_90, ROTATION_180, ROTATION_270}) {
    if (IsNearlyEqual(rotate_angle, kRotateAngles[rotation])) {
      list->set_rotation(rotation);
      return true;
    }
  }
  return false;
}

bool V2SlidersAreNeutral(const PipelineParams& params) {
  return params.look == 0 && VignetteCentersEqual(params, kNeutral) &&
         std::all_of(std::begin(kV2Fields), std::end(kV2Fields), [&](const auto& field) {
           return SlidersEqual(params, kNeutral, {field.slider});
         });
}

// The advanced values that match the darkest light pass the stored range, as exposure does: a list
// that held them would not open again.
float StorableValue(const PipelineParams& params, Slider slider) {
  const bool advanced =
      std::any_of(kAdvancedFields.begin(), kAdvancedFields.end(),
                  [&](const AdvancedField& field) { return Slider(field.member) == slider; });
  const float value = params.*slider;
  return advanced ? std::clamp(value, -kMaxStoredAdvancedValue, kMaxStoredAdvancedValue) : value;
}

void PipelineParamsToConsumerEditingV2(const PipelineParams& params, V2* stored) {
  for (const auto& field : kV2Fields) (stored->*field.set)(StorableValue(params, field.slider));
  WriteVignetteCenter(params, stored->mutable_vignette_center());
  stored->set_look_index(params.look);
}

}  // namespace

bool ConvertEditListToPipelineParams(const EditList& list, float width, float height,
                                     PipelineParams* estimated, PipelineParams* current) {
  for (const FilterParams& entry : list.filters()) ReadEntry(entry, estimated, current);
  if (list.has_rotation()) {
    if (!Rotation_IsValid(list.rotation())) return false;
    current->rotateAngle = kRotateAngles[list.rotation()];
  }
  current->set_crop(ImageRectToCropRect(current->edit_list_crop(), current->straightenAngle,
                                        current->rotateAngle, width, height));
  return true;
}

bool ConvertPipelineParamsToEditList(const PipelineParams& estimated, const PipelineParams& current,
                                     float width, float height, bool skip_noop_filters,
                                     EditList* list) {
  list->clear_filters();
  const bool straightened =
      AddStraightenFilter(current, std::trunc(width), std::trunc(height), list);
  const bool is_noop = !straightened && current.look == 0 &&
                       SlidersEqual(current, kNeutral,
                                    {&PipelineParams::rotateAngle, &PipelineParams::colorStrength,
                                     &PipelineParams::lightStrength, &PipelineParams::popStrength,
                                     &PipelineParams::vignetteStrength});
  if (!is_noop || !skip_noop_filters) {
    AddStrengthFilter(pop_filter_params, estimated.popStrength, current.popStrength, list);
    AddStrengthFilter(color_filter_params, estimated.colorStrength, current.colorStrength, list);
    AddStrengthFilter(light_filter_params, estimated.lightStrength, current.lightStrength, list);
    AddVignetteFilter(estimated, current, list);
    if (current.look != 0) AddLookFilter(current, list);
  }
  SetEditListRotation(current.rotateAngle, list);
  return true;
}

bool ConvertPipelineParamsToConsumerEditingV2Protos(const PipelineParams& current, float width,
                                                    float height, EditList* list) {
  list->clear_filters();
  AddStraightenFilter(current, width, height, list);
  if (!V2SlidersAreNeutral(current)) {
    PipelineParamsToConsumerEditingV2(current,
                                      AddAutoEnhanceEntry(consumer_editing_v2_filter_params, list));
  }
  SetEditListRotation(current.rotateAngle, list);
  return true;
}

}  // namespace kelvra_editing_mobile
