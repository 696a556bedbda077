#include "pictor/face_toolkit/vgc/gabor_features.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/vpf/feature.h"

namespace pictor {

float vgc_squashedActivity(float activity) {
  const float u = 0.01f * activity;
  return static_cast<float>(ets_halfTanh(u));
}

const egc_APhHomCueArr& vgc_AlignedJets::compute(const eim_ByteImage& image,
                                                 const ets_Float2DAlt& alignment, int32_t side,
                                                 const egc_GaborParam& bank,
                                                 const ege_Cluster2D& points) {
  workE.warp(image, alignment, side, side);
  transformE.setImage(workE, bank);
  transformE.extractCues(points, jetsE);
  return jetsE;
}

namespace {

// The scoring feature of a gender feature, which must fit the patch that it reads. Without a
// feature, or with one larger than the patch, the score would be read past the end of an array:
// both are refused.
const vpf_Feature& scoringFeature(const ebs_ObjectArr& features, int32_t width, int32_t height,
                                  const char* signature) {
  if (features.size() == 0) throw ert_Error("%s:\nfeature arr is empty", signature);
  const auto& feature = features[0].object<vpf_Feature>();
  if (feature.patchWidth() > width || feature.patchHeight() > height) {
    throw ert_Error("%s:\nfeature of %i x %i pixels does not fit the patch of %i x %i", signature,
                    feature.patchWidth(), feature.patchHeight(), width, height);
  }
  return feature;
}

// Stored layouts size the wavelet bank and the work images: they are checked before they do, so
// that a corrupt count does not ask for gigabytes. `least` is the smallest count that the feature
// can use: the mosaic divides its patch by both counts, so it needs at least one of each, while a
// linear model over no wavelets is only empty and scores 0.
constexpr int64_t kMaxWavelets = 1 << 12;
constexpr int32_t kMaxSide = 4096;

void checkBank(int32_t levels, int32_t orientations, int32_t least, const char* signature) {
  if (levels < least || orientations < least || int64_t{levels} * orientations > kMaxWavelets) {
    throw ert_Error("%s:\n%i levels of %i orientations are not allowed", signature, levels,
                    orientations);
  }
}

void checkSide(const char* name, int32_t side, const char* signature) {
  if (side < 1 || side > kMaxSide) {
    throw ert_Error("%s:\n%s %i is not allowed", signature, name, side);
  }
}

}  // namespace

// ---- Gabor mosaic ----

EBS_DEFINE_CLASS(vgc_GaborGenderFeature);

void vgc_GaborGenderFeature::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("feature arr = ", &Self::featureArrE);
  s.field("patch width = ", &Self::patchWidthE);
  s.field("patch height = ", &Self::patchHeightE);
  s.field("ref graph = ", &Self::refGraphE);
  s.field("levels = ", &Self::levelsE);
  s.field("orientations = ", &Self::orientationsE);
  s.afterRead([](Self& self) {
    self.preparedE = false;
    self.prepare();
  });
  s.afterAssign([](Self& self) { self.preparedE = false; });
}

void vgc_GaborGenderFeature::prepare() const {
  if (preparedE) return;
  constexpr const char* kSignature = "void vgc_GaborGenderFeature::prepare() const";
  checkBank(levelsE, orientationsE, 1, kSignature);
  checkSide("patch width", patchWidthE, kSignature);
  checkSide("patch height", patchHeightE, kSignature);
  constexpr double kMaximum = 1.4, kFactor = 0.8333, kSigma = 4.63, kPrecision = 6.0;
  // Each block of the mosaic reads the magnitudes of one wavelet at the first n x n grid points,
  // so the blocks must stay inside the grid and the patch.
  // The grid has at most a point per pixel of the work image.
  const int32_t count = patchWidthE / levelsE;
  const int32_t block = patchWidthE / orientationsE;
  if (count < 1 || count > kWorkSize || block < 1 || block > count ||
      int64_t{levelsE} * block > patchWidthE || int64_t{orientationsE} * block > patchHeightE) {
    throw ert_Error(
        "%s:\na mosaic of %i levels and %i orientations does not fit a patch of %i x %i",
        kSignature, levelsE, orientationsE, patchWidthE, patchHeightE);
  }
  patchE.size(patchWidthE * patchHeightE);
  // The grid follows the present layout, so that a changed one never reads past its jets.
  const int32_t cell = kWorkSize / count;
  gridCountE = count;
  gridE.size(0);
  for (int32_t r = 0; r < count; ++r) {
    for (int32_t c = 0; c < count; ++c) {
      gridE.append(ets_Float2DVec(static_cast<float>(cell / 2 + c * cell),
                                  static_cast<float>(cell / 2 + r * cell)));
    }
  }
  bankE.createKArr(levelsE, orientationsE, kMaximum, kFactor, kSigma, kPrecision);
  preparedE = true;
}

