#include "vocalis/engine/text/normalization.h"

#include "vocalis/engine/text/jni_utils.h"

namespace speech::tts {

bool NormalizeNfc(std::string_view input, std::string* out) {
  return CallStaticStringMethod("normalizeNFC", input, out);
}

bool NormalizeNfkc(std::string_view input, std::string* out) {
  return CallStaticStringMethod("normalizeNFKC", input, out);
}

}  // namespace speech::tts
