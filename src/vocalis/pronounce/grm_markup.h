// The steps that both generations' grammar pronouncers share: words pass as a PronUtterance through
// the voice's optional rules "PARSER_MARKUP" and "POSTLEXICAL_MARKUP", and the result is written
// into the utterance, where a word left without phonemes merges into a neighbour.
#pragma once

#include <functional>
#include <string>

#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/schemas/pronounce/pronounce.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/base/grm_algorithm.h"

namespace speech::tts {

inline constexpr char kParserMarkup[] = "PARSER_MARKUP";
inline constexpr char kPostlexicalMarkup[] = "POSTLEXICAL_MARKUP";

// Converts the rule, when it is stored as an input look-ahead transducer, in the manager, which
// nothing else may use meanwhile; a rule already converted is left as it is. True without a manager
// or rule.
bool PrepareMarkupRule(GrmManager* manager, const std::string& rule);

// Applies a rule to an acceptor; false when the rule rejects it.
using RuleApplier =
    std::function<bool(const nlp_fst::StdFst& input, nlp_fst::StdVectorFst* output)>;

// The message through the rule: serialised, rewritten, and the best path parsed back.
bool ApplyMessageRule(const std::string& rule, const RuleApplier& apply,
                      const google::protobuf::Message& input, google::protobuf::Message* output);

// The id that a word gets, from an id and a suffix such as "_grm".
using SuffixedId = std::function<std::string(const std::string& id, const char* suffix)>;

// Writes each word's one component into the utterance; a word without phonemes joins its neighbour
// on the side that its rule ("LEFT", "RIGHT") names, or goes. Appends through `append`.
bool FillUtterance(const PronUtterance& pron, const Phonology& phonology, const SuffixedId& id,
                   const std::function<void(const LexicalPronunciation&, Word*)>& append,
                   Utterance* utterance);

std::string MessageText(const google::protobuf::Message& message);

}  // namespace speech::tts
