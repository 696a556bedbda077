// The interface of grapheme-to-phoneme conversion: the phonemes of a word that no lexicon knows.
#pragma once

#include <string>

#include "vocalis/lexicon/phonology/lexical_pronunciation.h"

namespace speech::tts {

class FileResource;
class Phonology;

class G2p {
 public:
  virtual ~G2p() = default;

  // Reads the model for the phonology, which must outlive the converter. True unless overridden.
  virtual bool Load(FileResource* file, const Phonology& phonology);

  // Replaces `phonemes` by those of the spelling. `option` is for converters that need one.
  virtual bool Generate(const std::string& spelling, Phonemes* phonemes, int option) const = 0;
};

}  // namespace speech::tts
