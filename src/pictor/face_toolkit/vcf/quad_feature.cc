#include "pictor/face_toolkit/vcf/quad_feature.h"

#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr const char* kRead = "esm_InStream& vcf_QuadFeature::read( esm_InStream& inA )";

void checkCell(int32_t row, int32_t col, const char* signature) {
  if (row < 0 || row >= vcf_QuadData::kCells || col < 0 || col >= vcf_QuadData::kCells) {
    throw ert_Error("%s:\nrow or column out of range", signature);
  }
}

}  // namespace

void vcf_QuadData::setSig(uint16_t* sigPtr, int32_t row, int32_t col, bool positive) {
  checkCell(row, col,
            "void vcf_QuadData::setSig( uint16* sigPtrA, int32 rowA, int32 colA, bool valA ) "
            "const");
  const auto bit = static_cast<uint16_t>(1u << (row * kCells + col));
  *sigPtr = positive ? (*sigPtr | bit) : (*sigPtr & ~bit);
}

bool vcf_QuadData::getSig(const uint16_t* sigPtr, int32_t row, int32_t col) {
  checkCell(row, col, "bool vcf_QuadData::getSig( uint16* sigPtrA, int32 rowA, int32 colA ) const");
  return (*sigPtr >> (row * kCells + col)) & 1;
}

void vcf_QuadData::updateCoefficients() {
  int8_t weights[kCells * kCells];
  for (int32_t i = 0; i < kCells * kCells; ++i) weights[i] = (sig >> i) & 1 ? 1 : -1;
  vcf_cornerCoefficients(weights, kCells, kCells, coefficients);
}

float vcf_QuadData::response(const vcf_Patch& patch, float minVariance) const {
  return contrast(vcf_ChannelBoxes{patch, color}, minVariance);
}

float vcf_QuadData::activation(float response) const {
  return vcf_tableActivation(*this, response);
}

void vcf_QuadData::checkIntegrity(int32_t patchWidth, int32_t patchHeight, int32_t) const {
  const char* signature =
      "void vcf_QuadData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const";
  if (x + kCells * w > patchWidth || y + kCells * h > patchHeight) {
    throw ert_Error("%s:\nIntegrity test failed", signature);
  }
  // The grid's variance comes from its square sum in 32 bits.
  if (!vcf_boxFits(spanX(), spanY())) {
    throw ert_Error("%s:\ngrid of %i x %i pixels too large for its square sum", signature, spanX(),
                    spanY());
  }
  // A stored channel past a pixel's entries would read the sums of the next pixel.
  if (color >= vcf_kChannelEntries) throw ert_Error("%s:\ninvalid color %i", signature, color);
}

template <class Where>
void vcf_QuadData::moveSigns(Where where) {
  uint16_t moved = 0;
  for (int32_t r = 0; r < kCells; ++r) {
    for (int32_t c = 0; c < kCells; ++c) {
      const auto [row, col] = where(r, c);
      if ((sig >> (r * kCells + c)) & 1) moved |= static_cast<uint16_t>(1u << (row * kCells + col));
    }
  }
  sig = moved;
  updateCoefficients();
}

void vcf_QuadData::rotateRight(int32_t patchHeight, int32_t) {
  const auto oldX = x;
  x = static_cast<uint8_t>(patchHeight - y - kCells * h);
  y = oldX;
  std::swap(w, h);
  moveSigns([](int32_t r, int32_t c) { return std::pair(c, kCells - 1 - r); });
}

void vcf_QuadData::rotateLeft(int32_t patchWidth, int32_t) {
  const auto oldY = y;
  y = static_cast<uint8_t>(patchWidth - x - kCells * w);
  x = oldY;
  std::swap(w, h);
  moveSigns([](int32_t r, int32_t c) { return std::pair(kCells - 1 - c, r); });
}

void vcf_QuadData::mirrorX(int32_t patchWidth, int32_t) {
  x = static_cast<uint8_t>(patchWidth - x - kCells * w);
  moveSigns([](int32_t r, int32_t c) { return std::pair(r, kCells - 1 - c); });
}

void vcf_QuadData::mirrorY(int32_t patchHeight, int32_t) {
  y = static_cast<uint8_t>(patchHeight - y - kCells * h);
  moveSigns([](int32_t r, int32_t c) { return std::pair(kCells - 1 - r, c); });
}

void vcf_QuadData::write(esm_OutStream& out, bool withColor) const {
  out.label("x = ") << x;
  out.label(" y = ") << y;
  out.label(" w = ") << w;
  out.label(" h = ") << h;
  out.label(" sig = ") << sig;
  if (withColor) out.label("\ncolor = ") << color;
  out.label("\narg weight = ") << argWeight;
  out.label(" arg offset = ") << argOffset;
  out.label("\n");
  vcf_writeTable(out, "thr arr = ", thrArr);
  vcf_writeTable(out, "act arr = ", actArr);
  out.label("act shift = ") << actShift;
  out.label("\n");
}

void vcf_QuadData::read(esm_InStream& in, bool withColor) {
  in.label("x =") >> x;
  in.label("y =") >> y;
  in.label("w =") >> w;
  in.label("h =") >> h;
  in.label("sig =") >> sig;
  if (withColor) in.label("color =") >> color;
  in.label("arg weight =") >> argWeight;
  in.label("arg offset =") >> argOffset;
  vcf_readTable(in, "thr arr =", thrArr);
  vcf_readTable(in, "act arr =", actArr);
  in.label("act shift =") >> actShift;
  updateCoefficients();
}

EBS_DEFINE_CLASS(vcf_QuadFeature);

void vcf_QuadFeature::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("patch width =    ", &Self::patchWidthE);
  s.field("patch height =   ", &Self::patchHeightE);
  s.field("min variance =   ", &Self::minVarianceE);
  s.field("stage size arr = ", &Self::stageSizeArrE);
  s.field("rej thr arr =    ", &Self::rejThrArrE);
  s.field("fpr arr =        ", &Self::fprArrE);
  s.field("specs =          ", &Self::specsE);
  s.field("active stages = ", &Self::activeStagesE);
  s.custom(&Self::writeAtoms, [](Self& self, esm_InStream& in) {
    // The atom count is the sum of the stage sizes, which reports an empty array.
    if (self.stageSizeArrE.empty()) self.stageSizeArrE.sum();
    self.readAtoms(in, kRead);
  });
  s.copied(&Self::atomsE);
  s.afterRead([](Self& self) { self.checkStages(kRead, 0, nullptr); });
}

float vcf_QuadFeature::stageSum(const vcf_Patch& patch, float running, int32_t begin,
                                int32_t end) const {
  for (int32_t i = begin; i < end; ++i) {
    const vcf_QuadData& atom = atomsE[i];
    running += atom.activation(atom.response(patch, minVarianceE));
  }
  return running;
}

float vcf_QuadFeature::activity(const vcf_Patch& patch) const {
  return sumActiveStages([&](float running, int32_t begin, int32_t end) {
    return stageSum(patch, running, begin, end);
  });
}

int32_t vcf_QuadFeature::evaluate(const vcf_Patch& patch, vcf_Opinion& opinion) const {
  return runStages(opinion, nullptr, [&](float running, int32_t begin, int32_t end) {
    return stageSum(patch, running, begin, end);
  });
}

void vcf_QuadFeature::roll(float angle) {
  rollAtoms(angle, 0, "void vcf_QuadFeature::roll( float angleA )");
}

void vcf_QuadFeature::mirror(float angle) {
  mirrorAtoms(angle, 0, "void vcf_QuadFeature::mirror( float angleA )");
}

}  // namespace pictor
