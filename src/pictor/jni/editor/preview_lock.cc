#include "pictor/jni/editor/preview_lock.h"

namespace kelvra_editing_mobile {

base::Mutex& HeldPreview::Mutex() {
  static base::Mutex
      mutex;  // Needs no destructor, so a GL thread may draw while the process exits.
  return mutex;
}

}  // namespace kelvra_editing_mobile
