#include "pictor/face_toolkit/vfv/cue_models.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/vop/vector_maps.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::BinaryOf;
using test_support::Bytes;
using test_support::ErrorOf;
using test_support::Header;
using test_support::Parse;
using test_support::TextOf;

class CueModels : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    vop_initLib();
    vfv_initLib();
  }
};

vfv_CueInfo Cue(float x, int32_t levels = 2, int32_t spin = 8) {
  vfv_CueInfo cue;
  cue.posE = {x, -3.25f, 1.5f};
  cue.surfaceE = {0.25f, -0.5f, -0.75f};
  cue.kE = 1.5f;
  cue.factorE = 0.7071f;
  cue.sigmaE = 6.2832f;
  cue.radiusE = 8;
  cue.angE = 12.5f;
  cue.axpE = 1;
  cue.levelsE = levels;
  cue.spinE = spin;
  cue.precE = 50;
  cue.scoreE = 0.875f;
  return cue;
}

TEST_F(CueModels, EffectiveRadiusIsWhereTheWidestEnvelopeFallsToOneOverPrecision) {
  vfv_CueInfo cue;
  cue.kE = 0.25f;
  cue.factorE = 0.5f;
  cue.levelsE = 3;
  cue.sigmaE = 6.283f;
  cue.precE = 100;
  const auto expected = static_cast<float>(6.283 * std::sqrt(2 * std::log(100.0)) / 0.0625);
  EXPECT_FLOAT_EQ(cue.effRadius(), expected);
  EXPECT_NEAR(cue.effRadius(), 305.1f, 0.05f);
  cue.precE = 0;
  EXPECT_FLOAT_EQ(cue.effRadius(), expected);
  cue.precE = 0.5f;
  EXPECT_EQ(ErrorOf([&] { cue.effRadius(); }),
            "ert_Error float vfv_CueInfo::effRadius() const:\nprecision < 1");
}

TEST_F(CueModels, MirrorTurnsTheCueAboutAVerticalLine) {
  vfv_CueInfo cue = Cue(10);
  cue.mirror(4);
  EXPECT_EQ(cue.spinE, -8);
  EXPECT_FLOAT_EQ(cue.posE.x, -2);
  EXPECT_FLOAT_EQ(cue.posE.y, -3.25f);
  EXPECT_FLOAT_EQ(cue.surfaceE.x, -0.25f);
  EXPECT_FLOAT_EQ(cue.surfaceE.y, -0.5f);
  EXPECT_FLOAT_EQ(cue.angE, -12.5f);
  EXPECT_FLOAT_EQ(cue.kE, 1.5f);

  vfv_CueInfo twice = Cue(10.37f);
  twice.mirror(0);
  twice.mirror(0);
  EXPECT_EQ(BinaryOf(twice), BinaryOf(Cue(10.37f)));
}

TEST_F(CueModels, CueTextIsOneLineRoundedAsItsFormatSays) {
  vfv_CueInfo cue = Cue(10.123f);
  cue.mapE.create<vop_ScaleVecMap>().factorE = 2;
  const std::string text = TextOf(cue);
  EXPECT_EQ(text.substr(0, text.find(" map= ")),
            "vfv_CueInfo 1.03 score=0.875 pos=(+10.12, -3.25, +1.50) "
            "surface=(+0.250,-0.500,-0.750) k=1.500 factor=0.707 sigma=6.283 radius=8.000 "
            "ang= 12.5 axp=1.000 prec= 50.0 levels=2 spin=8");
  EXPECT_EQ(text.find('\n'), std::string::npos);

  const auto read = Parse<vfv_CueInfo>(text);
  EXPECT_FLOAT_EQ(read.posE.x, 10.12f);
  EXPECT_FLOAT_EQ(read.factorE, 0.707f);
  EXPECT_FLOAT_EQ(read.sigmaE, 6.283f);
  EXPECT_EQ(read.spinE, 8);
  EXPECT_TRUE(read.ivmapE.empty());
  ASSERT_NE(read.mapE.as<vop_ScaleVecMap>(), nullptr);
  EXPECT_FLOAT_EQ(read.mapE.as<vop_ScaleVecMap>()->factorE, 2);

  // Without sigma and radius, neither is written, and reading leaves both alone.
  vfv_CueInfo bare = Cue(1);
  bare.sigmaE = 0;
  bare.radiusE = 0;
  const std::string bareText = TextOf(bare);
  EXPECT_EQ(bareText.find("sigma="), std::string::npos);
  EXPECT_EQ(bareText.find("radius="), std::string::npos);
  vfv_CueInfo target = Cue(1);
  esm_InMemStream in(bareText);
  target.read(in);
  EXPECT_FLOAT_EQ(target.sigmaE, 6.2832f);
  EXPECT_FLOAT_EQ(target.radiusE, 8);
}

TEST_F(CueModels, CueTextOfTheFirstVersionHasItsOwnLabels) {
  const auto cue = Parse<vfv_CueInfo>(
      "vfv_CueInfo 1.00 position = ( 1, 2, 3 ) surface = ( 0, 0, -1 ) k abs = 0.5 factor = 0.7 "
      "levels = 3 spin = -6 score = 0.25");
  EXPECT_FLOAT_EQ(cue.posE.y, 2);
  EXPECT_FLOAT_EQ(cue.surfaceE.z, -1);
  EXPECT_FLOAT_EQ(cue.kE, 0.5f);
  EXPECT_FLOAT_EQ(cue.sigmaE, 0);  // absent
  EXPECT_EQ(cue.levelsE, 3);
  EXPECT_EQ(cue.spinE, -6);
  EXPECT_FLOAT_EQ(cue.scoreE, 0.25f);
}

