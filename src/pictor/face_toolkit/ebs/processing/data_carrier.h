// The base of what a chain of modules passes along: a status word.
#pragma once

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ebs/values/bit_field.h"

namespace pictor {

class ebs_DataCarrier : public ebs_Object {
  EBS_VALUE_CLASS(ebs_DataCarrier, ebs_Object);

 public:
  ebs_DataCarrier() = default;
  ebs_DataCarrier(const ebs_DataCarrier&) = default;
  // Takes the other's status word.
  virtual ebs_DataCarrier& operator=(const ebs_DataCarrier& other) {
    statusE = other.statusE;
    return *this;
  }

  static constexpr uint32_t kApprovedBit = 31;
  static constexpr uint32_t kNotApprovedBit = 30;

  virtual bool approved() const { return statusE.test(kApprovedBit); }
  void setApproved(bool on) { statusE.setBit(kApprovedBit, on); }

  // The status with kNotApprovedBit as the opposite of kApprovedBit, so that a mask can ask for
  // either.
  ebs_BitField extendedStatus() const;

  ebs_BitField statusE;
};

}  // namespace pictor
