#include "pictor/face_toolkit/vcf/wave_feature.h"

#include <cmath>
#include <limits>
#include <vector>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr const char* kRead = "esm_InStream& vcf_WaveFeature::read( esm_InStream& inA )";
constexpr int32_t kMaxCols = 64;  // cells per grid side

}  // namespace

const vcf_WaveTables& vcf_waveTables() {
  static const vcf_WaveTables tables = [] {
    constexpr double kPi = 3.14159265358979323846;
    vcf_WaveTables waves;
    for (int32_t k = 0; k < vcf_WaveTables::kTurn; ++k) {
      waves.sine[k] = static_cast<float>(std::sin(2 * kPi * k / vcf_WaveTables::kTurn));
    }
    for (int32_t k = 0; k <= vcf_WaveTables::kGaussLast; ++k) {
      const double t = (k - 128) / 128.0;
      waves.gauss[k] = static_cast<float>(std::exp(-9 * t * t));
    }
    return waves;
  }();
  return tables;
}

float vcf_WaveData::response(const vcf_Patch& patch, int32_t n, float minVariance) const {
  return energy(vcf_ChannelBoxes{patch, static_cast<int32_t>(color)}, n, minVariance);
}

float vcf_WaveData::activation(float response) const {
  return vcf_tableActivation(*this, response);
}

void vcf_WaveData::checkIntegrity(int32_t patchWidth, int32_t patchHeight, int32_t n) const {
  const char* signature =
      "void vcf_WaveData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const";
  if (x + n * w > patchWidth || y + n * h > patchHeight) {
    throw ert_Error("%s:\nIntegrity test failed", signature);
  }
  // The grid's variance comes from its square sum in 32 bits.
  if (!vcf_boxFits(spanX(n), spanY(n))) {
    throw ert_Error("%s:\ngrid of %i x %i pixels too large for its square sum", signature, spanX(n),
                    spanY(n));
  }
  // A stored channel past a pixel's entries would read the sums of the next pixel, and
  // Gaussian weights past the table would be read from outside it.
  if (color >= uint32_t{vcf_kChannelEntries}) {
    throw ert_Error("%s:\ninvalid color %u", signature, color);
  }
  if (gaussStep > 0 && gaussStart + (n - 1) * gaussStep > vcf_WaveTables::kGaussLast) {
    throw ert_Error("%s:\nGaussian weights leave the table", signature);
  }
}

void vcf_WaveData::rotateRight(int32_t patchHeight, int32_t n) {
  const auto oldX = x;
  x = static_cast<uint8_t>(patchHeight - y - n * h);
  y = oldX;
  std::swap(w, h);
  const int8_t oldKx = kx;
  kx = static_cast<int8_t>(-ky);
  ky = oldKx;
}

void vcf_WaveData::rotateLeft(int32_t patchWidth, int32_t n) {
  const auto oldY = y;
  y = static_cast<uint8_t>(patchWidth - x - n * w);
  x = oldY;
  std::swap(w, h);
  const int8_t oldKx = kx;
  kx = ky;
  ky = static_cast<int8_t>(-oldKx);
}

void vcf_WaveData::mirrorX(int32_t patchWidth, int32_t n) {
  x = static_cast<uint8_t>(patchWidth - x - n * w);
  kx = static_cast<int8_t>(-kx);
}

void vcf_WaveData::mirrorY(int32_t patchHeight, int32_t n) {
  y = static_cast<uint8_t>(patchHeight - y - n * h);
  ky = static_cast<int8_t>(-ky);
}

void vcf_WaveData::write(esm_OutStream& out, bool withColor) const {
  out.label("x = ") << x;
  out.label(" y = ") << y;
  out.label(" w = ") << w;
  out.label(" h = ") << h;
  out.label(" kx = ") << kx;
  out.label(" ky = ") << ky;
  out.label("\ngauss start = ") << gaussStart;
  out.label(" gauss step = ") << gaussStep;
  out.label(" arg weight = ") << argWeight;
  out.label(" arg offset = ") << argOffset;
  out.label("\n");
  vcf_writeTable(out, "thr arr = ", thrArr);
  vcf_writeTable(out, "act arr = ", actArr);
  out.label("act shift = ") << actShift;
  if (withColor) out.label("\ncolor = ") << color;
  out.label("\n");
}

