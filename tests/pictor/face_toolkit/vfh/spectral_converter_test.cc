#include "pictor/face_toolkit/vfh/spectral_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ets/compact/compact_vec.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"
#include "pictor/face_toolkit/vfh/bit_cues.h"
#include "pictor/face_toolkit/vfr/siv_cue.h"
#include "tests/pictor/face_toolkit/vfh/pictures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Maps a vector to the single value scale x (sum of its elements) + offset.
class SumMap : public ets_VectorMap {
  EBS_CLASS(SumMap, ets_VectorMap);

 public:
  SumMap() = default;
  SumMap(float scale, float offset) : scaleE(scale), offsetE(offset) {}
  const ets_VectorMap& map(const ets_FloatVec& in, ets_FloatVec& out) const override {
    float sum = 0;
    for (const float value : in) sum += value;
    out.size(1);
    out[0] = scaleE * sum + offsetE;
    return *this;
  }
  float scaleE = 1;
  float offsetE = 0;
};

EBS_DEFINE_UNLISTED_CLASS(SumMap);
void SumMap::describe(ebs_Schema<Self>& s) {
  s.field("scale = ", &Self::scaleE);
  s.field("offset = ", &Self::offsetE);
}

namespace {

// Eyes 40 apart and three patch nodes (flag 0) between them and below.
egp_SpatialGraph Reference() {
  egp_SpatialGraph graph;
  graph.appendNode(0, ets_Float3DVec(40, 50, 0)).bfE.setBit(0);
  graph.appendNode(1, ets_Float3DVec(80, 50, 0)).bfE.setBit(0);
  graph.appendNode(2, ets_Float3DVec(60, 80, 0)).bfE.setBit(0);
  return graph;
}

epi_CommonDCR Carrier(uint32_t seed = 1) {
  epi_CommonDCR carrier;
  carrier.approved(true);
  carrier.imageID(3);
  carrier.confidence(0.9f);
  carrier.setObject(epi_MAIN_BYTE_IMAGE, NoisePicture(seed, 160, 160));
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, Reference());
  return carrier;
}

vfh_Converter Converter() {
  vfh_Converter converter;
  converter.refGraphE = Reference();
  converter.eyeDistanceE = 40;
  converter.patchWidthE = 16;
  converter.cueBitsE = vfh_Converter::kFloatBits;
  return converter;
}

ebs_FloatArr Floats(std::initializer_list<float> values) {
  ebs_FloatArr arr;
  for (const float value : values) arr.append(value);
  return arr;
}

const evc_Cue& Convert(const vfh_Converter& converter, epi_CommonDCR carrier,
                       epi_CommonDCR& result) {
  converter.in(carrier);
  result = converter.out();
  return ebs_checkedCast<evc_IdCue>(result.item(epi_MAIN_VISUAL_CUE)).cue();
}

float Length(const ets_FloatVec& vec) {
  return std::sqrt(ebs_dotProduct(vec.data(), vec.data(), vec.size()));
}

TEST(SpectralBand, WeightsTheUpperHalfOfTheSpectrumByRadius) {
  eim_FloatImage ones;
  ones.size(16, 16);
  std::fill_n(ones.data(), 256, 1.0f);
  const ets_FloatVec all = vfh_spectralBand(ones, 8, 0, 6.28319f);
  ASSERT_EQ(all.size(), 128);  // 8 rows of 16, every radius at least 1
  for (int32_t k = 0; k < 8; ++k) {
    for (int32_t l = 0; l < 16; ++l) {
      EXPECT_FLOAT_EQ(all[k * 16 + l], std::hypot(8.0f - k, 8.0f - l)) << k << " " << l;
    }
  }
  // Up to pi: radii below 8. The values are the spectrum's, not the radius alone.
  ones.at(3, 7) = 5;
  const ets_FloatVec low = vfh_spectralBand(ones, 8, 0, 3.14159265f);
  std::vector<float> expected;
  for (int32_t k = 0; k < 8; ++k) {
    for (int32_t l = 0; l < 16; ++l) {
      const float r = std::hypot(8.0f - k, 8.0f - l);
      if (r < 8) expected.push_back(r * (k == 7 && l == 3 ? 5 : 1));
    }
  }
  ASSERT_EQ(low.size(), static_cast<int32_t>(expected.size()));
  for (int32_t i = 0; i < low.size(); ++i) EXPECT_FLOAT_EQ(low[i], expected[i]) << i;
}

