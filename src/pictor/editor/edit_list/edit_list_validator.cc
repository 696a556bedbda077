#include "pictor/editor/edit_list/edit_list_validator.h"

#include <algorithm>
#include <vector>

#include "base/logging.h"
#include "pictor/editor/edit_list/filter_attributes.h"
#include "pictor/schemas/auto_enhance.pb.h"
#include "pictor/schemas/auto_enhance_filter_params.pb.h"
#include "pictor/schemas/consumer_editing_v2_filter_params.pb.h"
#include "pictor/schemas/face_filter_params.pb.h"
#include "pictor/schemas/look_3d_lut_filter_params.pb.h"
#include "pictor/schemas/straighten_filter_params.pb.h"
#include "pictor/schemas/tone_filter_params.pb.h"

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/mobile/edit_list_validator"

namespace kelvra_editing_mobile {
namespace {

using namespace kelvra_editing_auto_enhance;
using namespace kelvra_editing_filters;

enum Verdict { kValid, kInvalid, kOtherFilter };

// Judges the entry at a position of the list, if it is of the validator's filter.
using Validator = Verdict (*)(const FilterParams& entry, int position);

Verdict VerdictOf(bool valid) { return valid ? kValid : kInvalid; }

// NaN lies in no range.
template <typename T>
bool InRange(T value, T min, T max) {
  return min <= value && value <= max;
}

template <typename T>
bool CheckRange(const char* filter, const char* parameter, T value, T min, T max) {
  if (InRange(value, min, max)) return true;
  LOG(ERROR) << filter << " filter " << parameter << " parameter invalid";
  return false;
}

template <typename Ranges, typename Params>
bool CheckStrength(const char* filter, const Params& params) {
  const Ranges& ranges = Ranges::default_instance();
  return CheckRange(filter, "strength", params.strength(), ranges.min_strength(),
                    ranges.max_strength());
}

bool CheckSlot(const ColorFilterInternalParams& params) {
  return CheckStrength<ColorFilterInternalParamsRanges>("Color", params);
}

bool CheckSlot(const LightFilterInternalParams& params) {
  return CheckStrength<LightFilterInternalParamsRanges>("Light", params);
}

bool CheckSlot(const PopFilterInternalParams& params) {
  return CheckStrength<PopFilterInternalParamsRanges>("Pop", params);
}

bool CheckSlot(const VignetteFilterInternalParams& params) {
  constexpr char kName[] = "Vignette";
  const auto& r = VignetteFilterInternalParamsRanges::default_instance();
  return CheckRange(kName, "center_x", params.center().x(), r.min_center_x(), r.max_center_x()) &&
         CheckRange(kName, "center_y", params.center().y(), r.min_center_y(), r.max_center_y()) &&
         CheckRange(kName, "center_brightness", params.center_brightness(),
                    r.min_center_brightness(), r.max_center_brightness()) &&
         CheckRange(kName, "diameter", params.diameter(), r.min_diameter(), r.max_diameter()) &&
         CheckStrength<VignetteFilterInternalParamsRanges>(kName, params);
}

bool HasAutoEnhanceTag(const FilterParams& entry) {
  return HasFilterAttribute(entry, AUTO_ENHANCE) && !entry.HasExtension(auto_enhance_params);
}

// For the filters that have an estimated and a user's slot. An absent slot reads as the defaults,
// which are in range.
template <typename Extension>
Verdict GenericAutoEnhanceFilterValidator(
    const FilterParams& entry, const Extension& extension,
    const char* untagged_message = "Filter does not have AUTO_ENHANCE tag") {
  if (!entry.HasExtension(extension)) return kOtherFilter;
  if (!HasAutoEnhanceTag(entry)) {
    LOG(ERROR) << untagged_message;
    return kInvalid;
  }
  const auto& payload = entry.GetExtension(extension);
  return VerdictOf(CheckSlot(payload.auto_params()) && CheckSlot(payload.user_params()));
}

Verdict ColorFilterValidator(const FilterParams& entry, int /*position*/) {
  return GenericAutoEnhanceFilterValidator(entry, color_filter_params);
}

Verdict LightFilterValidator(const FilterParams& entry, int /*position*/) {
  return GenericAutoEnhanceFilterValidator(entry, light_filter_params,
                                           "Light filter extension invalid");
}

Verdict PopFilterValidator(const FilterParams& entry, int /*position*/) {
  return GenericAutoEnhanceFilterValidator(entry, pop_filter_params);
}

Verdict VignetteFilterValidator(const FilterParams& entry, int /*position*/) {
  return GenericAutoEnhanceFilterValidator(entry, vignette_filter_params);
}

Verdict StraightenFilterValidator(const FilterParams& entry, int position) {
  if (!entry.HasExtension(straighten_filter_params)) return kOtherFilter;
  if (position != 0) {
    LOG(ERROR) << "Straighten filter not in the beginning of the editlist";
    return kInvalid;
  }
  const auto& ranges = StraightenFilterParamsRanges::default_instance();
  const float angle = entry.GetExtension(straighten_filter_params).angle();
  return VerdictOf(
      CheckRange("Straighten", "angle", angle, ranges.min_angle(), ranges.max_angle()));
}

Verdict Look3DLutFilterValidator(const FilterParams& entry, int /*position*/) {
  if (!entry.HasExtension(look_3d_lut_filter_params)) return kOtherFilter;
  const auto& look = entry.GetExtension(look_3d_lut_filter_params);
  const auto& ranges = Look3DLutFilterParamsRanges::default_instance();
  return VerdictOf(
      CheckRange("Look", "index", look.index(), ranges.min_index(), ranges.max_index()) &&
      CheckStrength<Look3DLutFilterParamsRanges>("Look", look));
}

Verdict ConsumerEditingV2Validator(const FilterParams& entry) {
  if (!entry.HasExtension(consumer_editing_v2_filter_params)) return kOtherFilter;
  const auto& p = entry.GetExtension(consumer_editing_v2_filter_params);
  const auto within = [](float min, float max, std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [&](float v) { return InRange(v, min, max); });
  };
  return VerdictOf(
      within(-1, 1, {p.light_strength(), p.color_strength()}) &&
      within(-kMaxStoredAdvancedValue, kMaxStoredAdvancedValue,
             {p.exposure(), p.contrast(), p.highlights(), p.shadows(), p.black_point(), p.float_7(),
              p.saturation(), p.temperature(), p.tint(), p.saturation_skin_tone(),
              p.saturation_deep_blue(), p.float_15(), p.float_16()}) &&
      within(0, 1,
             {p.pop_strength(), p.vignette_center().x(), p.vignette_center().y(),
              p.look_intensity()}) &&
      within(-1, 0, {p.vignette_strength()}) && p.look_index() >= 0);
}

bool IsUserEdited(const FilterParams& entry) {
  const auto any_has_user_params = [&](const auto&... extension) {
    return (entry.GetExtension(extension).has_user_params() || ...);
  };
  return any_has_user_params(aebcs_filter_params, denoise_filter_params,
                             face_color_correction_filter_params, lsc_tonal_structure_filter_params,
                             lut_curve_filter_params, redeye_filter_params,
                             selective_color_pop_filter_params, skin_softener_filter_params,
                             teeth_whitening_filter_params);
}

// Takes the validator's entry out of `entries`. False when it is invalid or there are two.
bool Claim(Validator validate, std::vector<const FilterParams*>* entries) {
  auto claimed = entries->end();
  for (auto entry = entries->begin(); entry != entries->end(); ++entry) {
    const Verdict verdict = validate(**entry, static_cast<int>(entry - entries->begin()));
    if (verdict == kOtherFilter) continue;
    if (verdict == kInvalid || claimed != entries->end()) return false;
    claimed = entry;
  }
  if (claimed != entries->end()) entries->erase(claimed);
  return true;
}

EditListClass ClassifyFirstGeneration(const EditList& list) {
  std::vector<const FilterParams*> entries(list.filters().pointer_begin(),
                                           list.filters().pointer_end());
  for (const Validator validator :
       {StraightenFilterValidator, ColorFilterValidator, LightFilterValidator, PopFilterValidator,
        VignetteFilterValidator, Look3DLutFilterValidator}) {
    if (!Claim(validator, &entries)) return EditListClass::kInvalid;
  }
  if (entries.empty()) return EditListClass::kKnownFilters;

  bool user_edited = false;
  for (const FilterParams* entry : entries) {
    if (!HasAutoEnhanceTag(*entry)) return EditListClass::kInvalid;
    user_edited |= IsUserEdited(*entry);
  }
  return user_edited ? EditListClass::kOtherUserFilters : EditListClass::kOtherAutoFilters;
}

}  // namespace