TEST_F(CueModels, BinaryCuesReadEveryVersion) {
  vfv_CueInfo cue = Cue(3);
  cue.mapE.create<vop_ScaleVecMap>().factorE = 3;
  cue.ivmapE.create<vop_ScaleVecMap>();  // any object stands in a reference
  const auto read = Parse<vfv_CueInfo>(BinaryOf(cue));
  EXPECT_EQ(BinaryOf(read), BinaryOf(cue));

  // Version 1.02 has the vector map but no image map; 1.01 neither, nor radius, ang and axp.
  const uint32_t id = vfv_CueInfo::staticClassId().id();
  const std::string numbers = Bytes(1.0f, 2.0f, 3.0f, 0.0f, 0.0f, -1.0f, 0.5f, 0.7f, 6.0f);
  const std::string tail = Bytes(int32_t{2}, int32_t{4}, 100.0f, 0.5f);
  const std::string map = BinaryOf(cue.mapE);
  const auto v102 = Parse<vfv_CueInfo>(Header(id) + Bytes(int32_t{102}) + numbers +
                                       Bytes(9.0f, 45.0f, 1.0f) + tail + map);
  EXPECT_FLOAT_EQ(v102.radiusE, 9);
  EXPECT_FLOAT_EQ(v102.angE, 45);
  EXPECT_EQ(v102.spinE, 4);
  EXPECT_TRUE(v102.ivmapE.empty());
  ASSERT_NE(v102.mapE.as<vop_ScaleVecMap>(), nullptr);
  EXPECT_FLOAT_EQ(v102.mapE.as<vop_ScaleVecMap>()->factorE, 3);

  const auto v101 = Parse<vfv_CueInfo>(Header(id) + Bytes(int32_t{101}) + numbers + tail);
  EXPECT_FLOAT_EQ(v101.sigmaE, 6);
  EXPECT_FLOAT_EQ(v101.radiusE, 0);
  EXPECT_FLOAT_EQ(v101.precE, 100);
  EXPECT_TRUE(v101.mapE.empty());
}

TEST_F(CueModels, SymmetricModelPairsEveryCueWithItsMirror) {
  ebs_ObjectRef list;
  auto& cues = list.create<vfv_CueInfoList>();
  cues.listE.append(Cue(1, 2, 8));
  cues.listE.append(Cue(2, 3, -4));
  cues.listE.append(Cue(5, 1, 6));
  EXPECT_EQ(cues.size(), 3);
  EXPECT_EQ(cues.cueSize(1), 12);
  EXPECT_EQ(cues.totalSize(), 16 + 12 + 6);

  const vfv_SymCueModel sym(list, 0);
  EXPECT_EQ(sym.size(), 6);
  EXPECT_EQ(sym.totalSize(), 68);
  EXPECT_EQ(sym.cueSize(3), 12);
  const vfv_CueInfo four = sym.cueInfo(4);
  const vfv_CueInfo five = sym.cueInfo(5);
  EXPECT_FLOAT_EQ(four.posE.x, 5);
  EXPECT_FLOAT_EQ(five.posE.x, -5);
  EXPECT_EQ(five.spinE, -6);
  EXPECT_FLOAT_EQ(five.angE, -12.5f);

  // The view shares the model: a change to it shows at once.
  cues.listE[2].object<vfv_CueInfo>().posE.x = 7;
  EXPECT_FLOAT_EQ(sym.cueInfo(5).posE.x, -7);

  vfv_SymCueModel shifted(list, 10);
  EXPECT_FLOAT_EQ(shifted.cueInfo(1).posE.x, 19);
}

TEST_F(CueModels, ModelsRoundTripAndRefuseOtherClasses) {
  vfv_SymCueModel sym;
  auto& cues = sym.baseModelE.create<vfv_CueInfoList>();
  cues.listE.append(Cue(1));
  cues.listE.append(Cue(2));
  sym.xCenterE = 2.5f;
  for (const esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const std::string bytes = test_support::Written(sym, type);
    const auto read = Parse<vfv_SymCueModel>(bytes);
    EXPECT_EQ(test_support::Written(read, type), bytes);
    EXPECT_FLOAT_EQ(read.cueInfo(3).posE.x, 3);
  }
  EXPECT_EQ(TextOf(vfv_CueInfoList()),
            "vfv_CueInfoList 1.00\nlist = ebs_ObjectList \nend_of_list\n\n");

  vfv_CueInfo cue;
  EXPECT_EQ(ErrorOf([&] { cue = vop_ScaleVecMap(); }),
            "ert_Error ebs_Object& vfv_CueInfo::operator=( const ebs_Object& objectA ) : cannot "
            "convert class 'vop_ScaleVecMap&' into 'vfv_CueInfo&'");
  EXPECT_EQ(ErrorOf([&] { sym = cues; }),
            "ert_Error ebs_Object& vfv_SymCueModel::operator=( const ebs_Object& objectA ) : "
            "cannot convert class 'vfv_CueInfoList&' into 'vfv_SymCueModel&'");
  EXPECT_TRUE(sym == cues);  // any cue model
  EXPECT_FALSE(sym == cue);
  EXPECT_TRUE(cue == Cue(3));
}

}  // namespace
}  // namespace pictor
