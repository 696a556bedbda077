// Edit lists that an application stored carry the face, exposure and noise messages, which this
// library only passes on. What must hold is that each stored field number lands in the field of
// that name, and that an absent field reads its declared default. The bytes are built here from the
// wire format, one field a row, each field carrying a value made from its number, so a swapped or
// renumbered field reads the wrong value.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pictor/schemas/exposure_quality_score.pb.h"
#include "pictor/schemas/face_color_correction_params.pb.h"
#include "pictor/schemas/face_filter_params.pb.h"
#include "pictor/schemas/noise_profile.pb.h"

namespace {

enum class Kind {
  kFloat,      // holds number + 0.5
  kDouble,     // holds number + 0.25
  kInt32,      // holds 100 + number
  kBool,       // holds true
  kSubFloat1,  // a message whose field 1, a float, holds number + 0.5
  kSubInt1,    // a message whose field 1, an int32, holds 100 + number
};

template <typename Message>
struct Field {
  int number;
  Kind kind;
  std::function<double(const Message&)> read;
  double default_value;
};

void AppendVarint(uint64_t value, std::string* out) {
  for (; value >= 0x80; value >>= 7) out->push_back(static_cast<char>((value & 0x7F) | 0x80));
  out->push_back(static_cast<char>(value));
}

template <typename Number>
void AppendFixed(Number value, std::string* out) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);  // Little-endian on every target.
  out->append(bytes, sizeof value);
}

void AppendTag(int number, int wire_type, std::string* out) {
  AppendVarint(static_cast<uint64_t>(number) << 3 | wire_type, out);
}

double StoredValue(int number, Kind kind) {
  switch (kind) {
    case Kind::kFloat:
    case Kind::kSubFloat1:
      return number + 0.5;
    case Kind::kDouble:
      return number + 0.25;
    case Kind::kInt32:
    case Kind::kSubInt1:
      return 100 + number;
    case Kind::kBool:
      return 1;
  }
  return 0;
}

void AppendField(int number, Kind kind, std::string* out) {
  const double value = StoredValue(number, kind);
  switch (kind) {
    case Kind::kFloat:
      AppendTag(number, 5, out);
      AppendFixed(static_cast<float>(value), out);
      break;
    case Kind::kDouble:
      AppendTag(number, 1, out);
      AppendFixed(value, out);
      break;
    case Kind::kInt32:
    case Kind::kBool:
      AppendTag(number, 0, out);
      AppendVarint(static_cast<uint64_t>(value), out);
      break;
    case Kind::kSubFloat1:
    case Kind::kSubInt1: {
      // The inner field 1 holds this field's value, so that each sub-message tells its number.
      std::string inner;
      if (kind == Kind::kSubFloat1) {
        AppendTag(1, 5, &inner);
        AppendFixed(static_cast<float>(value), &inner);
      } else {
        AppendTag(1, 0, &inner);
        AppendVarint(static_cast<uint64_t>(value), &inner);
      }
      AppendTag(number, 2, out);
      AppendVarint(inner.size(), out);
      out->append(inner);
      break;
    }
  }
}

// Each field alone, then all of them in ascending order, which is also how they are written back.
template <typename Message>
void ExpectStoredLayout(const std::vector<Field<Message>>& fields) {
  const Message absent;
  std::string all;
  for (const Field<Message>& field : fields) {
    SCOPED_TRACE(Message().GetTypeName() + " field " + std::to_string(field.number));
    EXPECT_FLOAT_EQ(field.read(absent), field.default_value);
    std::string one;
    AppendField(field.number, field.kind, &one);
    Message message;
    ASSERT_TRUE(message.ParseFromString(one));
    EXPECT_FLOAT_EQ(field.read(message), StoredValue(field.number, field.kind));
    EXPECT_EQ(message.SerializeAsString(), one);
    all += one;
  }
  Message message;
  ASSERT_TRUE(message.ParseFromString(all));
  EXPECT_EQ(message.SerializeAsString(), all);
  EXPECT_TRUE(message.unknown_fields().empty()) << Message().GetTypeName();
}

