// The small lexicon from which the lexicon target's seeds are written, and whose trie images the
// target puts back into what it reads.

#pragma once

#include <google/protobuf/text_format.h>

#include <string>

#include "base/logging.h"
#include "tests/support/lexicon/small_language.h"
#include "vocalis/lexicon/phonology/lexical_pronunciation.h"
#include "vocalis/schemas/phonology/lexicon.pb.h"

namespace fuzz {

// What the target looks up: the sample's spellings and some that it lacks.
inline constexpr const char* kSpellings[] = {"a",      "lit", "lat", "0",  "planet",
                                             "plänét", "",    "li",  "Lit"};

inline speech::tts::LexiconProto SampleLexicon() {
  speech::tts::LexiconProto lexicon;
  CHECK(google::protobuf::TextFormat::ParseFromString(R"(
      header: ""
      w { id: "a" s { id: "0" v: "a" } c: "" syn: FUNCTION
          p { id: "xx-YY.0" v: "e1" } p { id: "xx-YY.1" v: "@0" } }
      w { id: "lit_a" s { id: "0" v: "lit" } p { id: "xx-YY.0" v: "l I1 t" } c: "" syn: NAME }
      w { id: "lit_b" s { id: "0" v: "lit" } p { id: "xx-YY.0" v: "l a1 t" } c: "" }
      w { id: "lat" s { id: "0" v: "lat" } p { id: "xx-YY.0" v: "l a1 t" } c: "" }
      w { id: "zero" s { id: "0" v: "0" } p { id: "xx-YY.0" v: "n o1" } c: "" syn: FOREIGN_LETTER }
      w { id: "planet" s { id: "0" v: "planet" } s { id: "1" v: "plänét" } c: ""
          p { id: "xx-YY.0" v: "p l a1 . n @0 t" } })",
                                                      &lexicon));
  lexicon.set_legal_vowels(
      speech::tts::JoinPhonemes(test_support::SmallPhonology().GetLegalVowels()));
  return lexicon;
}

}  // namespace fuzz
