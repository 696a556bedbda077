#include "pictor/face_toolkit/vlf/rect_feature.h"

#include <algorithm>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"
#include "pictor/face_toolkit/vcf/rect_shapes.h"
#include "pictor/face_toolkit/vlf/patch.h"

namespace pictor {
namespace {

constexpr const char* kRead = "esm_InStream& vlf_CompactRectFeature::read( esm_InStream& inA )";
constexpr float kStageUnit = 1.0f / 65536;  // stage sums are in 2^-16

const vcf_RectShape& shapeOf(uint8_t type, const char* signature) {
  if (type >= vlf_CompactRectData::kTypes) {
    throw ert_Error("%s: unhandled type '%i'", signature, type);
  }
  return vcf_rectShape(type);
}

// Takes the pattern that a move made of the atom's.
void become(vlf_CompactRectData& atom, vcf_RectBecomes to) {
  atom.type = static_cast<uint8_t>(to.shape);
  if (to.negated) atom.negate();
}

}  // namespace

int32_t vlf_CompactRectData::spanX(int32_t) const {
  return type < kTypes ? vcf_rectShape(type).cols * w : 0;
}

int32_t vlf_CompactRectData::spanY(int32_t) const {
  return type < kTypes ? vcf_rectShape(type).rows * h : 0;
}

bool vlf_CompactRectData::inside(int32_t patchWidth, int32_t patchHeight) const {
  if (type >= kTypes) {
    throw ert_Error("%s:\ninvalid type",
                    "bool vlf_CompactRectData::inside( int32 patchWidthA, int32 patchHeightA ) "
                    "const");
  }
  return vcf_rectInside(*this, vcf_rectShape(type), patchWidth, patchHeight);
}

void vlf_CompactRectData::checkIntegrity(int32_t patchWidth, int32_t patchHeight, int32_t) const {
  if (!inside(patchWidth, patchHeight)) {
    throw ert_Error(
        "%s:\nIntegrity test failed",
        "void vlf_CompactRectData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const");
  }
}

int32_t vlf_CompactRectData::response(const vlf_Patch& patch) const {
  const vcf_RectShape& pattern = vcf_rectShape(type);
  const int32_t sum =
      vcf_cornerSum(patch, x, y, w, h, pattern.cols, pattern.rows, vcf_rectCorners(type));
  return base::WrappingMul(int32_t{argWeight}, sum);
}

int32_t vlf_CompactRectData::vote(int32_t normalised) const {
  return vcf_rectActivation(*this, normalised);
}

void vlf_CompactRectData::negate() { vcf_negateRect(*this); }

void vlf_CompactRectData::rotateRight(int32_t patchHeight, int32_t) {
  const vcf_RectShape& pattern =
      shapeOf(type, "void vlf_CompactRectData::rotateRight( int32 patchHeightA )");
  become(*this, vcf_rotateRectRight(*this, pattern, patchHeight));
}

void vlf_CompactRectData::rotateLeft(int32_t patchWidth, int32_t) {
  const vcf_RectShape& pattern =
      shapeOf(type, "void vlf_CompactRectData::rotateLeft( int32 patchWidthA )");
  become(*this, vcf_rotateRectLeft(*this, pattern, patchWidth));
}

void vlf_CompactRectData::mirrorX(int32_t patchWidth, int32_t) {
  const vcf_RectShape& pattern =
      shapeOf(type, "void vlf_CompactRectData::mirrorX( int32 patchWidthA )");
  become(*this, vcf_mirrorRectX(*this, pattern, patchWidth));
}

void vlf_CompactRectData::mirrorY(int32_t patchHeight, int32_t) {
  const vcf_RectShape& pattern =
      shapeOf(type, "void vlf_CompactRectData::mirrorY( vlf_RFRect& rectA, int32 patchHeightA )");
  become(*this, vcf_mirrorRectY(*this, pattern, patchHeight));
}

void vlf_CompactRectData::write(esm_OutStream& out) const {
  out.label("x = ") << x;
  out.label(" y = ") << y;
  out.label(" w = ") << w;
  out.label(" h = ") << h;
  out.label(" type = ") << type;
  out.label("\narg offset = ") << argOffset;
  out.label(" arg weight = ") << argWeight;
  out.label("\n");
  vcf_writeTable(out, "act arr = ", actArr);
  out.label("act shift = ") << actShift;
  out.label("\n");
}

void vlf_CompactRectData::read(esm_InStream& in) {
  in.label("x =") >> x;
  in.label("y =") >> y;
  in.label("w =") >> w;
  in.label("h =") >> h;
  in.label("type =") >> type;
  in.label("arg offset =") >> argOffset;
  in.label("arg weight =") >> argWeight;
  vcf_readTable(in, "act arr =", actArr);
  in.label("act shift =") >> actShift;
}

EBS_DEFINE_CLASS(vlf_CompactRectFeature);

void vlf_CompactRectFeature::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("patch width =     ", &Self::patchWidthE);
  s.field("patch height =    ", &Self::patchHeightE);
  s.field("inv area =        ", &Self::invAreaE);
  s.field("ground variance = ", &Self::groundVarianceE).since(101);
  s.field("min variance =    ", &Self::minVarianceE);
  s.field("stage size arr =  ", &Self::stageSizeArrE);
  s.field("rej thr arr =     ", &Self::rejThrArrE);
  s.field("fpr arr = ", &Self::fprArrE);
  s.field("specs =   ", &Self::specsE);
  s.field("active stages = ", &Self::activeStagesE);
  s.custom(&Self::writeAtoms, [](Self& self, esm_InStream& in) { self.readAtoms(in, kRead); });
  s.copied(&Self::atomsE);
  s.afterRead([](Self& self) { self.checkIntegrity(); });
}

