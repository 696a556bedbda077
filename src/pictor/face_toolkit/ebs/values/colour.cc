#include "pictor/face_toolkit/ebs/values/colour.h"

#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

uint8_t readChannel(esm_InStream& in, const char* label) {
  if (!in.isText()) return in.value<uint8_t>();
  in.expect(label);
  return static_cast<uint8_t>(in.value<int16_t>());
}

}  // namespace

void ebs_RGBByte::write(esm_OutStream& out) const {
  out.label("[r = ") << r;
  out.label(", g = ") << g;
  out.label(", b = ") << b;
  out.label("]");
}

void ebs_RGBByte::read(esm_InStream& in) {
  r = readChannel(in, "[r = ");
  g = readChannel(in, ", g = ");
  b = readChannel(in, ", b = ");
  in.label("]");
}

void ebs_UVByte::write(esm_OutStream& out) const {
  out.label("[u = ") << u;
  out.label(", v = ") << v;
  out.label("]");
}

void ebs_UVByte::read(esm_InStream& in) {
  u = readChannel(in, "[u = ");
  v = readChannel(in, ", v = ");
  in.label("]");
}

}  // namespace pictor
