#include <gtest/gtest.h>

#include "pictor/editor/edit_list/edit_list_conversion.h"
#include "pictor/editor/edit_list/edit_list_validator.h"
#include "pictor/schemas/auto_enhance.pb.h"
#include "pictor/schemas/auto_enhance_filter_params.pb.h"
#include "pictor/schemas/consumer_editing_v2_filter_params.pb.h"
#include "pictor/schemas/face_filter_params.pb.h"
#include "pictor/schemas/look_3d_lut_filter_params.pb.h"
#include "pictor/schemas/straighten_filter_params.pb.h"
#include "pictor/schemas/tone_filter_params.pb.h"
#include "platform/android/host_log.h"

namespace kelvra_editing_mobile {
namespace {

using namespace kelvra_editing_auto_enhance;
using namespace kelvra_editing_filters;

// A tagged entry whose payload has gone through `fill`.
template <typename Extension, typename Fill>
FilterParams Entry(const Extension& extension, Fill fill) {
  FilterParams entry;
  entry.mutable_attributes()->add_values(AUTO_ENHANCE);
  fill(entry.MutableExtension(extension));
  return entry;
}

template <typename Extension>
FilterParams Entry(const Extension& extension) {
  return Entry(extension, [](auto*) {});
}

template <typename Extension>
FilterParams UserStrength(const Extension& extension, float strength) {
  return Entry(extension, [&](auto* p) { p->mutable_user_params()->set_strength(strength); });
}

FilterParams Straighten(float degrees) {
  return Entry(straighten_filter_params, [&](auto* p) { p->set_angle(degrees); });
}

FilterParams Untagged(FilterParams entry) {
  entry.clear_attributes();
  return entry;
}

EditList ListOf(const std::vector<FilterParams>& entries) {
  EditList list;
  for (const FilterParams& entry : entries) *list.add_filters() = entry;
  return list;
}

TEST(EditListValidatorTest, ClassifiesLists) {
  using Class = EditListClass;
  const FilterParams color = Entry(color_filter_params);
  const FilterParams v2 = Entry(consumer_editing_v2_filter_params);
  const FilterParams denoise = Entry(denoise_filter_params);
  const auto edit = [](auto* payload) { payload->mutable_user_params(); };
  FilterParams light_with_switches = Entry(light_filter_params);
  light_with_switches.MutableExtension(auto_enhance_params);

  const struct {
    std::vector<FilterParams> entries;
    Class expected;
    const char* message = nullptr;
  } cases[] = {
      {{}, Class::kKnownFilters},
      {{Straighten(45)}, Class::kKnownFilters},
      {{Straighten(0), color, UserStrength(pop_filter_params, 1), Entry(vignette_filter_params),
        UserStrength(light_filter_params, -1), Untagged(Entry(look_3d_lut_filter_params))},
       Class::kKnownFilters},
      {{v2}, Class::kConsumerEditingV2},
      {{Straighten(10), v2}, Class::kConsumerEditingV2},
      {{color, denoise}, Class::kOtherAutoFilters},
      {{Entry(auto_rectify_filter_params, edit)}, Class::kOtherAutoFilters},
      {{color, Entry(denoise_filter_params, edit), denoise}, Class::kOtherUserFilters},
      {{color, Untagged(denoise)}, Class::kInvalid},
      {{color, color}, Class::kInvalid},
      {{color, v2}, Class::kInvalid},
      {{Entry(consumer_editing_v2_filter_params, [](auto* p) { p->set_exposure(2.5f); })},
       Class::kInvalid},
      {{Straighten(NAN)}, Class::kInvalid, "Straighten filter angle parameter invalid"},
      {{color, Straighten(0)},
       Class::kInvalid,
       "Straighten filter not in the beginning of the editlist"},
      {{Untagged(color)}, Class::kInvalid, "Filter does not have AUTO_ENHANCE tag"},
      {{light_with_switches}, Class::kInvalid, "Light filter extension invalid"},
      {{UserStrength(pop_filter_params, -0.01f)},
       Class::kInvalid,
       "Pop filter strength parameter invalid"},
      {{Entry(vignette_filter_params, [](auto* p) { p->mutable_auto_params()->set_diameter(2); })},
       Class::kInvalid,
       "Vignette filter diameter parameter invalid"},
      {{Entry(look_3d_lut_filter_params, [](auto* p) { p->set_index(1'000'000'000); })},
       Class::kInvalid,
       "Look filter index parameter invalid"},
      // Filters that the editor does not render are judged only by the slots they carry.
      {{Entry(aebcs_filter_params, [](auto* p) { p->mutable_auto_params()->set_float_1(99); })},
       Class::kOtherAutoFilters},
      {{Entry(aebcs_filter_params, edit)}, Class::kOtherUserFilters},
      {{Entry(skin_softener_filter_params)}, Class::kOtherAutoFilters},
      {{Entry(skin_softener_filter_params, edit)}, Class::kOtherUserFilters},
      // The bounds are inclusive, and a NaN lies in no range.
      {{UserStrength(vignette_filter_params, -1), UserStrength(color_filter_params, -1),
        Entry(look_3d_lut_filter_params, [](auto* p) { p->set_index(999'999'999); })},
       Class::kKnownFilters},
      {{Straighten(-45), UserStrength(vignette_filter_params, 0)}, Class::kKnownFilters},
      {{Entry(vignette_filter_params, [](auto* p) { p->mutable_auto_params(); })},
       Class::kKnownFilters},
      {{UserStrength(vignette_filter_params, 0.1f)},
       Class::kInvalid,
       "Vignette filter strength parameter invalid"},
      {{UserStrength(light_filter_params, NAN)},
       Class::kInvalid,
       "Light filter strength parameter invalid"},
      {{Straighten(45.01f)}, Class::kInvalid, "Straighten filter angle parameter invalid"},
      {{Entry(consumer_editing_v2_filter_params,
              [](auto* p) {
                p->set_pop_strength(1);
                p->set_vignette_strength(0);
              })},
       Class::kConsumerEditingV2},
      {{Entry(consumer_editing_v2_filter_params, [](auto* p) { p->set_pop_strength(1.01f); })},
       Class::kInvalid},
      {{Entry(consumer_editing_v2_filter_params, [](auto* p) { p->set_vignette_strength(0.1f); })},
       Class::kInvalid},
      {{Entry(consumer_editing_v2_filter_params, [](auto* p) { p->set_look_index(-1); })},
       Class::kInvalid},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(&test - cases);
    const host::LogCapture log;
    EXPECT_EQ(ValidateEditList(ListOf(test.entries)), test.expected);
    EXPECT_TRUE(test.message ? log.Contains(test.message) : log.entries().empty());
    if (test.message) {
      EXPECT_EQ(log.entries()[0].text.rfind("edit_list_validator:", 0), 0);
    }
  }
}

// The natives refuse a record outside these ranges because the list saved from it would be refused.
TEST(EditListValidatorTest, StoredSliderRangesAreThoseOfSavedLists) {
  const auto saved = [](const PipelineParams& current, bool second_generation) {
    EditList list;
    if (second_generation) {
      ConvertPipelineParamsToConsumerEditingV2Protos(current, 400, 300, &list);
    } else {
      ConvertPipelineParamsToEditList({}, current, 400, 300, /*skip_noop_filters=*/true, &list);
    }
    return ValidateEditList(list);
  };
  const auto with = [](const StoredSliderRange& range, float value) {
    PipelineParams params;
    params.look = 1;  // The look intensity is stored with a look.
    params.*range.slider = value;
    return params;
  };
  for (const StoredSliderRange& range : StoredSliderRanges()) {
    SCOPED_TRACE(&range - StoredSliderRanges().data());
    for (const float value : {range.min, range.max}) {
      EXPECT_NE(saved(with(range, value), false), EditListClass::kInvalid) << value;
      EXPECT_NE(saved(with(range, value), true), EditListClass::kInvalid) << value;
    }
    // The second generation stores every one of them.
    for (const float value : {range.min - 0.01f, range.max + 0.01f}) {
      EXPECT_EQ(saved(with(range, value), true), EditListClass::kInvalid) << value;
    }
  }
  // The advanced values that match the darkest light are stored at the end of their range.
  PipelineParams darkest;
  darkest.exposure = -2.32f;
  darkest.blackPoint = 2.5f;
  EditList list;
  ConvertPipelineParamsToConsumerEditingV2Protos(darkest, 400, 300, &list);
  ASSERT_EQ(ValidateEditList(list), EditListClass::kConsumerEditingV2);
  const auto& stored = list.filters(0).GetExtension(consumer_editing_v2_filter_params);
  EXPECT_EQ(stored.exposure(), -kMaxStoredAdvancedValue);
  EXPECT_EQ(stored.black_point(), kMaxStoredAdvancedValue);

  for (const int look : {-1, 1, 999'999'999, 1'000'000'000}) {
    PipelineParams params;
    params.look = look;
    SCOPED_TRACE(look);
    EXPECT_EQ(saved(params, false) != EditListClass::kInvalid, IsStorableLook(look));
  }
}

TEST(EditListConversionTest, ReadsTheUsersSlotIntoTheCurrentValues) {
  FilterParams light = UserStrength(light_filter_params, 0.3f);
  light.MutableExtension(light_filter_params)->mutable_auto_params()->set_strength(0.2f);
  EditList list = ListOf({Straighten(10), light, Entry(vignette_filter_params)});
  list.set_rotation(ROTATION_180);

  PipelineParams estimated;
  PipelineParams current;
  ASSERT_TRUE(ConvertEditListToPipelineParams(list, 400, 300, &estimated, &current));
  EXPECT_EQ(estimated.lightStrength, 0.2f);
  EXPECT_EQ(current.lightStrength, 0.3f);
  EXPECT_EQ(current.vignetteStrength, -0.3f);
  EXPECT_EQ(current.vignetteCenterX, 0);
  EXPECT_FLOAT_EQ(current.straightenAngle, 0.17453292f);
  EXPECT_EQ(current.rotateAngle, 3.1415927f);
  EXPECT_LT(current.cropLeft, 0);  // The whole image is more than its straightened frame.
}

TEST(EditListConversionTest, WritesTheFirstGenerationInOrderWithOnlyRealChanges) {
  PipelineParams estimated;
  estimated.lightStrength = estimated.colorStrength = 0.3f;
  PipelineParams current = estimated;
  current.lightStrength = 0.3005f;
  current.colorStrength = 0.31f;
  current.vignetteCenterX = 0.6f;
  current.look = 4;
  current.rotateAngle = kPi / 2;
  current.set_crop({0, 0, 1, 0.5f});

  EditList list;
  ConvertPipelineParamsToEditList(estimated, current, 400, 300, true, &list);
  ASSERT_EQ(list.filters_size(), 6);
  const auto& straighten = list.filters(0).GetExtension(straighten_filter_params);
  EXPECT_FALSE(straighten.has_angle());
  EXPECT_NEAR(straighten.crop().rect().right(), 0.5, 1e-6);
  EXPECT_EQ(straighten.crop().rect().bottom(), 1);
  EXPECT_TRUE(list.filters(1).HasExtension(pop_filter_params));
  EXPECT_EQ(list.filters(2).GetExtension(color_filter_params).user_params().strength(), 0.31f);
  EXPECT_EQ(list.filters(3).GetExtension(light_filter_params).auto_params().strength(), 0.3f);
  EXPECT_FALSE(list.filters(3).GetExtension(light_filter_params).has_user_params());
  EXPECT_EQ(list.filters(4).GetExtension(vignette_filter_params).user_params().center().x(), 0.6f);
  EXPECT_EQ(list.filters(5).GetExtension(look_3d_lut_filter_params).index(), 4);
  EXPECT_EQ(list.rotation(), ROTATION_90);
  EXPECT_EQ(ValidateEditList(list), EditListClass::kKnownFilters);
}

// The first generation's straighten entry is of the photo's whole pixels.
TEST(EditListConversionTest, TheStraightenEntryIsOfTheWholePixelsOfTheSize) {
  PipelineParams params;
  params.straightenAngle = 0.2f;
  params.set_crop({0.1f, 0.2f, 0.7f, 0.9f});
  EditList whole;
  EditList fractional;
  ASSERT_TRUE(ConvertPipelineParamsToEditList({}, params, 400, 30, true, &whole));
  ASSERT_TRUE(ConvertPipelineParamsToEditList({}, params, 400.9f, 30.9f, true, &fractional));
  EXPECT_EQ(fractional.SerializeAsString(), whole.SerializeAsString());
}

TEST(EditListConversionTest, AnUneditedPhotoGetsNoEntries) {
  PipelineParams params;
  params.set_crop({0.0004f, 0, 1, 0.9996f});
  params.brightness = params.midtones = 1;  // Never stored.
  EditList list;
  ConvertPipelineParamsToEditList({}, params, 400, 300, /*skip_noop_filters=*/false, &list);
  EXPECT_EQ(list.filters_size(), 4);
  ConvertPipelineParamsToEditList({}, params, 400, 300, /*skip_noop_filters=*/true, &list);
  EXPECT_EQ(list.SerializeAsString(), "");
  ConvertPipelineParamsToConsumerEditingV2Protos(params, 400, 300, &list);
  EXPECT_EQ(list.SerializeAsString(), "");
}

}  // namespace
}  // namespace kelvra_editing_mobile