void vlf_CompactRectFeature::checkIntegrity() const {
  checkAtoms(0);
  vlf_checkCascade(*this, "void vlf_CompactRectFeature::checkIntegrity() const", nullptr);
}

// The statistics cover the feature's own window at the patch origin, the pixels that inv area
// counts: a scanner's patch may be larger than the feature (the classifiers only require it to
// fit), and the mean of a larger sum times this inv area would be no mean at all.
float vlf_CompactRectFeature::variance(const vlf_Patch& patch) const {
  const auto sum = static_cast<float>(patch.boxSum(0, 0, patchWidthE, patchHeightE));
  const auto squares = static_cast<float>(patch.boxSquaredSum(0, 0, patchWidthE, patchHeightE));
  const float mean = invAreaE * sum;
  return groundVarianceE + invAreaE * squares - mean * mean;
}

float vlf_CompactRectFeature::stageSum(const vlf_Patch& patch, int32_t q, int32_t begin,
                                       int32_t end) const {
  int32_t sum = 0;
  for (int32_t i = begin; i < end; ++i) {
    const vlf_CompactRectData& atom = atomsE[i];
    sum = base::WrappingAdd(sum, atom.vote(base::WrappingMul(q, atom.response(patch))));
  }
  return static_cast<float>(sum) * kStageUnit;
}

float vlf_CompactRectFeature::activity(const vlf_Patch& patch) const {
  const int32_t q = vcf_rectVarianceScale(std::max(variance(patch), minVarianceE));
  return sumActiveStages([&](int32_t begin, int32_t end) { return stageSum(patch, q, begin, end); },
                         true);
}

int32_t vlf_CompactRectFeature::process(const vlf_Patch& patch, vlf_Opinion& opinion) const {
  const float v = variance(patch);
  if (v < minVarianceE) {
    opinion.statusE = vlf_kRejected;
    return vlf_kRejected;
  }
  const int32_t q = vcf_rectVarianceScale(v);
  return runStages(opinion, nullptr,
                   [&](int32_t begin, int32_t end) { return stageSum(patch, q, begin, end); });
}

int32_t vlf_CompactRectFeature::process(const vlf_Patch& patch) const {
  vlf_Opinion opinion;
  return process(patch, opinion);
}

int32_t vlf_CompactRectFeature::process(const vlf_Patch& patch, float norm) const {
  vlf_Opinion opinion;
  return process(patch, norm, opinion);
}

int32_t vlf_CompactRectFeature::process(const vlf_Patch& patch, float norm,
                                        vlf_Opinion& opinion) const {
  const int32_t q = vcf_rectSigmaScale(norm);
  return runStages(opinion, nullptr,
                   [&](int32_t begin, int32_t end) { return stageSum(patch, q, begin, end); });
}

void vlf_CompactRectFeature::roll(float angle) {
  rollAtoms(angle, 0, "void vlf_CompactRectFeature::roll( float angleA )");
}

void vlf_CompactRectFeature::mirror(float angle) {
  mirrorAtoms(angle, 0, "void vlf_CompactRectFeature::mirror( float angleA )");
}

}  // namespace pictor
