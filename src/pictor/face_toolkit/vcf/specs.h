// What a colour cascade was trained for, and the angle maps that correct reported poses.
//
// A feature's specs give the head pose it stands for (tilt, pan, roll in degrees) with the
// half-widths of the intervals it covers, its translation tolerance in window pixels (the scan
// step is twice that) and the colour format of the windows it reads. Roll intervals are compared
// after bringing their starts into [-180, 180]; they are not wrapped beyond that.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/object.h"

namespace pictor {

enum vcf_ColorFormat : int32_t {
  vcf_YRGB = 0,
  vcf_YUV0 = 1,  // luma and two chroma channels: the only format that is scanned
  vcf_NO_COLOR_FORMAT = 1000,
};

class vcf_Specs : public ebs_Object {
  EBS_VALUE_CLASS(vcf_Specs, ebs_Object);

 public:
  vcf_Specs() = default;

  // Degrees by which [roll - roll dev, roll + roll dev] and [start, start + range] overlap;
  // negative when they lie apart.
  float rollOverlap(float rollStart, float rollRange) const;

  // Whether the pose lies within the covered intervals widened by `tolerance`.
  bool covers(float tilt, float pan, float roll, float tolerance) const;

  // Turns the roll, keeping it in [-180, 180].
  void addRoll(float angle);

  // The pose of the mirror image about the vertical (horizontal) axis.
  void mirrorVertically();
  void mirrorHorizontally();

  float tiltE = 0;
  float panE = 0;
  float rollE = 0;
  float tiltDevE = 0;
  float panDevE = 0;
  float rollDevE = 0;
  float transDevE = 0;
  float scaleDevE = 0;  // stored only
  vcf_ColorFormat colorFormatE = vcf_NO_COLOR_FORMAT;
};

// A monotone piecewise-linear map of angles in [0, 90] through anchors (source -> destination),
// from (0, 0) to (90, 90) and extended beyond; the sign of the angle is kept.
class vcf_AngleMap : public ebs_Object {
  EBS_VALUE_CLASS(vcf_AngleMap, ebs_Object);

 public:
  vcf_AngleMap() = default;

  float map(float angle) const;

  ebs_FloatArr srcArrE;  // ascending
  ebs_FloatArr dstArrE;

 private:
  void readMaps(esm_InStream& in);
};

// Brings an angle in degrees into [-180, 180].
float vcf_wrapDegrees(float angle);

// Degrees by which [roll - rollDev, roll + rollDev] overlaps [rollStart, rollStart + rollRange],
// both starts brought into [-180, 180] first; negative when they lie apart.
float vcf_rollOverlap(float roll, float rollDev, float rollStart, float rollRange);

// The angle map's work, for every class that stores such anchors: the mapped angle, and the
// two arrays read from text or binary; text may also give "anchor list:" with pairs
// "a -> b" up to "end_of_list".
float vcf_mapAngle(const ebs_FloatArr& srcArr, const ebs_FloatArr& dstArr, float angle);
void vcf_readAngleAnchors(esm_InStream& in, ebs_FloatArr& srcArr, ebs_FloatArr& dstArr);

}  // namespace pictor
