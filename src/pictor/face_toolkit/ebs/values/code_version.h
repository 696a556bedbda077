// The release number of a piece of software, as an object.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object.h"

namespace pictor {

class ebs_CodeVersion : public ebs_Object {
  EBS_CLASS(ebs_CodeVersion, ebs_Object);

 public:
  ebs_CodeVersion() = default;

  bool equals(const ebs_Object& other) const override;

  // Empties the tag only.
  void clear() override { tagE.clear(); }

  int32_t majorE = 0;
  int32_t minorE = 0;
  int32_t updateE = 0;
  int32_t buildE = 0;
  ebs_String tagE;
};

}  // namespace pictor