TEST(StoredFieldsTest, FaceAndColourSelectionParametersKeepTheirNumbersAndDefaults) {
  using namespace kelvra_editing_auto_enhance;
  using kelvra_editing_algorithms_face_color::FaceColorCorrectionParams;
  using kelvra_editing_algorithms_face_color::XZScalesFaceColorCorrectionParams;
  using kelvra_editing_algorithms_face_color::XZScalesFaceColorCorrectionParamsRanges;

  ExpectStoredLayout<FaceColorCorrectionFilterInternalParams>({
      {2, Kind::kFloat, [](auto& m) { return m.float_2(); }, 0.5},
  });
  ExpectStoredLayout<FaceColorCorrectionParams>({
      {1, Kind::kBool, [](auto& m) { return m.enum_1(); }, 0},
  });
  ExpectStoredLayout<XZScalesFaceColorCorrectionParams>({
      {1, Kind::kFloat, [](auto& m) { return m.x_scale(); }, 1},
      {2, Kind::kFloat, [](auto& m) { return m.z_scale(); }, 1},
  });
  ExpectStoredLayout<XZScalesFaceColorCorrectionParamsRanges>({
      {1, Kind::kFloat, [](auto& m) { return m.min_x_scale(); }, 0.5},
      {2, Kind::kFloat, [](auto& m) { return m.max_x_scale(); }, 2},
      {3, Kind::kFloat, [](auto& m) { return m.min_z_scale(); }, 0.5},
      {4, Kind::kFloat, [](auto& m) { return m.max_z_scale(); }, 3},
  });
  ExpectStoredLayout<SofteningParamsRanges>({
      {1, Kind::kFloat, [](auto& m) { return m.float_1(); }, 0},
      {2, Kind::kFloat, [](auto& m) { return m.float_2(); }, 1},
      {3, Kind::kFloat, [](auto& m) { return m.float_3(); }, 0},
      {4, Kind::kFloat, [](auto& m) { return m.float_4(); }, 1},
      {5, Kind::kFloat, [](auto& m) { return m.float_5(); }, 0},
      {6, Kind::kFloat, [](auto& m) { return m.float_6(); }, 0},
  });
  ExpectStoredLayout<SkinSoftenerFilterInternalParams>({
      {2, Kind::kFloat, [](auto& m) { return m.float_2(); }, 0.5},
      {3, Kind::kFloat, [](auto& m) { return m.float_3(); }, 0},
      {4, Kind::kFloat, [](auto& m) { return m.float_4(); }, 0},
  });
  ExpectStoredLayout<TeethWhiteningFilterInternalParams>({
      {1, Kind::kFloat, [](auto& m) { return m.float_1(); }, 0.5},
  });
  ExpectStoredLayout<RedeyeFilterInternalParams>({
      {2, Kind::kBool, [](auto& m) { return m.bool_2(); }, 0},
      {3, Kind::kInt32, [](auto& m) { return m.int32_3(); }, 0},
      {4, Kind::kInt32, [](auto& m) { return m.int32_4(); }, 0},
      {5, Kind::kBool, [](auto& m) { return m.bool_5(); }, 1},
  });
  ExpectStoredLayout<HSVAdjustFilterParams>({
      {1, Kind::kFloat, [](auto& m) { return m.float_1(); }, 0},
      {2, Kind::kFloat, [](auto& m) { return m.float_2(); }, 0.08333f},
      {3, Kind::kFloat, [](auto& m) { return m.float_3(); }, 0.25},
      {4, Kind::kFloat, [](auto& m) { return m.float_4(); }, 0},
      {5, Kind::kFloat, [](auto& m) { return m.float_5(); }, 1},
      {6, Kind::kFloat, [](auto& m) { return m.float_6(); }, 1},
      {7, Kind::kFloat, [](auto& m) { return m.float_7(); }, 7},
  });
  ExpectStoredLayout<HSVAdjustFilterParamsRanges>({
      {1, Kind::kFloat, [](auto& m) { return m.float_1(); }, 0},
      {2, Kind::kFloat, [](auto& m) { return m.float_2(); }, 1},
      {3, Kind::kFloat, [](auto& m) { return m.float_3(); }, 0},
      {4, Kind::kFloat, [](auto& m) { return m.float_4(); }, 1},
      {5, Kind::kFloat, [](auto& m) { return m.float_5(); }, 0},
      {6, Kind::kFloat, [](auto& m) { return m.float_6(); }, 1},
      {7, Kind::kFloat, [](auto& m) { return m.float_7(); }, -180},
      {8, Kind::kFloat, [](auto& m) { return m.float_8(); }, 180},
      {9, Kind::kFloat, [](auto& m) { return m.float_9(); }, 0},
      {10, Kind::kFloat, [](auto& m) { return m.float_10(); }, 1.8f},
      {11, Kind::kFloat, [](auto& m) { return m.float_11(); }, 0},
      {12, Kind::kFloat, [](auto& m) { return m.float_12(); }, 10},
      {13, Kind::kFloat, [](auto& m) { return m.float_13(); }, 0},
      {14, Kind::kFloat, [](auto& m) { return m.float_14(); }, 10},
  });
  ExpectStoredLayout<SelectiveColorPopFilterInternalParams>({
      {2, Kind::kFloat, [](auto& m) { return m.float_2(); }, 0.5},
  });
  // The ranges of one slider: a lower and an upper bound.
  const auto bounds = [](const auto& ranges) {
    return std::pair(ranges.float_1(), ranges.float_2());
  };
  EXPECT_EQ(bounds(FaceColorCorrectionFilterInternalParamsRanges()), std::pair(0.0f, 1.0f));
  EXPECT_EQ(bounds(SkinSoftenerFilterInternalParamsRanges()), std::pair(0.0f, 1.0f));
  EXPECT_EQ(bounds(TeethWhiteningFilterInternalParamsRanges()), std::pair(0.0f, 1.0f));
  EXPECT_EQ(bounds(SelectiveColorPopFilterInternalParamsRanges()), std::pair(0.0f, 1.0f));
}

