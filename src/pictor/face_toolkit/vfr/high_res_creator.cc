#include "pictor/face_toolkit/vfr/high_res_creator.h"

#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egc/fft2d.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"
#include "pictor/face_toolkit/vfr/face_alignment.h"
#include "pictor/face_toolkit/vfs/image_projector.h"

namespace pictor {
namespace {

constexpr double kPi = 3.141592653589793;

// A node position's nearest pixel, as the 16-bit value that the patch corner is taken from.
int32_t nearestPixel(float value) {
  return static_cast<int16_t>(base::SaturatingCast<int32_t>(std::nearbyint(value)));
}

// The radial profile of the spectra: the mean radius-weighted magnitude per bin of radius.
class RadialProfile {
 public:
  RadialProfile(int32_t bins, int32_t half)
      : sumsE(bins, 0.0f),
        countsE(bins, 0),
        binsE(static_cast<float>(bins)),
        halfE(static_cast<float>(half)) {}

  void add(float r, float value) {
    if (sumsE.empty()) return;
    const auto last = static_cast<int32_t>(sumsE.size()) - 1;
    const int32_t bin =
        std::min(base::SaturatingCast<int32_t>(std::nearbyint(r * binsE / halfE)), last);
    sumsE[bin] += value;
    ++countsE[bin];
  }

  // The logistic function of the normalised profile's correlation with the reference, times the
  // factor. A reference of length 0 correlates with nothing.
  float confidence(const ets_FloatVec& reference, float factor) const {
    ets_FloatVec profile(static_cast<int32_t>(sumsE.size()));
    for (int32_t i = 0; i < profile.size(); ++i) {
      profile[i] = countsE[i] > 0 ? sumsE[i] / static_cast<float>(countsE[i]) : 0.0f;
    }
    profile.normalize();
    const double length = std::sqrt(double{reference.sqrNorm()});
    const double correlation = length > 0 ? (profile * reference) / length : 0.0;
    return static_cast<float>(1 / (1 + std::exp(-correlation * factor)));
  }

 private:
  std::vector<float> sumsE;
  std::vector<int32_t> countsE;
  float binsE;
  float halfE;
};

}  // namespace

vfr_SpectralBand::vfr_SpectralBand(int32_t half, float fMin, float fMax)
    : halfE(half),
      lowE(static_cast<float>(fMin / kPi * half)),
      highE(static_cast<float>(fMax / kPi * half)) {
  for (int32_t j = 0; j < half; ++j) {
    for (int32_t k = 0; k < 2 * half; ++k) sizeE += contains(radius(j, k)) ? 1 : 0;
  }
}

float vfr_SpectralBand::radius(int32_t j, int32_t k) const {
  const auto dy = static_cast<float>(halfE - j);
  const auto dx = static_cast<float>(halfE - k);
  return std::sqrt(dy * dy + dx * dx);
}

EBS_DEFINE_CLASS(vfr_HighResFeatureVectorCreator);

void vfr_HighResFeatureVectorCreator::describe(ebs_Schema<Self>& s) {
  s.version(102);
  s.field("ref graph =    ", &Self::refGraphE);
  s.field("eye distance = ", &Self::eyeDistanceE);
  s.field("patch width =  ", &Self::patchWidthE);
  s.field("patch bit =    ", &Self::patchBitE);
  s.field("warp image =   ", &Self::warpImageE).since(102);
  s.field("f min =        ", &Self::fMinE);
  s.field("f max =        ", &Self::fMaxE);
  s.field("normalize vector = ", &Self::normalizeVectorE);
  s.field("vector map =       ", &Self::vectorMapE);
  s.field("frq profile vec =   ", &Self::frqProfileVecE).since(101);
  s.field("conf fermi factor = ", &Self::confFermiFactorE).since(101);
}

void vfr_HighResFeatureVectorCreator::resolveFileRefs() {
  refGraphE.resolveFileRefs();
  vectorMapE.resolveFileRefs();
}

float vfr_HighResFeatureVectorCreator::process(const eim_Image& image,
                                               const egp_SpatialGraph& graph,
                                               ets_FloatVec& vec) const {
  static const char* const kSignature =
      "void vfr_HighResFeatureVectorCreator::process( const eim_Image& imageA, const "
      "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const";
  const eim_ByteImage& picture = vfr_greyPicture(image, kSignature);
  egp_SpatialGraph reference = vfr_workReference(refGraphE, eyeDistanceE, 1, kSignature);
  const ebs_BitField mask = vfr_nodeMask(patchBitE);
  const int32_t side = patchWidthE;
  egc_FFT2D fft;
  // Refuses sides that are no power of 2, and does so before the work picture is sized from the
  // side: one of none or below would give it a size below the patches it must hold.
  fft.width(side);

  // The work picture, with the reference where the face lies in it.
  const ets_FloatRect box = reference.boundingBox(mask);
  const auto boxWidth = static_cast<int32_t>(box.width());
  const auto boxHeight = static_cast<int32_t>(box.height());
  eim_ByteImage work;
  if (warpImageE) {
    const int32_t width = side + boxWidth, height = side + boxHeight;
    const ets_Float2DVec middle(static_cast<float>(width >> 1), static_cast<float>(height >> 1));
    reference.translate2D(middle - reference.center().xy());
    work = vfs_warpFace(picture, graph, reference, true, width, height);
  } else {
    const auto margin = static_cast<float>((side + side / 2) / 2);
    reference.translate2D(ets_Float2DVec(margin, margin) - box.vecMin);
    const int32_t width = side + boxWidth + side / 2;
    vfr_AlignedFace face = vfr_alignFace(picture, graph, reference, width, width);
    work = std::move(face.picture);
    reference = std::move(face.graph);
  }

  const int32_t half = side >> 1;
  const vfr_SpectralBand band(half, fMinE, fMaxE);
  RadialProfile profile(frqProfileVecE.size(), half);
  const ebs_IntArr nodes = reference.indexArr(mask);
  ets_FloatVec out(nodes.size() * band.size());
  int32_t written = 0;
  eim_FloatImage spectrum;
  ets_FloatVec part;
  for (const int32_t index : nodes) {
    const ets_Float3DVec& position = reference.node(index).posE;
    const int32_t x = nearestPixel(position.x);
    const int32_t y = nearestPixel(position.y);
    // A patch that reaches past the work picture repeats its edge pixels there, as the section copy
    // does.
    eim_FloatImage patch;
    patch.copy(work, ets_IntRect(x - half, y - half, x + half, y + half));
    patch.fadeToMean().standardize();
    fft.forward(patch, spectrum);
    part.size(0);
    for (int32_t j = 0; j < half; ++j) {
      for (int32_t k = 0; k < side; ++k) {
        const float r = band.radius(j, k);
        const float value = spectrum.at(k, j) * r;
        if (band.contains(r)) part.append(value);
        profile.add(r, value);
      }
    }
    part.normalize();
    if (written + part.size() > out.size()) throw ert_Error("%s:\nvector size error", kSignature);
    for (const float value : part) out[written++] = value;
  }
  if (written != out.size()) throw ert_Error("%s:\nvector size error", kSignature);

  const float confidence =
      frqProfileVecE.size() < 1 ? 1.0f : profile.confidence(frqProfileVecE, confFermiFactorE);
  vfr_finishVector(out, normalizeVectorE, vectorMapE, kSignature);
  vec = std::move(out);
  return confidence;
}

}  // namespace pictor