void vcf_WaveData::read(esm_InStream& in, bool withColor) {
  in.label("x =") >> x;
  in.label("y =") >> y;
  in.label("w =") >> w;
  in.label("h =") >> h;
  in.label("kx =") >> kx;
  in.label("ky =") >> ky;
  in.label("gauss start =") >> gaussStart;
  in.label("gauss step =") >> gaussStep;
  in.label("arg weight =") >> argWeight;
  in.label("arg offset =") >> argOffset;
  vcf_readTable(in, "thr arr =", thrArr);
  vcf_readTable(in, "act arr =", actArr);
  in.label("act shift =") >> actShift;
  if (withColor) in.label("color =") >> color;
}

void vcf_completeWaveTables(ebs_FloatArr& accThrArr, int32_t stages) {
  if (!accThrArr.empty()) return;
  accThrArr.size(stages);
  for (float& threshold : accThrArr) threshold = std::numeric_limits<float>::max();
}

// A side below one cell would give grids of negative extent, whose sums are read before the
// window; a side far beyond what a window holds would overflow the grid extents and phases.
void vcf_checkWaveCols(int32_t cols, bool hasAtoms, const char* signature) {
  if (hasAtoms && (cols < 1 || cols > kMaxCols)) {
    throw ert_Error("%s:\ncols out of range", signature);
  }
}

EBS_DEFINE_CLASS(vcf_WaveFeature);

void vcf_WaveFeature::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("patch width =    ", &Self::patchWidthE);
  s.field("patch height =   ", &Self::patchHeightE);
  s.field("min variance =   ", &Self::minVarianceE);
  s.field("cols =           ", &Self::colsE);
  s.field("stage size arr = ", &Self::stageSizeArrE);
  s.field("acc thr arr =    ", &Self::accThrArrE);
  s.field("rej thr arr =    ", &Self::rejThrArrE);
  s.field("fpr arr =        ", &Self::fprArrE);
  s.field("specs =          ", &Self::specsE);
  s.field("active stages =  ", &Self::activeStagesE);
  s.custom(&Self::writeAtoms, [](Self& self, esm_InStream& in) { self.readAtoms(in, kRead); });
  s.copied(&Self::atomsE);
  s.afterRead([](Self& self) {
    vcf_completeWaveTables(self.accThrArrE, self.rejThrArrE.size());
    vcf_checkWaveCols(self.colsE, !self.atomsE.empty(), kRead);
    self.checkStages(kRead, self.colsE, &self.accThrArrE);
  });
}

float vcf_WaveFeature::stageSum(const vcf_Patch& patch, float running, int32_t begin,
                                int32_t end) const {
  for (int32_t i = begin; i < end; ++i) {
    const vcf_WaveData& atom = atomsE[i];
    running += atom.activation(atom.response(patch, colsE, minVarianceE));
  }
  return running;
}

float vcf_WaveFeature::activity(const vcf_Patch& patch) const {
  return sumActiveStages([&](float running, int32_t begin, int32_t end) {
    return stageSum(patch, running, begin, end);
  });
}

int32_t vcf_WaveFeature::evaluate(const vcf_Patch& patch, vcf_Opinion& opinion) const {
  return runStages(opinion, &accThrArrE, [&](float running, int32_t begin, int32_t end) {
    return stageSum(patch, running, begin, end);
  });
}

void vcf_WaveFeature::roll(float angle) {
  rollAtoms(angle, colsE, "void vcf_WaveFeature::roll( float angleA )");
}

void vcf_WaveFeature::mirror(float angle) {
  mirrorAtoms(angle, colsE, "void vcf_WaveFeature::mirror( float angleA )");
}

}  // namespace pictor
