#include "pictor/face_toolkit/ets/geometry/vector_arrays.h"

#include "pictor/face_toolkit/ebs/arrays/array_stream.h"
#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

template <class Array>
void describeElements(ebs_Schema<Array>& s) {
  s.custom([](const Array& self, esm_OutStream& out) { ebs_writeArray(out, self); },
           [](Array& self, esm_InStream& in) { ebs_readArray(in, self); });
  s.tightConvertText();
}

// Consumes what older data has in place of the class header: the element's name and "array" in
// text, a zero in binary.
bool skipOldHeader(esm_InStream& in, const char* elementName) {
  if (in.isText()) {
    if (!in.match(elementName)) return false;
    in.expect("array");
    return true;
  }
  int32_t word = -1;
  in.peek(&word, sizeof word, 1);
  if (word == 0) in >> word;
  return word == 0;
}

template <class Target, class Source>
void convertElements(Target& target, const Source& source) {
  target.size(source.size());
  for (int32_t i = 0; i < source.size(); ++i) target[i] = source[i];
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(ets_Float2DVecArr);
EBS_DEFINE_VALUE_CLASS(ets_Float3DVecArr);
EBS_DEFINE_VALUE_CLASS(ets_Int2DVecArr);
EBS_DEFINE_VALUE_CLASS(ets_Int3DVecArr);

void ets_Float2DVecArr::describe(ebs_Schema<Self>& s) {
  describeElements(s);
  s.assignFrom<ets_Int2DVecArr>(convertElements<Self, ets_Int2DVecArr>);
  s.assignFrom<ets_Float3DVecArr>([](Self& self, const ets_Float3DVecArr& points) {
    self.size(points.size());
    for (int32_t i = 0; i < points.size(); ++i) self[i] = points[i].xy();
  });
}

void ets_Float3DVecArr::describe(ebs_Schema<Self>& s) {
  describeElements(s);
  s.text("\n");
}

void ets_Int2DVecArr::describe(ebs_Schema<Self>& s) {
  describeElements(s);
  s.reader([](Self& self, esm_InStream& in) {
    skipOldHeader(in, "Int2DVec") ? ebs_readArray(in, self) : self.readListed(in);
  });
}

void ets_Int3DVecArr::describe(ebs_Schema<Self>& s) {
  describeElements(s);
  s.reader([](Self& self, esm_InStream& in) {
    skipOldHeader(in, "Int3DVec") ? ebs_readArray(in, self) : self.readListed(in);
  });
}

ets_Int2DVecArr& ets_Int2DVecArr::operator=(const ets_Float2DVecArr& points) {
  convertElements(*this, points);
  return *this;
}

}  // namespace pictor