TEST(SpectralConverter, TakesTheBandOfTheFadedStandardisedPatchAroundEachNode) {
  // The landmarks lie where the reference has them, so the warped face is the picture from the
  // region's corner (32, 42) on: the third patch, around (60, 80), is the picture's 16 x 16
  // section from (52, 72).
  const epi_CommonDCR carrier = Carrier(5);
  const auto& picture = ebs_checkedCast<eim_ByteImage>(carrier.item(epi_MAIN_BYTE_IMAGE));
  eim_FloatImage patch;
  patch.size(16, 16);
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) patch.at(x, y) = picture.at(52 + x, 72 + y);
  }
  patch.fadeToMean().standardize();

  // The magnitudes of the discrete Fourier transform, row k and column l holding the vertical
  // and horizontal frequencies k - 8 and l - 8; of the rows above the centre, every element with
  // its radius below 16, times that radius.
  constexpr double kPi = 3.14159265358979323846;
  std::vector<double> expected;
  for (int32_t k = 0; k < 8; ++k) {
    for (int32_t l = 0; l < 16; ++l) {
      double re = 0;
      double im = 0;
      for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
          const double phase = -2 * kPi * ((k - 8) * y + (l - 8) * x) / 16;
          re += patch.at(x, y) * std::cos(phase);
          im += patch.at(x, y) * std::sin(phase);
        }
      }
      expected.push_back(std::hypot(re, im) * std::hypot(8.0 - k, 8.0 - l));
    }
  }
  double length = 0;
  for (const double value : expected) length += value * value;
  length = std::sqrt(length);

  vfh_Converter converter = Converter();
  converter.warpImageE = true;
  epi_CommonDCR result;
  const auto& cue = ebs_checkedCast<vfr_SivCue>(Convert(converter, carrier, result));
  const auto& vec = cue.vecArrE[2].object<ets_FloatVec>();
  ASSERT_EQ(vec.size(), 128);
  for (int32_t i = 0; i < 128; ++i) EXPECT_NEAR(vec[i], expected[i] / length, 1e-4) << i;
}

TEST(SpectralConverter, MapsEveryVectorThenByItsPatchIndex) {
  // eer 0.3, 0.1, 0.2 keep patches 1 and 2. The uni map makes every vector (5); the map of patch
  // index j then adds j + 1: (7) and (8), which together are scaled to a mean length of 1.
  vfh_Converter converter = Converter();
  converter.eerE = Floats({0.3f, 0.1f, 0.2f});
  converter.cueVectorsE = 2;
  converter.normalizeE = false;
  converter.uniMapE = SumMap(0, 5);
  ebs_ObjectArr maps;
  for (int32_t j = 0; j < 3; ++j) maps.append(SumMap(1, static_cast<float>(j + 1)));
  converter.vectorMapArrE = maps;
  epi_CommonDCR result;
  const auto& cue = ebs_checkedCast<vfr_SivCue>(Convert(converter, Carrier(), result));
  ASSERT_EQ(cue.vecArrE.size(), 2);
  EXPECT_FLOAT_EQ(cue.vecArrE[0].object<ets_FloatVec>()[0], 7.0f * 2 / 15);
  EXPECT_FLOAT_EQ(cue.vecArrE[1].object<ets_FloatVec>()[0], 8.0f * 2 / 15);

  // A map for every patch index is needed, and each must be a vector map.
  maps.size(2, true);
  converter.vectorMapArrE = maps;
  EXPECT_TOOLKIT_ERROR(Convert(converter, Carrier(), result),
                       "vector map arr has no map for patch 2");
  maps.append(ebs_FloatObj(1));
  converter.vectorMapArrE = maps;
  EXPECT_TOOLKIT_ERROR(Convert(converter, Carrier(), result),
                       "vector map (ebs_FloatObj) is no vector map");
}

