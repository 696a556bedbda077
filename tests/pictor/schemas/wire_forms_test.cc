// How the smaller schemas read and write the forms a stored record may hold: invalid enumeration
// values, packed lists, undeclared numbers and out-of-range booleans. Each case fails when a field
// is declared with another type, label or number.
#include <google/protobuf/message_lite.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "pictor/schemas/auto_enhance.pb.h"
#include "pictor/schemas/auto_enhance_data.pb.h"
#include "pictor/schemas/auto_enhance_settings.pb.h"
#include "pictor/schemas/compact_face_params.pb.h"
#include "pictor/schemas/edit_list.pb.h"
#include "pictor/schemas/exposure_quality_score.pb.h"
#include "pictor/schemas/face.pb.h"
#include "pictor/schemas/face_color_correction_params.pb.h"
#include "pictor/schemas/face_color_profile.pb.h"
#include "pictor/schemas/face_decoration.pb.h"
#include "pictor/schemas/face_filter_params.pb.h"
#include "pictor/schemas/filter_params_base.pb.h"
#include "pictor/schemas/gaussian_model_data.pb.h"
#include "pictor/schemas/noise_profile.pb.h"
#include "pictor/schemas/skin_color_statistics.pb.h"
#include "pictor/schemas/teeth_whitening_model_data.pb.h"
#include "pictor/schemas/tone_filter_params.pb.h"