void vgc_GaborGenderFeature::layOutMosaic(const egc_APhHomCueArr& jets) const {
  const int32_t count = gridCountE;
  const int32_t block = patchWidthE / orientationsE;
  ebs_FloatArr magnitudes(count * count);
  for (int32_t i = 0; i < levelsE; ++i) {
    for (int32_t j = 0; j < orientationsE; ++j) {
      // Stored features were trained on this coefficient order.
      const int32_t coefficient = i + j * levelsE;
      for (int32_t point = 0; point < count * count; ++point) {
        magnitudes[point] = jets.jet(point)[coefficient].abs;
      }
      for (int32_t l = 0; l < block; ++l) {
        uint8_t* row = patchE.data() + int64_t{block * j + l} * patchWidthE + block * i;
        for (int32_t k = 0; k < block; ++k) {
          row[k] = static_cast<uint8_t>(std::min(255.0f, magnitudes[k + block * l] * 255));
        }
      }
    }
  }
}

float vgc_GaborGenderFeature::process(const eim_ByteImage& image,
                                      const egp_SpatialGraph& graph) const {
  constexpr const char* kSignature =
      "float vgc_GaborGenderFeature::process( const eim_ByteImage& imageA, const "
      "egp_SpatialGraph& graphA ) const";
  prepare();
  const vpf_Feature& feature = scoringFeature(featureArrE, patchWidthE, patchHeightE, kSignature);

  // The reference face, centred in the work image at work size / patch width times its size.
  egp_SpatialGraph target = refGraphE;
  target.translate3D(-target.center());
  const float zoom = static_cast<float>(kWorkSize) / static_cast<float>(patchWidthE);
  target.scale(zoom, target.center(), target);
  target.translate3D(ets_Float3DVec(kWorkSize / 2, kWorkSize / 2, 0));

  const ets_Float2DAlt alignment = egp_alt2D(graph, target, ets_RIGID);
  layOutMosaic(jetsE.compute(image, alignment, kWorkSize, bankE, gridE));
  return vgc_squashedActivity(feature.activity(patchE.data(), patchWidthE));
}

// ---- linear model of magnitudes ----

EBS_DEFINE_CLASS(vgc_LogLossGaborFeature);

void vgc_LogLossGaborFeature::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("feature dimension = ", &Self::featureDimensionE);
  s.field("feature indices = ", &Self::featureIndicesE);
  s.field("feature weights = ", &Self::featureWeightsE);
  s.field("gabor locations = ", &Self::gaborLocationsE);
  s.field("ref graph = ", &Self::refGraphE);
  s.field("levels = ", &Self::levelsE);
  s.field("orientations = ", &Self::orientationsE);
  s.field("maximum = ", &Self::maximumE);
  s.field("factor = ", &Self::factorE);
  s.field("sigma = ", &Self::sigmaE);
  s.field("precision = ", &Self::precisionE);
  s.field("work size = ", &Self::workSizeE);
  s.field("score adjust factor = ", &Self::scoreAdjustFactorE);
  s.afterRead([](Self& self) {
    self.preparedE = false;
    self.prepare();
  });
  s.afterAssign([](Self& self) { self.preparedE = false; });
}

void vgc_LogLossGaborFeature::prepare() const {
  if (preparedE) return;
  constexpr const char* kSignature = "void vgc_LogLossGaborFeature::prepare() const";
  checkBank(levelsE, orientationsE, 0, kSignature);
  checkSide("work size", workSizeE, kSignature);
  const int64_t dimension = int64_t{levelsE} * orientationsE * gaborLocationsE.size();
  if (dimension != featureDimensionE) {
    throw ert_Error("%s:\nvgc_LogLossGaborFeature:: parameters dimension do not match\n",
                    kSignature);
  }
  if (featureIndicesE.size() != featureWeightsE.size()) {
    throw ert_Error(
        "%s:\nvgc_LogLossGaborFeature:: featureIndicesE.size() != featureWeightsE.size() \n",
        kSignature);
  }
  for (const ets_Int2DVec& term : featureIndicesE) {
    if (term.x < 0 || term.x >= dimension || term.y < -1 || term.y >= dimension) {
      throw ert_Error("%s:\nvgc_LogLossGaborFeature:: featureIndicesE contains invalid index\n",
                      kSignature);
    }
  }
  // After the checks, so that a model which does not fit never builds its bank.
  bankE.createKArr(levelsE, orientationsE, maximumE, factorE, sigmaE, precisionE);
  preparedE = true;
}

float vgc_LogLossGaborFeature::process(const eim_ByteImage& image,
                                       const egp_SpatialGraph& graph) const {
  prepare();
  const ets_Float2DAlt alignment = egp_alt2D(graph, refGraphE, ets_RIGID);
  const egc_APhHomCueArr& jets = jetsE.compute(image, alignment, workSizeE, bankE, gaborLocationsE);
  const int32_t length = levelsE * orientationsE;
  magnitudesE.size(featureDimensionE);
  for (int32_t location = 0; location < gaborLocationsE.size(); ++location) {
    const egc_APhCue& jet = jets.jet(location);
    for (int32_t coefficient = 0; coefficient < length; ++coefficient) {
      magnitudesE[coefficient + location * length] = jet[coefficient].abs;
    }
  }
  float sum = 0;
  for (int32_t t = 0; t < featureIndicesE.size(); ++t) {
    const ets_Int2DVec& term = featureIndicesE[t];
    const float second = term.y == -1 ? 1.0f : magnitudesE[term.y];
    sum += magnitudesE[term.x] * featureWeightsE[t] * second;
  }
  return scoreAdjustFactorE * sum;
}

}  // namespace pictor
