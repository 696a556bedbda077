#include "pictor/face_toolkit/vcf/specs.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

constexpr const char* kYrgbName = "vcf_YRGB";
constexpr const char* kYuv0Name = "vcf_YUV0";

void writeColorFormat(const vcf_Specs& self, esm_OutStream& out) {
  out << static_cast<int32_t>(self.colorFormatE);
}

// Text also names the two formats.
void readColorFormat(vcf_Specs& self, esm_InStream& in) {
  if (in.isText() && in.match(kYrgbName)) {
    self.colorFormatE = vcf_YRGB;
  } else if (in.isText() && in.match(kYuv0Name)) {
    self.colorFormatE = vcf_YUV0;
  } else {
    self.colorFormatE = static_cast<vcf_ColorFormat>(in.value<int32_t>());
  }
}

// The segment of the map that holds |angle|: from (s0, d0) to (s1, d1).
struct Segment {
  float s0, d0, s1, d1;
};

constexpr float kMapEnd = 90;

}  // namespace

float vcf_wrapDegrees(float angle) {
  // An infinite angle, or one so large that taking 360 away leaves it as it is, would keep the
  // loops below going for ever; such an angle is reduced at once (exactly) or left as it is.
  if (!std::isfinite(angle)) return angle;
  if (std::fabs(angle) > 3600) angle = std::fmod(angle, 360.0f);
  while (angle > 180) angle -= 360;
  while (angle < -180) angle += 360;
  return angle;
}

EBS_DEFINE_VALUE_CLASS(vcf_Specs);

void vcf_Specs::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("tilt =      ", &Self::tiltE);
  s.field("pan =       ", &Self::panE);
  s.field("roll =      ", &Self::rollE);
  s.field("tilt dev =  ", &Self::tiltDevE);
  s.field("pan dev =   ", &Self::panDevE);
  s.field("roll dev =  ", &Self::rollDevE);
  s.field("trans dev = ", &Self::transDevE);
  s.field("scale dev = ", &Self::scaleDevE);
  s.custom("color format = ", writeColorFormat, readColorFormat);
}

float vcf_rollOverlap(float roll, float rollDev, float rollStart, float rollRange) {
  const float start = vcf_wrapDegrees(rollStart);
  const float low = vcf_wrapDegrees(roll - rollDev);
  const float high = low + 2 * rollDev;
  return std::min(high, start + rollRange) - std::max(low, start);
}

float vcf_Specs::rollOverlap(float rollStart, float rollRange) const {
  return vcf_rollOverlap(rollE, rollDevE, rollStart, rollRange);
}

bool vcf_Specs::covers(float tilt, float pan, float roll, float tolerance) const {
  return std::fabs(tilt - tiltE) <= tolerance + tiltDevE &&
         std::fabs(pan - panE) <= tolerance + panDevE &&
         std::fabs(roll - rollE) <= tolerance + rollDevE;
}

void vcf_Specs::addRoll(float angle) { rollE = vcf_wrapDegrees(rollE + angle); }

void vcf_Specs::mirrorVertically() {
  rollE = -rollE;
  panE = -panE;
}

void vcf_Specs::mirrorHorizontally() {
  rollE = (rollE > 0 ? 180.0f : -180.0f) - rollE;
  panE = -panE;
}

EBS_DEFINE_VALUE_CLASS(vcf_AngleMap);

void vcf_AngleMap::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(
      [](const Self& self, esm_OutStream& out) {
        out.field("src arr = ", self.srcArrE);
        out.field("dst arr = ", self.dstArrE);
      },
      &Self::readMaps);
  // Anchors pair by index: a shorter dst arr would be read past its end.
  s.afterRead([](Self& self) {
    if (self.srcArrE.size() != self.dstArrE.size()) {
      throw ert_Error("%s:\nsrc arr and dst arr differ in size",
                      "esm_InStream& vcf_AngleMap::read( esm_InStream& inA )");
    }
  });
}

// Text may also list the anchors as "anchor list: 30 -> 20 60 -> 55 end_of_list".
void vcf_readAngleAnchors(esm_InStream& in, ebs_FloatArr& srcArr, ebs_FloatArr& dstArr) {
  if (!in.isText() || !in.match("anchor list:")) {
    in.field("src arr =", srcArr);
    in.field("dst arr =", dstArr);
    return;
  }
  srcArr.size(0);
  dstArr.size(0);
  while (!in.match("end_of_list")) {
    const int64_t start = in.tellg();
    const float source = in.value<float>();
    // A pair must begin with a number; anything else is a parse error rather than an endless loop.
    if (in.tellg() == start) in.expect("end_of_list");
    in.expect("->");
    srcArr.append(source);
    dstArr.append(in.value<float>());
  }
}

void vcf_AngleMap::readMaps(esm_InStream& in) { vcf_readAngleAnchors(in, srcArrE, dstArrE); }

float vcf_mapAngle(const ebs_FloatArr& srcArr, const ebs_FloatArr& dstArr, float angle) {
  const int32_t n = srcArr.size();
  if (n == 0) return angle;
  const float a = std::fabs(angle);
  int32_t i = 0;
  while (i < n && !(a < srcArr[i])) ++i;
  Segment segment;
  if (i == 0) {
    segment = {0, 0, srcArr[0], dstArr[0]};
  } else if (i == n) {
    segment = {srcArr[n - 1], dstArr[n - 1], kMapEnd, kMapEnd};
  } else {
    segment = {srcArr[i - 1], dstArr[i - 1], srcArr[i], dstArr[i]};
  }
  // A last anchor at 90 leaves no segment beyond it: angles there take its value, not 0 / 0.
  if (segment.s1 == segment.s0) return angle > 0 ? segment.d0 : -segment.d0;
  const float t = (a - segment.s0) / (segment.s1 - segment.s0);
  const auto y = static_cast<float>(segment.d1 * t + segment.d0 * (1.0 - t));
  return angle > 0 ? y : -y;
}

float vcf_AngleMap::map(float angle) const { return vcf_mapAngle(srcArrE, dstArrE, angle); }

}  // namespace pictor
