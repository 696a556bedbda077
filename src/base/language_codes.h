// The short codes of the languages that the schemas know by number.
#pragma once

namespace base {

// The two-letter code, else the three-letter code, else an alternative tag. An unknown number gives
// " invalid_language_code". The text is constant.
const char* LanguageCode(unsigned language);

}  // namespace base
