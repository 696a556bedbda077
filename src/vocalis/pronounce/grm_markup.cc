#include "vocalis/pronounce/grm_markup.h"

#include "base/logging.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/engine/utterance/linguistic_structure_helper.h"
#include "vocalis/fst/algorithms/search/shortest_path.h"
#include "vocalis/textnorm/base/lookahead_rules.h"
#include "vocalis/textnorm/tokens/protobuf_parser.h"
#include "vocalis/textnorm/tokens/protobuf_serializer.h"

namespace speech::tts {

std::string MessageText(const google::protobuf::Message& message) {
  return ProtoToTextString(message);
}

bool PrepareMarkupRule(GrmManager* manager, const std::string& rule) {
  const nlp_fst::StdFst* fst = manager != nullptr ? manager->GetFst(rule) : nullptr;
  // A rule that an earlier set-up converted stays: chains of the voice may be reading it.
  if (fst == nullptr || !IsInputLookAheadRule(*fst) || IsConvertedLookAheadRule(*fst)) return true;
  std::unique_ptr<const nlp_fst::StdFst> converted = ConvertLookAheadRule(*fst);
  if (converted == nullptr) {
    LOG(ERROR) << "Failed to expand FST - its type is not known.";
    return false;
  }
  manager->SetFst(rule, std::move(converted));
  return true;
}

bool ApplyMessageRule(const std::string& rule, const RuleApplier& apply,
                      const google::protobuf::Message& input, google::protobuf::Message* output) {
  nlp_fst::StdVectorFst acceptor;
  ProtobufSerializer(input, &acceptor, 0).Serialize();
  nlp_fst::StdVectorFst applied;
  if (!apply(acceptor, &applied)) {
    LOG(WARNING) << "Failed to apply rule " << rule << " to input: " << MessageText(input);
    return false;
  }
  nlp_fst::StdVectorFst path;
  nlp_fst::ShortestPath(applied, &path);
  output->Clear();
  if (ProtobufParser(path).ParseMessage(output)) return true;
  std::string printed;
  GrmAlgorithm::PrintOutput(path, &printed);
  LOG(WARNING) << "Failed to parse " << printed << " resulted by " << rule
               << " to the protocol buffer message";
  return false;
}

bool FillUtterance(const PronUtterance& pron, const Phonology& phonology, const SuffixedId& id,
                   const std::function<void(const LexicalPronunciation&, Word*)>& append,
                   Utterance* utterance) {
  LinguisticStructure* structure = utterance->mutable_linguistic();
  if (pron.word_size() != structure->words_size()) {
    LOG(ERROR) << "Inconsistent number of words before filling the utterance";
    return false;
  }
  int removed = 0;
  for (int i = 0; i < pron.word_size(); ++i) {
    const PronWord& pron_word = pron.word(i);
    const int c = i - removed;
    if (pron_word.component_size() > 1) {
      LOG(WARNING) << "After post lexical treatment there must be no more than one component for "
                      "each word";
      return false;
    }
    // A word without components is one whose component has no phonemes.
    const PronWord::Component component =
        pron_word.component_size() > 0 ? pron_word.component(0) : PronWord::Component();
    Word* word = structure->mutable_words(c);
    if (!component.phonemes().empty()) {
      LexicalPronunciation pronunciation(&phonology.GetLegalVowels());
      std::string error;
      if (!pronunciation.FromString(component.phonemes(), &error)) {
        LOG(ERROR) << "Could not parse pronunciation " << component.phonemes() << " for wordid "
                   << word->id();
        return false;
      }
      append(pronunciation, word);
      continue;
    }
    const int n = structure->words_size();
    if (c > 0 && structure->words(c - 1).id() != kSilence && component.rule() == "LEFT") {
      Word* left = structure->mutable_words(c - 1);
      left->set_id(id(left->id() + word->id(), "_grm"));
      left->set_spelling(left->spelling() + " " + word->spelling());
    } else if (c + 1 < n && structure->words(c + 1).id() != kSilence &&
               component.rule() == "RIGHT") {
      Word* right = structure->mutable_words(c + 1);
      right->set_id(id(word->id() + right->id(), "_grm"));
      right->set_spelling(word->spelling() + " " + right->spelling());
    } else {
      LOG(WARNING) << "Couldn't merge wordid " << word->id()
                   << " with an empty pronunciation to a sibling";
    }
    LinguisticStructureHelper(utterance).RemoveWord(c);
    ++removed;
  }
  return true;
}

}  // namespace speech::tts
