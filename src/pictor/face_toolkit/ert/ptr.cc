#include "pictor/face_toolkit/ert/ptr.h"

namespace pictor {

void ert_RefCounter::dropRef() const {
  if (--countE == 0) delete this;
}

}  // namespace pictor