namespace {

using namespace std::string_literals;
using google::protobuf::MessageLite;

const std::string kFloat = "\x00\x00\x80\x3F"s;                   // 1.0
const std::string kDouble = "\x00\x00\x00\x00\x00\x00\xF0\x3F"s;  // 1.0
const std::string kMinusOne = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"s;

TEST(WireFormsTest, RecordsComeBackInTheFormsTheirSchemasWrite) {
  struct Case {
    const char* what;
    const MessageLite& prototype;
    std::string given;
    std::string written;
  };
  const Case cases[] = {
      {"auto-enhance data, empty", kelvra_editing_filters::AutoEnhanceData::default_instance(), "",
       ""},
      {"auto-enhance data, setting 0", kelvra_editing_filters::AutoEnhanceData::default_instance(),
       "\x30\x00"s, "\x30\x00"s},
      {"auto-enhance data, invalid setting",
       kelvra_editing_filters::AutoEnhanceData::default_instance(), "\x30\x03", "\x30\x03"},
      {"face colour profile, packed with an invalid value",
       kelvra_editing_algorithms_face_color::FaceColorProfile::default_instance(),
       "\x1A\x03\x01\x03\x02", "\x18\x01\x18\x02\x18\x03"},
      {"independent Gaussian, three floats",
       kelvra_editing_algorithms_face_color::IndependentGaussianModelData::default_instance(),
       "\x0D" + kFloat + "\x0D" + kFloat + "\x0D" + kFloat,
       "\x0D" + kFloat + "\x0D" + kFloat + "\x0D" + kFloat},
      {"compact landmark, invalid type",
       kelvra_editing_core::CompactFaceParams::Landmark::default_instance(), "\x10\x07",
       "\x10\x07"},
      {"compact face, empty", kelvra_editing_core::CompactFaceParams::default_instance(), "", ""},
      {"face detection options, empty",
       kelvra_vision_service_face::FaceDetectionOptions::default_instance(), "", ""},
      {"auto-enhance parameters, bool as 5",
       kelvra_editing_auto_enhance::AutoEnhanceParams::default_instance(), "\x18\x05", "\x18\x01"},
      {"auto-enhance parameters, field 26 after 27",
       kelvra_editing_auto_enhance::AutoEnhanceParams::default_instance(),
       "\xD0\x01\x01\xD8\x01\x01", "\xD8\x01\x01\xD0\x01\x01"},
      {"face decoration, invalid value",
       kelvra_editing_face_decoration::FaceDecorationParams::default_instance(), "\x08\x01",
       "\x08\x01"},
      {"histogram score, packed list",
       image_content::HistogramDistributionScore::default_instance(), "\x1A\x03\x01\x02\x03",
       "\x18\x01\x18\x02\x18\x03"},
      {"region score, undeclared field 11",
       image_content::RegionExposureQualityScore::default_instance(), "\x58\x01\x52\x02\x08\x01"s,
       "\x52\x02\x08\x01\x58\x01"s},
      {"tonal score, negative", image_content::TonalDistributionScore::default_instance(),
       "\x08" + kMinusOne, "\x08" + kMinusOne},
      {"skin statistics, bool as 2",
       kelvra_editing_auto_enhance::SkinColorStatistics::default_instance(), "\x20\x02",
       "\x20\x01"},
      {"skin results, two empty elements",
       kelvra_editing_auto_enhance::SkinColorAnalysisResults::default_instance(),
       "\x0A\x00\x0A\x00"s, "\x0A\x00\x0A\x00"s},
      {"noise feature, negative", kelvra_editing_signals::Feature::default_instance(),
       "\x60" + kMinusOne, "\x60" + kMinusOne},
      {"teeth model, packed flags",
       kelvra_editing_signals_teeth_whitening::TeethWhiteningModelData::default_instance(),
       "\x1A\x03\x00\x05\x01"s, "\x18\x00\x18\x01\x18\x01"s},
      {"teeth model, second list first",
       kelvra_editing_signals_teeth_whitening::TeethWhiteningModelData::default_instance(),
       "\x12\x00\x0A\x00"s, "\x0A\x00\x12\x00"s},
      {"dependent Gaussian, packed floats",
       kelvra_editing_algorithms_face_color::DependentGaussianModelData::default_instance(),
       "\x12\x0C" + kFloat + kFloat + kFloat, "\x15" + kFloat + "\x15" + kFloat + "\x15" + kFloat},
      {"dependent Gaussian, field 5",
       kelvra_editing_algorithms_face_color::DependentGaussianModelData::default_instance(),
       "\x28\x07", "\x28\x07"},
      {"tonal structure, invalid enumerations",
       kelvra_editing_auto_enhance::LSCTonalStructureFilterInternalParams::default_instance(),
       "\x40\x02\x38\x03", "\x40\x02\x38\x03"},
      {"auto rectify, packed doubles",
       kelvra_editing_auto_enhance::AutoRectifyFilterInternalParams::default_instance(),
       "\x0A\x18" + kDouble + kDouble + kDouble,
       "\x09" + kDouble + "\x09" + kDouble + "\x09" + kDouble},
      {"settings scope, any record", kelvra_editing_auto_enhance::Enums::default_instance(),
       "\x08\x05\x15" + kFloat + "\x1A\x01\x00"s, "\x08\x05\x15" + kFloat + "\x1A\x01\x00"s},
      {"face colour correction, invalid enumeration",
       kelvra_editing_algorithms_face_color::FaceColorCorrectionParams::default_instance(),
       "\x08\x02", "\x08\x02"},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<MessageLite> message(c.prototype.New());
    ASSERT_TRUE(message->ParseFromString(c.given)) << c.what;
    EXPECT_EQ(message->SerializeAsString(), c.written) << c.what;
  }
}

TEST(WireFormsTest, InvalidValuesReadAsTheirDefaults) {
  kelvra_editing_filters::AutoEnhanceData data;
  ASSERT_TRUE(data.ParseFromString("\x30\x03"));
  EXPECT_FALSE(data.has_enum_6());
  EXPECT_EQ(data.enum_6(), 1);

  kelvra_editing_core::CompactFaceParams face;
  EXPECT_EQ(face.detection_bounding_box().top_left().x(), 0);
  kelvra_editing_core::CompactFaceParams::ExtendedLandmark landmark;
  EXPECT_EQ(landmark.type(), 15000);

  kelvra_vision_service_face::FaceDetectionOptions options;
  EXPECT_EQ(options.uint32_1(), 25);
  EXPECT_EQ(options.uint32_2(), 1000);
  EXPECT_EQ(options.float_3(), 20.0f);

  kelvra_editing_auto_enhance::AutoEnhanceParams params;
  EXPECT_EQ(params.enum_21(), 1);

  kelvra_editing_auto_enhance::LSCTonalStructureFilterInternalParams tonal;
  ASSERT_TRUE(tonal.ParseFromString("\x40\x01\x38\x03"));
  EXPECT_TRUE(tonal.has_enum_8());
  EXPECT_FALSE(tonal.has_enum_7());

  kelvra_editing_auto_enhance::RedeyeFilterInternalParams redeye;
  EXPECT_TRUE(redeye.bool_5());
  EXPECT_EQ(redeye.SerializeAsString(), "");
}

TEST(WireFormsTest, RedEyesWithoutTheirFourValuesAreRefused) {
  const std::string three = "\x0D" + kFloat + "\x15" + kFloat + "\x25" + kFloat;
  const std::string four = three + "\x1D" + kFloat;
  kelvra_editing_auto_enhance::RedeyeFilterInternalParams redeye;
  EXPECT_TRUE(redeye.ParseFromString("\x0A\x14" + four + "\x0A\x14" + four));
  EXPECT_EQ(redeye.parameters_per_redeye_1_size(), 2);
  EXPECT_FALSE(redeye.ParseFromString("\x0A\x14" + four + "\x0A\x0F" + three));
}

TEST(WireFormsTest, FaceRecordsWithoutTheirRequiredFieldsFailAnEditList) {
  kelvra_vision_service_face::FaceParams face;
  face.mutable_bounding_box()->set_int32_1(1);
  face.mutable_bounding_box()->set_int32_2(2);
  face.mutable_bounding_box()->set_int32_3(3);
  kelvra_editing_filters::EditList list;
  *list.mutable_edit_list_data()->mutable_face_data()->add_faces() = face;
  EXPECT_FALSE(kelvra_editing_filters::EditList().ParseFromString(list.SerializePartialAsString()));
  list.mutable_edit_list_data()
      ->mutable_face_data()
      ->mutable_faces(0)
      ->mutable_bounding_box()
      ->set_int32_4(4);
  EXPECT_TRUE(kelvra_editing_filters::EditList().ParseFromString(list.SerializePartialAsString()));

  // A landmark type of no valid value leaves the required field absent.
  kelvra_vision_service_face::FaceParams::LandmarkPosition position;
  EXPECT_FALSE(position.ParseFromString("\x08\x01\x10\x02\x18\x07"));
  EXPECT_TRUE(position.ParsePartialFromString("\x08\x01\x10\x02\x18\x07"));
  EXPECT_FALSE(position.has_landmark_type());
  EXPECT_EQ(position.SerializePartialAsString(), "\x08\x01\x10\x02\x18\x07");
}

// An invalid enumeration value is kept as an unsigned 32-bit varint, whatever form it came in: a
// negative one takes five bytes where it arrived in ten, one, packed or unpacked.
TEST(WireFormsTest, InvalidNegativeEnumerationsAreKeptInFiveBytes) {
  const std::string kKept = "\xFF\xFF\xFF\xFF\x0F"s;  // -1 as an unsigned 32-bit varint
  struct Case {
    const char* what;
    const MessageLite& prototype;
    std::string given;
    std::string written;
  };
  const Case cases[] = {
      {"edit list rotation", kelvra_editing_filters::EditList::default_instance(),
       "\x20" + kMinusOne, "\x20" + kKept},
      {"edit list rotation, already narrow", kelvra_editing_filters::EditList::default_instance(),
       "\x20" + kKept, "\x20" + kKept},
      {"filter type", kelvra_editing_filters::FilterParams::default_instance(), "\x20" + kMinusOne,
       "\x20" + kKept},
      {"attributes, one per tag", kelvra_editing_filters::FilterAttributes::default_instance(),
       "\x08\x01\x08" + kMinusOne, "\x08\x01\x08" + kKept},
      {"attributes, packed", kelvra_editing_filters::FilterAttributes::default_instance(),
       "\x0A\x0B\x01" + kMinusOne, "\x08\x01\x08" + kKept},
      {"auto-enhance data setting", kelvra_editing_filters::AutoEnhanceData::default_instance(),
       "\x30" + kMinusOne, "\x30" + kKept},
      {"auto-enhance parameters setting",
       kelvra_editing_auto_enhance::AutoEnhanceParams::default_instance(), "\xA8\x01" + kMinusOne,
       "\xA8\x01" + kKept},
      {"face colour profile, packed",
       kelvra_editing_algorithms_face_color::FaceColorProfile::default_instance(),
       "\x1A\x0B\x01" + kMinusOne, "\x18\x01\x18" + kKept},
      {"above 32 bits, invalid low word", kelvra_editing_filters::EditList::default_instance(),
       "\x20\x87\x80\x80\x80\x10"s, "\x20\x07"s},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<MessageLite> message(c.prototype.New());
    ASSERT_TRUE(message->ParseFromString(c.given)) << c.what;
    EXPECT_EQ(message->SerializeAsString(), c.written) << c.what;
  }
}

}  // namespace
