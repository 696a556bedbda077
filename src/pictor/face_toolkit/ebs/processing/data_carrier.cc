#include "pictor/face_toolkit/ebs/processing/data_carrier.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_VALUE_CLASS(ebs_DataCarrier);

void ebs_DataCarrier::describe(ebs_Schema<Self>& s) { s.field("status = ", &Self::statusE); }

ebs_BitField ebs_DataCarrier::extendedStatus() const {
  ebs_BitField status = statusE;
  status.setBit(kNotApprovedBit, !statusE.test(kApprovedBit));
  return status;
}

}  // namespace pictor
