// Unicode normalisation of UTF-8 text. The library carries no tables for it: it calls the Java
// class StringHandler, from any thread, once a native method has recorded the virtual machine (see
// jni_utils.h). C++ tests record the one of tests/support/fake_jvm.
#pragma once

#include <string>
#include <string_view>

namespace speech::tts {

// A failure goes to the engine's log and leaves `out` alone. `input` may view `out`.
bool NormalizeNfc(std::string_view input, std::string* out);
bool NormalizeNfkc(std::string_view input, std::string* out);

}  // namespace speech::tts
