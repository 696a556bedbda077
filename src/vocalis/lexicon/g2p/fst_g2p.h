// Grapheme-to-phoneme conversion by a weighted transducer from letters to phonemes: the spelling,
// one letter to a label, is composed with the model and with the phonotactic grammar, and the
// phonemes of the cheapest path that the grammar accepts are the answer. Korean syllables are read
// as their jamo.
//
// Once loaded, a converter may decode on any number of threads at once.
#pragma once

#include <memory>
#include <string>

#include "vocalis/fst/const_fst.h"
#include "vocalis/fst/vector_fst.h"
#include "vocalis/lexicon/g2p/g2p.h"

namespace speech::tts {

class G2pDecoder {
 public:
  // The locale "ko-KR", exactly, reads Korean syllables as jamo.
  explicit G2pDecoder(const std::string& locale) : decompose_hangeul_(locale == "ko-KR") {}

  // Reads a model of any registered transducer type, which must carry the symbol tables of its
  // letters (input) and phonemes (output). Logs and returns false otherwise.
  bool Load(FileResource* file);

  // Null until loaded.
  const nlp_fst::SymbolTable* phonemes() const { return phonemes_; }

  // Appends the phonemes of the best path of the spelling through the model and, unless it is
  // null, `restriction`. Letters that the model does not know are dropped with `skip_unknown`, and
  // make the decoding fail otherwise. No path is no phoneme, and true. Logs a failure.
  bool Decode(const std::string& spelling, bool skip_unknown, const nlp_fst::StdFst* restriction,
              Phonemes* phonemes) const;

  // The acceptor of the spelling's letters, one arc each.
  bool MakeInputAcceptor(const std::string& spelling, bool skip_unknown,
                         nlp_fst::StdMutableFst* acceptor) const;

 private:
  bool decompose_hangeul_;
  std::unique_ptr<nlp_fst::StdConstFst> model_;
  const nlp_fst::SymbolTable* graphemes_ = nullptr;  // Both are the model's.
  const nlp_fst::SymbolTable* phonemes_ = nullptr;
};

class FstG2p : public G2p {
 public:
  // Reads the model and compiles the phonotactic grammar of the phonology over its phonemes.
  bool Load(FileResource* file, const Phonology& phonology) override;

  // Unknown letters are dropped; `option` is unused.
  bool Generate(const std::string& spelling, Phonemes* phonemes, int option) const override;

  const nlp_fst::StdVectorFst& grammar() const { return grammar_; }

 private:
  std::unique_ptr<G2pDecoder> decoder_;
  nlp_fst::StdVectorFst grammar_;
};

}  // namespace speech::tts
