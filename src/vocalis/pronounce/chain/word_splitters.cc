#include "vocalis/pronounce/chain/word_splitters.h"

#include <algorithm>

#include "base/strings.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/framework/resources/proto_files.h"
#include "vocalis/pronounce/compound_segmentation.h"

namespace speech::tts {
namespace {

// The first affix of the list (longest first) for which `fits` holds.
template <typename Fits>
const Affix* FindFirst(const std::vector<Affix>& affixes, Fits fits) {
  const auto found = std::find_if(affixes.begin(), affixes.end(),
                                  [&](const Affix& affix) { return fits(affix.spelling()); });
  return found != affixes.end() ? &*found : nullptr;
}

bool Insert(const Affix& affix, std::vector<Affix>* list) {
  const auto position = std::find_if(list->begin(), list->end(), [&](const Affix& entry) {
    return entry.spelling().size() <= affix.spelling().size();
  });
  if (std::any_of(position, list->end(),
                  [&](const Affix& entry) { return entry.spelling() == affix.spelling(); })) {
    LOG(ERROR) << "Duplicate affix entries for spelling [" << affix.spelling() << "].";
    return false;
  }
  list->insert(position, affix);
  return true;
}

}  // namespace

bool AffixWordSplitterData::Load(FileResource* file) {
  Affixes affixes;
  if (!ReadProtoFromFileResource(file, &affixes)) {
    LOG(ERROR) << "Could not read or parse affixes.";
    return false;
  }
  for (const Affix& affix : affixes.affix()) {
    if (!affix.has_type()) {
      LOG(ERROR) << "Affix [" << ProtoToTextString(affix) << "] without type!";
      continue;
    }
    if (affix.type() == Affix::PREFIX && !Insert(affix, &prefixes_)) return false;
    if (affix.type() == Affix::SUFFIX && !Insert(affix, &suffixes_)) return false;
  }
  return true;
}

bool AffixWordSplitter::Init(bool diagnostics, std::unique_ptr<ComponentPronounce> base,
                             const AffixWordSplitterData* data, Utterance* utterance) {
  if (!PronounceAlgorithm::Init(diagnostics, utterance)) return false;
  base_ = std::move(base);
  data_ = data;
  return true;
}

bool AffixWordSplitter::FindAffixes(const std::string& spelling, const Affix** prefix,
                                    const Affix** suffix, std::string* base) {
  *prefix = FindFirst(data_->prefixes(),
                      [&](const std::string& affix) { return base::StartsWith(spelling, affix); });
  *base = *prefix != nullptr ? spelling.substr((*prefix)->spelling().size()) : spelling;
  *suffix = FindFirst(data_->suffixes(),
                      [&](const std::string& affix) { return base::EndsWith(*base, affix); });
  if (*suffix != nullptr) base->resize(base->size() - (*suffix)->spelling().size());
  if (*prefix == nullptr && *suffix == nullptr) return false;
  CodeDiagnostic line = Line();
  line << "Found affix split of [" << spelling << "] into";
  if (*prefix != nullptr) {
    line << " [prefix [" << (*prefix)->spelling() << "] / [" << (*prefix)->pron() << "]],";
  }
  line << " [base [" << *base << "]]";
  if (*suffix != nullptr) {
    line << ", [suffix [" << (*suffix)->spelling() << "] / [" << (*suffix)->pron() << "]]";
  }
  line << ".";
  return true;
}

bool AffixWordSplitter::PronounceBase(const Word& word, const std::string& base,
                                      std::vector<std::string>* spellings,
                                      std::vector<std::string>* pronunciations) {
  LexicalPronunciation pronunciation;
  if (!base_->PronounceComponent(word, base, &pronunciation)) return false;
  spellings->push_back(base);
  pronunciations->push_back(pronunciation.ToString());
  return true;
}

bool AffixWordSplitter::Split(const Word& word, const std::string& spelling,
                              std::vector<std::string>* spellings,
                              std::vector<std::string>* pronunciations) {
  spellings->clear();
  pronunciations->clear();
  const Affix* prefix;
  const Affix* suffix;
  std::string base;
  if (!FindAffixes(spelling, &prefix, &suffix, &base)) return false;
  if (!PronounceBase(word, base, spellings, pronunciations)) return false;
  if (prefix != nullptr) {
    spellings->insert(spellings->begin(), prefix->spelling());
    pronunciations->insert(pronunciations->begin(), prefix->pron());
  }
  if (suffix != nullptr) {
    spellings->push_back(suffix->spelling());
    pronunciations->push_back(suffix->pron());
  }
  return true;
}

bool CompoundWordSplitter::Init(bool diagnostics, const TextnormParams& params,
                                std::unique_ptr<ComponentPronounce> parts, Utterance* utterance) {
  if (!PronounceAlgorithm::Init(diagnostics, utterance)) return false;
  parts_ = std::move(parts);
  min_length_ = params.min_compound_segment_length();
  at_hyphens_ = params.compound_boundaries_at_hyphens();
  return true;
}

bool CompoundWordSplitter::Split(const Word& word, const std::string& spelling,
                                 std::vector<std::string>* spellings,
                                 std::vector<std::string>* pronunciations) {
  const auto pronounce = [&](const std::string& part, std::string* text) {
    LexicalPronunciation pronunciation;
    if (!parts_->PronounceComponent(word, part, &pronunciation)) return false;
    *text = pronunciation.ToString();
    return true;
  };
  CompoundSegmentation segmentation;
  bool found;
  {
    RecursiveDiagnostics scope = Scope();
    found = FindCompoundSegmentation(spelling, min_length_, at_hyphens_, pronounce, &segmentation);
  }
  *spellings = {segmentation.left, segmentation.right};
  *pronunciations = {segmentation.left_pronunciation, segmentation.right_pronunciation};
  if (!found) return false;
  Line() << "Found segmentation of '" << spelling << "' as part of '" << word << "' into '"
         << segmentation.left << "' with pron '" << segmentation.left_pronunciation << "' and '"
         << segmentation.right << "' with pron '" << segmentation.right_pronunciation << "'.";
  return true;
}

}  // namespace speech::tts
