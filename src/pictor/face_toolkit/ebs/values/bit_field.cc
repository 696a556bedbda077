#include "pictor/face_toolkit/ebs/values/bit_field.h"

#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {

void ebs_BitField::write(esm_OutStream& out) const { out.writeHex(wordE); }

void ebs_BitField::read(esm_InStream& in) { in >> wordE; }

}  // namespace pictor
