// For the working objects of the transforms, which have no stream form: writing leaves the class
// header and then throws, reading takes the header and then throws.
#pragma once

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

template <class T>
void egc_refuseStreams(ebs_Schema<T>& s, const char* writeSignature, const char* readSignature) {
  s.writer([writeSignature](const T& self, esm_OutStream& out) {
    self.ebs_Object::write(out);
    throw ert_NotImplementedError("%s: function is not available", writeSignature);
  });
  s.reader([readSignature](T& self, esm_InStream& in) {
    self.ebs_Object::read(in);
    throw ert_NotImplementedError("%s: function is not available", readSignature);
  });
}

}  // namespace pictor