TEST(StoredFieldsTest, ExposureScoresKeepTheirNumbers) {
  using namespace image_content;
  ExpectStoredLayout<ClippedPixelsScore>({
      {1, Kind::kFloat, [](auto& m) { return m.float_1(); }, 0},
      {2, Kind::kFloat, [](auto& m) { return m.float_2(); }, 0},
      {3, Kind::kFloat, [](auto& m) { return m.float_3(); }, 0},
  });
  ExpectStoredLayout<TonalDistributionScore>({
      {1, Kind::kInt32, [](auto& m) { return m.int32_1(); }, 0},
      {2, Kind::kInt32, [](auto& m) { return m.int32_2(); }, 0},
      {4, Kind::kFloat, [](auto& m) { return m.float_4(); }, 0},
  });
  ExpectStoredLayout<HistogramDistributionScore>({
      {1, Kind::kFloat, [](auto& m) { return m.float_1(); }, 0},
      {2, Kind::kFloat, [](auto& m) { return m.float_2(); }, 0},
      {3, Kind::kInt32, [](auto& m) { return m.int32_3_size() ? m.int32_3(0) : 0; }, 0},
  });
  ExpectStoredLayout<RegionExposureQualityScore>({
      {1, Kind::kFloat, [](auto& m) { return m.float_1(); }, 0},
      {2, Kind::kSubFloat1, [](auto& m) { return m.clipped_pixels_score_2().float_1(); }, 0},
      {3, Kind::kSubFloat1, [](auto& m) { return m.clipped_pixels_score_3().float_1(); }, 0},
      {4, Kind::kSubFloat1, [](auto& m) { return m.clipped_pixels_score_4().float_1(); }, 0},
      {5, Kind::kSubInt1, [](auto& m) { return m.tonal_distribution_score_5().int32_1(); }, 0},
      {6, Kind::kSubInt1, [](auto& m) { return m.tonal_distribution_score_6().int32_1(); }, 0},
      {7, Kind::kSubInt1, [](auto& m) { return m.tonal_distribution_score_7().int32_1(); }, 0},
      {8, Kind::kSubFloat1, [](auto& m) { return m.histogram_distribution_score_8().float_1(); },
       0},
      {9, Kind::kSubFloat1, [](auto& m) { return m.histogram_distribution_score_9().float_1(); },
       0},
      {10, Kind::kSubFloat1, [](auto& m) { return m.histogram_distribution_score_10().float_1(); },
       0},
  });
  ExpectStoredLayout<ExposureQualityScore>({
      {1, Kind::kFloat, [](auto& m) { return m.float_1(); }, 0},
      {2, Kind::kSubFloat1, [](auto& m) { return m.region_exposure_quality_score_2().float_1(); },
       0},
      {3, Kind::kFloat, [](auto& m) { return m.float_3(); }, 0},
      {4, Kind::kFloat, [](auto& m) { return m.float_4(); }, 0},
      {5, Kind::kSubFloat1,
       [](auto& m) {
         return m.region_exposure_quality_score_5_size()
                    ? m.region_exposure_quality_score_5(0).float_1()
                    : 0;
       },
       0},
  });

  // Field 3 is not declared in a tonal score: it is carried, not read into field 4.
  std::string undeclared;
  AppendField(3, Kind::kFloat, &undeclared);
  TonalDistributionScore tonal;
  ASSERT_TRUE(tonal.ParseFromString(undeclared));
  EXPECT_FALSE(tonal.has_float_4());
  EXPECT_EQ(tonal.SerializeAsString(), undeclared);
}

TEST(StoredFieldsTest, NoiseProfilesKeepTheirNumbers) {
  using namespace kelvra_editing_signals;
  std::vector<Field<Feature>> feature;
  const std::vector<std::function<double(const Feature&)>> readers = {
      [](auto& m) { return m.int32_1(); },  [](auto& m) { return m.int32_2(); },
      [](auto& m) { return m.int32_3(); },  [](auto& m) { return m.int32_4(); },
      [](auto& m) { return m.float_5(); },  [](auto& m) { return m.float_6(); },
      [](auto& m) { return m.float_7(); },  [](auto& m) { return m.float_8(); },
      [](auto& m) { return m.float_9(); },  [](auto& m) { return m.float_10(); },
      [](auto& m) { return m.float_11(); }, [](auto& m) { return m.int32_12(); },
      [](auto& m) { return m.float_13(); }, [](auto& m) { return m.float_14(); },
      [](auto& m) { return m.float_15(); },
  };
  for (int number = 1; number <= 15; ++number) {
    const bool is_int = number <= 4 || number == 12;
    feature.push_back({number, is_int ? Kind::kInt32 : Kind::kFloat, readers[number - 1], 0});
  }
  ExpectStoredLayout<Feature>(feature);
  ExpectStoredLayout<NoiseProfile>({
      {1, Kind::kDouble, [](auto& m) { return m.double_1(); }, 0},
      {2, Kind::kDouble, [](auto& m) { return m.double_2(); }, 0},
      {3, Kind::kDouble, [](auto& m) { return m.double_3(); }, 0},
      {4, Kind::kSubInt1, [](auto& m) { return m.feature_4_size() ? m.feature_4(0).int32_1() : 0; },
       0},
  });
}

}  // namespace
