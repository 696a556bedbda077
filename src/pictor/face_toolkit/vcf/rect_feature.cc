#include "pictor/face_toolkit/vcf/rect_feature.h"

#include <algorithm>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/vcf/rect_shapes.h"

namespace pictor {
namespace {

constexpr const char* kRead = "esm_InStream& vcf_RectFeature::read( esm_InStream& inA )";
constexpr float kStageUnit = 1.0f / 65536;  // stage sums are in 2^-16

const vcf_RectShape& shapeOf(uint8_t type, const char* signature) {
  if (type >= vcf_RectData::kTypes) throw ert_Error("%s: unhandled type '%i'", signature, type);
  return vcf_rectShape(type >> 2);
}

// Takes the pattern that a move made of the atom's.
void become(vcf_RectData& atom, vcf_RectBecomes to) {
  atom.type = static_cast<uint8_t>(to.shape * 4 + atom.color());
  if (to.negated) atom.negate();
}

}  // namespace

bool vcf_RectData::inside(int32_t patchWidth, int32_t patchHeight) const {
  if (type >= kTypes) {
    throw ert_Error("%s:\ninvalid type",
                    "bool vcf_RectData::inside( int32 patchWidthA, int32 patchHeightA ) const");
  }
  return vcf_rectInside(*this, vcf_rectShape(shape()), patchWidth, patchHeight);
}

void vcf_RectData::checkIntegrity(int32_t patchWidth, int32_t patchHeight, int32_t) const {
  if (!inside(patchWidth, patchHeight)) {
    throw ert_Error(
        "%s:\nIntegrity test failed",
        "void vcf_RectData::checkIntegrity( int32 patchWidthA, int32 patchHeightA ) const");
  }
}

int32_t vcf_RectData::spanX(int32_t) const {
  return type < kTypes ? vcf_rectShape(shape()).cols * w : 0;
}

int32_t vcf_RectData::spanY(int32_t) const {
  return type < kTypes ? vcf_rectShape(shape()).rows * h : 0;
}

int32_t vcf_RectData::response(const vcf_Patch& patch) const {
  const vcf_RectShape& pattern = vcf_rectShape(shape());
  const int32_t sum = vcf_cornerSum(vcf_ChannelBoxes{patch, color()}, x, y, w, h, pattern.cols,
                                    pattern.rows, vcf_rectCorners(shape()));
  return base::WrappingMul(argWeight, sum);
}

int32_t vcf_RectData::activation(int32_t normalised) const {
  return vcf_rectActivation(*this, normalised);
}

void vcf_RectData::negate() { vcf_negateRect(*this); }

void vcf_RectData::rotateRight(int32_t patchHeight, int32_t) {
  const vcf_RectShape& pattern =
      shapeOf(type, "void vcf_RectData::rotateRight( int32 patchHeightA )");
  become(*this, vcf_rotateRectRight(*this, pattern, patchHeight));
}

void vcf_RectData::rotateLeft(int32_t patchWidth, int32_t) {
  const vcf_RectShape& pattern =
      shapeOf(type, "void vcf_RectData::rotateLeft( int32 patchWidthA )");
  become(*this, vcf_rotateRectLeft(*this, pattern, patchWidth));
}

void vcf_RectData::mirrorX(int32_t patchWidth, int32_t) {
  const vcf_RectShape& pattern = shapeOf(type, "void vcf_RectData::mirrorX( int32 patchWidthA )");
  become(*this, vcf_mirrorRectX(*this, pattern, patchWidth));
}

void vcf_RectData::mirrorY(int32_t patchHeight, int32_t) {
  const vcf_RectShape& pattern =
      shapeOf(type, "void vcf_RectData::mirrorY( vcf_RFRect& rectA, int32 patchHeightA )");
  become(*this, vcf_mirrorRectY(*this, pattern, patchHeight));
}

void vcf_RectData::write(esm_OutStream& out) const {
  out.label("x = ") << x;
  out.label(" y = ") << y;
  out.label(" w = ") << w;
  out.label(" h = ") << h;
  if (out.isText()) {
    out.label(" shape = ") << static_cast<uint8_t>(shape());
    out.label(" color = ") << static_cast<uint8_t>(color());
  } else {
    out << type;
  }
  out.label("\narg offset = ") << argOffset;
  out.label(" arg weight = ") << argWeight;
  out.label("\n");
  vcf_writeTable(out, "act arr = ", actArr);
  out.label("act shift = ") << actShift;
  out.label("\n");
}

void vcf_RectData::read(esm_InStream& in) {
  in.label("x =") >> x;
  in.label("y =") >> y;
  in.label("w =") >> w;
  in.label("h =") >> h;
  if (in.isText()) {
    const auto shapeNumber = in.label("shape =").value<uint8_t>();
    const auto colorNumber = in.label("color =").value<uint8_t>();
    // A shape or channel beyond the table gives a type beyond it, for the integrity check to
    // refuse ("invalid type"). Taken as shape x 4 + channel, a corrupt atom would otherwise read
    // as another pattern: channel 4 of shape 0 is channel 0 of shape 1, and a shape past 63
    // wraps round the byte.
    type = colorNumber < 4 ? static_cast<uint8_t>(std::min(shapeNumber * 4 + colorNumber, 255))
                           : uint8_t{255};
  } else {
    in >> type;
  }
  in.label("arg offset =") >> argOffset;
  in.label("arg weight =") >> argWeight;
  vcf_readTable(in, "act arr =", actArr);
  in.label("act shift =") >> actShift;
}

EBS_DEFINE_CLASS(vcf_RectFeature);

void vcf_RectFeature::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("patch width =    ", &Self::patchWidthE);
  s.field("patch height =   ", &Self::patchHeightE);
  s.field("inv area =       ", &Self::invAreaE);
  s.field("min variance =   ", &Self::minVarianceE);
  s.field("stage size arr = ", &Self::stageSizeArrE);
  s.field("rej thr arr =    ", &Self::rejThrArrE);
  s.field("fpr arr = ", &Self::fprArrE);
  s.field("specs =   ", &Self::specsE);
  s.field("active stages = ", &Self::activeStagesE);
  s.custom(&Self::writeAtoms, [](Self& self, esm_InStream& in) { self.readAtoms(in, kRead); });
  s.copied(&Self::atomsE);
  s.afterRead([](Self& self) {
    self.checkStages(kRead, 0, nullptr);
    // Every window is normalised by its variance, from its square sum in 32 bits.
    if (!vcf_boxFits(self.patchWidthE, self.patchHeightE)) {
      throw ert_Error("%s:\npatch size out of range", kRead);
    }
  });
}

