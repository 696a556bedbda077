// The block codec under the pre-cue library's own class names, which the streams that hold them
// carry. They code exactly as the pre-image library's vpi_JpvParam and vpi_Jpv, and data coded by
// either pair decodes with the other.
#pragma once

#include "pictor/face_toolkit/vpi/block_codec.h"

namespace pictor {

class vpt_JpvParam : public vpi_JpvSettings {
  EBS_CLASS(vpt_JpvParam, ebs_Object);

 public:
  vpt_JpvParam() = default;
};

class vpt_Jpv : public vpi_TmplJpv<vpt_JpvParam> {
  EBS_CLASS(vpt_Jpv, ebs_Object);

 public:
  vpt_Jpv() = default;
  explicit vpt_Jpv(const vpt_JpvParam& param) : vpi_TmplJpv(param) {}
};

}  // namespace pictor
