// The names that the natives hand to the stack, which takes each as zero-terminated text.
#pragma once

#include <jni.h>

#include <optional>
#include <string>

#include "jni/strings.h"

namespace mirroring {

// The name as standard UTF-8, as the stack reads its texts, but for U+0000, which becomes the two
// bytes C0 80 as in the virtual machine's own UTF-8: written as a zero byte, it would end the name
// there, and the stack would be given a shorter name than the application's. None when the string
// is null or cannot be read.
inline std::optional<std::string> ToName(JNIEnv* env, jstring name) {
  const std::optional<std::string> text = jni::ToString(env, name);
  if (!text) return text;
  std::string whole;
  whole.reserve(text->size());
  for (const char byte : *text) {
    if (byte == '\0') {
      whole += "\xC0\x80";
    } else {
      whole += byte;
    }
  }
  return whole;
}

}  // namespace mirroring