float vcf_RectFeature::windowVariance(const vcf_Patch& patch) const {
  const auto sum = static_cast<float>(patch.linSum(0, 0, 0, patchWidthE, patchHeightE));
  const auto squares = static_cast<float>(patch.sqrSum(0, 0, 0, patchWidthE, patchHeightE));
  const float mean = invAreaE * sum;
  return invAreaE * squares - mean * mean;
}

float vcf_RectFeature::stageSum(const vcf_Patch& patch, int32_t q, int32_t begin,
                                int32_t end) const {
  int32_t sum = 0;
  for (int32_t i = begin; i < end; ++i) {
    const vcf_RectData& atom = atomsE[i];
    sum = base::WrappingAdd(sum, atom.activation(base::WrappingMul(q, atom.response(patch))));
  }
  return static_cast<float>(sum) * kStageUnit;
}

float vcf_RectFeature::activity(const vcf_Patch& patch) const {
  const int32_t q = vcf_rectVarianceScale(std::max(windowVariance(patch), minVarianceE));
  return sumActiveStages([&](int32_t begin, int32_t end) { return stageSum(patch, q, begin, end); },
                         true);
}

int32_t vcf_RectFeature::evaluate(const vcf_Patch& patch, vcf_Opinion& opinion) const {
  const float variance = windowVariance(patch);
  if (variance < minVarianceE) {
    opinion.statusE = vcf_kRejected;
    return vcf_kRejected;
  }
  const int32_t q = vcf_rectVarianceScale(variance);
  return runStages(opinion, nullptr,
                   [&](int32_t begin, int32_t end) { return stageSum(patch, q, begin, end); });
}

int32_t vcf_RectFeature::evaluate(const vcf_Patch& patch) const {
  vcf_Opinion opinion;
  return evaluate(patch, opinion);
}

int32_t vcf_RectFeature::evaluate(const vcf_Patch& patch, float invSigma) const {
  vcf_Opinion opinion;
  return evaluate(patch, invSigma, opinion);
}

int32_t vcf_RectFeature::evaluate(const vcf_Patch& patch, float invSigma,
                                  vcf_Opinion& opinion) const {
  const int32_t q = vcf_rectSigmaScale(invSigma);
  return runStages(opinion, nullptr,
                   [&](int32_t begin, int32_t end) { return stageSum(patch, q, begin, end); });
}

void vcf_RectFeature::roll(float angle) {
  rollAtoms(angle, 0, "void vcf_RectFeature::roll( float angleA )");
}

void vcf_RectFeature::mirror(float angle) {
  mirrorAtoms(angle, 0, "void vcf_RectFeature::mirror( float angleA )");
}

}  // namespace pictor