TEST(SpectralConverter, StoresUnitVectorsWithWeightsOfTheirEqualErrorRates) {
  vfh_Converter converter = Converter();
  converter.eerE = Floats({0.25f, 0.0f, 0.5f});
  converter.thrE = ebs_FloatObj(0.7f);
  epi_CommonDCR result;
  const auto& cue = ebs_checkedCast<vfr_SivCue>(Convert(converter, Carrier(), result));
  ASSERT_EQ(cue.vecArrE.size(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    const auto& vec = cue.vecArrE[i].object<ets_FloatVec>();
    EXPECT_EQ(vec.size(), 128);
    EXPECT_NEAR(Length(vec), 1.0f, 1e-5);
    EXPECT_EQ(cue.thrArrE[i], 0.7f);
  }
  // Raw weights 1/3, 1 and 0, summing to 1.
  EXPECT_FLOAT_EQ(cue.wgtArrE[0], 0.25f);
  EXPECT_FLOAT_EQ(cue.wgtArrE[1], 0.75f);
  EXPECT_FLOAT_EQ(cue.wgtArrE[2], 0.0f);
  EXPECT_EQ(cue.fermiCenterE, 0.5f);
  EXPECT_EQ(cue.fermiFactorE, 4.0f);
  EXPECT_FLOAT_EQ(cue.sim(cue), ets_fastFermi((1.0f - 0.5f) * 4.0f));
}

TEST(SpectralConverter, KeepsThePatchesOfLowestEqualErrorRateInThatOrder) {
  vfh_Converter converter = Converter();
  converter.eerE = Floats({0.3f, 0.1f, 0.2f});
  converter.thrE = Floats({10, 11, 12});
  converter.cueVectorsE = 2;
  epi_CommonDCR result;
  const auto& cue = ebs_checkedCast<vfr_SivCue>(Convert(converter, Carrier(), result));
  const auto& all = ebs_checkedCast<vfr_SivCue>(Convert(Converter(), Carrier(), result));
  ASSERT_EQ(cue.vecArrE.size(), 2);
  EXPECT_EQ(cue.thrArrE[0], 11);
  EXPECT_EQ(cue.thrArrE[1], 12);
  const float first = 0.16f / 0.09f;
  const float second = 0.09f / 0.16f;
  EXPECT_NEAR(cue.wgtArrE[0], first / (first + second), 1e-6);
  EXPECT_NEAR(cue.wgtArrE[1], second / (first + second), 1e-6);
  for (int32_t i = 0; i < 2; ++i) {
    const auto& kept = cue.vecArrE[i].object<ets_FloatVec>();
    const auto& same = all.vecArrE[i + 1].object<ets_FloatVec>();
    EXPECT_EQ(test_support::TextOf(kept), test_support::TextOf(same)) << i;
  }
  // Any negative count keeps every patch in its own order, as -1 does.
  converter.cueVectorsE = -2;
  const auto& negative = ebs_checkedCast<vfr_SivCue>(Convert(converter, Carrier(), result));
  ASSERT_EQ(negative.vecArrE.size(), 3);
  EXPECT_EQ(negative.thrArrE[0], 10);
}

TEST(SpectralConverter, PostProcessesAndStoresVectorsInTheAskedForm) {
  vfh_Converter converter = Converter();
  converter.normalizeE = false;
  converter.zeroAvgE = true;
  converter.subDimE = 20;
  epi_CommonDCR result;
  const auto& unscaled = ebs_checkedCast<vfr_SivCue>(Convert(converter, Carrier(), result));
  float lengths = 0;
  for (int32_t i = 0; i < 3; ++i) {
    const auto& vec = unscaled.vecArrE[i].object<ets_FloatVec>();
    EXPECT_EQ(vec.size(), 20);
    lengths += Length(vec);
  }
  EXPECT_NEAR(lengths, 3.0f, 1e-4);  // a mean length of 1
  converter.subDimE = -3;            // any other negative size keeps nothing
  const auto& emptied = ebs_checkedCast<vfr_SivCue>(Convert(converter, Carrier(), result));
  EXPECT_EQ(emptied.vecArrE[0].object<ets_FloatVec>().size(), 0);

  converter = Converter();
  converter.cueBitsE = vfh_Converter::kSignBits;
  const auto& signs = ebs_checkedCast<vfr_SivCue>(Convert(converter, Carrier(), result));
  EXPECT_EQ(signs.vecArrE[0].object<vfh_BitCue>().sizeE, 128);
  converter.cueBitsE = 8;
  const auto& compact = ebs_checkedCast<vfr_SivCue>(Convert(converter, Carrier(), result));
  EXPECT_EQ(compact.vecArrE[0].object<ets_CompactVec>().bits(), 8);
  converter.cueBitsE = vfh_Converter::kSignBits;
  converter.createBitVecArrCueE = true;
  converter.cueFormatIdE = 9;
  const auto& packed = ebs_checkedCast<vfh_BitVecArrCue>(Convert(converter, Carrier(), result));
  EXPECT_EQ(packed.sizeE, 3);
  EXPECT_EQ(packed.subSizeE, 128);
  EXPECT_EQ(packed.blockSizeE, 4);
}

TEST(SpectralConverter, RefusesWhatItCannotUseAndGatesSmallFaces) {
  vfh_Converter converter = Converter();
  EXPECT_EQ(converter.fMin(4), 0.0f);
  EXPECT_EQ(converter.fMax(4), 6.28319f);
  converter.fMinE = ebs_IntObj(2);
  EXPECT_TOOLKIT_ERROR(converter.fMin(0),
                       "float vfh_Converter::fMin( int32 indexA ) const: fMinE is invalid");
  converter.fMinE = Floats({0.5f});
  EXPECT_EQ(converter.fMin(0), 0.5f);
  EXPECT_TOOLKIT_ERROR(converter.fMin(1), "fMinE has no entry 1");
  epi_CommonDCR unused;
  EXPECT_TOOLKIT_ERROR(Convert(converter, Carrier(), unused), "fMinE has no entry 1");

  converter = Converter();
  converter.regionAnalyzerE = ebs_FloatObj(1);
  epi_CommonDCR carrier = Carrier();
  EXPECT_TOOLKIT_ERROR(converter.in(carrier),
                       "void vfh_Converter::inProcess() const:\nregion analyzer is no int32er "
                       "supported");
  EXPECT_FALSE(converter.commonDCR().contains(epi_MAIN_VISUAL_CUE));

  converter = Converter();
  converter.minEyeDistanceE = 50;
  converter.in(Carrier());
  EXPECT_FALSE(converter.out().contains(epi_MAIN_VISUAL_CUE));
  converter = Converter();
  converter.patchWidthE = 12;
  EXPECT_NE(test_support::ErrorOf([&] { converter.in(Carrier()); }), "no error");
}

TEST(SpectralConverter, ReadsItsOlderVersions) {
  vfh_Converter converter = Converter();
  converter.subDimE = 5;
  converter.zeroAvgE = true;
  converter.fermiFactorE = 2;
  std::string text = test_support::TextOf(converter);
  EXPECT_NE(text.find("min confidence =         -1\ncreate bit vec arr cue = false\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(test_support::TextOf(test_support::Parse<vfh_Converter>(text)), text);

  // Version 1.03 has zero avg and normalize right after thr.
  std::string old = text;
  old.replace(old.find("1.08\n"), 5, "1.03\n");
  for (const char* dropped :
       {"region analyzer = ", "sub dim = ", "cue vectors = ", "fermi center = ", "fermi factor = ",
        "min eye distance = ", "min confidence = ", "create bit vec arr cue = "}) {
    const size_t at = old.find(dropped);
    ASSERT_NE(at, std::string::npos) << dropped;
    old.erase(at, old.find('\n', at) + 1 - at);
  }
  const auto read = test_support::Parse<vfh_Converter>(old);
  EXPECT_TRUE(read.zeroAvgE);
  EXPECT_EQ(read.subDimE, -1);
  EXPECT_EQ(read.fermiFactorE, 4.0f);
  EXPECT_EQ(read.patchWidthE, 16);
}

}  // namespace
}  // namespace pictor