const std::vector<StoredSliderRange>& StoredSliderRanges() {
  static const auto* const ranges = [] {
    const auto strength = [](float PipelineParams::*slider, const auto& ranges) {
      return StoredSliderRange{slider, ranges.min_strength(), ranges.max_strength()};
    };
    const auto& vignette = VignetteFilterInternalParamsRanges::default_instance();
    auto* all = new std::vector<StoredSliderRange>{
        strength(&PipelineParams::lightStrength,
                 LightFilterInternalParamsRanges::default_instance()),
        strength(&PipelineParams::colorStrength,
                 ColorFilterInternalParamsRanges::default_instance()),
        strength(&PipelineParams::popStrength, PopFilterInternalParamsRanges::default_instance()),
        strength(&PipelineParams::vignetteStrength, vignette),
        {&PipelineParams::vignetteCenterX, vignette.min_center_x(), vignette.max_center_x()},
        {&PipelineParams::vignetteCenterY, vignette.min_center_y(), vignette.max_center_y()},
        strength(&PipelineParams::lookIntensity, Look3DLutFilterParamsRanges::default_instance()),
    };
    return all;
  }();
  return *ranges;
}

bool IsStorableLook(int look) {
  const auto& ranges = Look3DLutFilterParamsRanges::default_instance();
  return InRange(look, ranges.min_index(), ranges.max_index());
}

EditListClass ValidateEditList(const EditList& list) {
  const int count = list.filters_size();
  if (count == 1 || count == 2) {
    const Verdict straighten = StraightenFilterValidator(list.filters(0), 0);
    if (straighten == kInvalid) return EditListClass::kInvalid;
    if (straighten == kValid && count == 1) return EditListClass::kKnownFilters;

    const Verdict sliders = ConsumerEditingV2Validator(list.filters(count - 1));
    if (sliders == kValid && (count == 1 || straighten == kValid)) {
      return EditListClass::kConsumerEditingV2;
    }
    if (sliders != kOtherFilter) return EditListClass::kInvalid;
  }
  return ClassifyFirstGeneration(list);
}

}  // namespace kelvra_editing_mobile
