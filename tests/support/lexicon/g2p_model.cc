#include "tests/support/lexicon/g2p_model.h"

#include "tests/support/fst/sample_fsts.h"
#include "vocalis/lexicon/phonology/lexical_pronunciation.h"

namespace test_support {

using nlp_fst::StdArc;
using nlp_fst::SymbolTable;

std::string G2pModelFile(const std::vector<G2pReading>& readings, const std::string& phonemes,
                         bool with_phonemes) {
  SymbolTable letter_symbols;
  letter_symbols.AddSymbol("<eps>", 0);
  SymbolTable phoneme_symbols;
  phoneme_symbols.AddSymbol("<eps>", 0);
  for (const std::string& name : speech::tts::SplitAtSpaces(phonemes)) {
    phoneme_symbols.AddSymbol(name);
  }
  nlp_fst::StdVectorFst model;
  model.SetStart(model.AddState());
  model.SetFinal(0);
  for (const G2pReading& reading : readings) {
    int64_t letter = letter_symbols.Find(reading.letter);
    if (letter == nlp_fst::kNoSymbol) letter = letter_symbols.AddSymbol(reading.letter);
    model.AddArc(0, StdArc(letter, phoneme_symbols.Find(reading.phoneme), reading.weight, 0));
  }
  model.SetInputSymbols(&letter_symbols);
  if (with_phonemes) model.SetOutputSymbols(&phoneme_symbols);
  return nlp_fst::FileImage(model);
}

}  // namespace test_support
