// Two small grammar steps that change text in place. RewriteGrm runs before tokenising: it
// normalises each free text of the sentence to Unicode NFC and rewrites it with the rule "REWRITE".
// TransliterateGrm runs after verbalising: it rewrites the spellings of unknown lower-case Latin
// words with transliteration rules and types them again by the lexicon.
#pragma once

#include <string>
#include <vector>

#include "vocalis/lexicon/lexicon.h"
#include "vocalis/schemas/textnorm/textnorm_params.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/base/grm_algorithm.h"

namespace speech::tts {

class RewriteGrm : public GrmAlgorithm {
 public:
  RewriteGrm() : GrmAlgorithm("rewrite_grm") {}

  // Needs the rule "REWRITE".
  bool Init(const TextnormParams& params, const GrmManager* manager);

  // A text that fails to rewrite, or to normalise, is kept as it was. Always true.
  bool Process(Utterance* utterance, bool collect_diagnostics) const;

 private:
  bool normalize_to_nfc_ = false;
};

class TransliterateGrm : public GrmAlgorithm {
 public:
  TransliterateGrm() : GrmAlgorithm("transliterate_grm") {}

  // Needs the rule "TRANS" even when the parameters list others, which are then applied instead.
  bool Init(const TextnormParams& params, const Lexicon* lexicon, const GrmManager* manager);

  // False only without a lexicon.
  bool Process(Utterance* utterance, bool collect_diagnostics) const;

  // The text through every rule, normalised to NFC.
  bool Transliterate(const std::string& text, std::string* output,
                     TextnormDiagnostics* record) const;

 private:
  const Lexicon* lexicon_ = nullptr;
  std::vector<std::string> rules_;
};

}  // namespace speech::tts
