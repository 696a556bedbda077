#include "vocalis/engine/utterance/linguistic_structure_helper.h"

#include <string>

#include "base/split.h"
#include "base/strings.h"
#include "vocalis/engine/utterance/integrity.h"
#include "vocalis/engine/utterance/renumbering.h"
#include "vocalis/engine/utterance/word_classes.h"
#include "vocalis/framework/log/require.h"

namespace speech::tts {
namespace {

using google::protobuf::RepeatedPtrField;

// Inserts an empty item and corrects `own_index` from there on. Null for a position out of range.
template <typename Item>
Item* InsertAt(RepeatedPtrField<Item>* list, int position) {
  if (position < 0 || position > list->size()) return nullptr;
  Item* item = list->Add();
  for (int i = list->size() - 1; i > position; --i) {
    list->SwapElements(i, i - 1);
    list->Mutable(i)->mutable_links()->set_own_index(i);
  }
  item->mutable_links()->set_own_index(position);
  return item;
}

template <typename Item>
bool HoldsRun(const RepeatedPtrField<Item>& list, int first, int count) {
  return first >= 0 && count >= 0 && count <= list.size() - first;
}

// Removes a run of items and corrects `own_index` from there on.
template <typename Item>
bool RemoveRun(RepeatedPtrField<Item>* list, int first, int count) {
  if (!HoldsRun(*list, first, count)) return false;
  if (count == 0) return true;
  for (int i = first; i < list->size() - count; ++i) {
    list->Mutable(i)->Swap(list->Mutable(i + count));
    list->Mutable(i)->mutable_links()->set_own_index(i);
  }
  for (int i = 0; i < count; ++i) list->RemoveLast();
  return true;
}

struct Run {
  int first = 0;
  int count = 0;
};

// The children of a run of parents, any of which may have none. The run's children begin at the
// first parent that has any: read from a first parent without children, the absent start would be
// 0, and the removal would take the structure's first children in place of the run's.
template <typename Item>
Run ChildrenOfRun(const RepeatedPtrField<Item>& parents, int first, int count) {
  Run children;
  for (int i = first; i < first + count; ++i) {
    const int own_children = NumChildren(parents[i]);
    if (own_children <= 0) continue;
    if (children.count == 0) children.first = FirstChildIndex(parents[i]);
    children.count += own_children;
  }
  return children;
}

// Removes a run of parents, and through `remove_children` their run of children.
template <typename Parent, typename Child, typename RemoveChildren>
bool RemoveRunWithChildren(RepeatedPtrField<Parent>* parents, int first, int count,
                           RepeatedPtrField<Child>* children, RemoveChildren remove_children) {
  if (!HoldsRun(*parents, first, count)) return false;
  const Run run = ChildrenOfRun(*parents, first, count);
  RemoveRun(parents, first, count);
  RenumberChildrenOnRemove(parents, first, run.first, run.count);
  if (remove_children(run)) RenumberParentsOnRemove(children, first, run.first, count);
  return true;
}

// Whether the item has children, all of which are in the list.
template <typename Item, typename Child>
bool HasChildrenIn(const Item& item, const RepeatedPtrField<Child>& children) {
  return IsIndexOf(children, FirstChildIndex(item)) && IsIndexOf(children, LastChildIndex(item)) &&
         NumChildren(item) > 0;
}

void SetNameWithoutStress(std::string_view name, Syllable* syllable) {
  syllable->set_name(std::string(name));
  syllable->set_stress(UNSPECIFIED_STRESS);
}

}  // namespace

Token* LinguisticStructureHelper::AppendTokenWithoutLinks() {
  return AppendWithOwnIndex(structure_->mutable_tokens());
}

Word* LinguisticStructureHelper::AppendWordWithoutLinks() {
  return AppendWithOwnIndex(structure_->mutable_words());
}

Syllable* LinguisticStructureHelper::AppendSyllableWithoutLinks() {
  return AppendWithOwnIndex(structure_->mutable_syllables());
}

Phoneme* LinguisticStructureHelper::AppendPhonemeWithoutLinks() {
  return AppendWithOwnIndex(structure_->mutable_phonemes());
}

Token* LinguisticStructureHelper::InsertTokenAfter(int index) {
  if (index >= structure_->tokens_size()) return nullptr;
  Token* token = InsertAt(structure_->mutable_tokens(), index + 1);
  if (token != nullptr) RenumberParentsOnAdd(structure_->mutable_words(), index + 1);
  return token;
}

Syllable* LinguisticStructureHelper::InsertSyllableAfter(int index) {
  REQUIRE_OR_RETURN(IsIndexOf(structure_->syllables(), index), nullptr);
  const Syllable& previous = structure_->syllables(index);
  const int word_index = ParentIndex(previous);
  REQUIRE_OR_RETURN(IsIndexOf(structure_->words(), word_index), nullptr);
  REQUIRE_OR_RETURN(HasChildrenIn(previous, structure_->phonemes()), nullptr);

  const int position = index + 1;
  const int phoneme_position = LastChildIndex(previous) + 1;
  Word* word = structure_->mutable_words(word_index);
  const bool ends_word = LastChildIndex(*word) == index;
  RenumberChildrenOnAdd(structure_->mutable_syllables(), position, phoneme_position);
  RenumberChildrenOnAdd(structure_->mutable_words(), word_index, position);
  RenumberParentsOnAdd(structure_->mutable_phonemes(), position);
  if (ends_word) SetLastChild(word, position);
  return InsertSyllable(position, phoneme_position, word_index);
}

Phoneme* LinguisticStructureHelper::InsertPhonemeAfter(int index) {
  REQUIRE_OR_RETURN(IsIndexOf(structure_->phonemes(), index), nullptr);
  const int syllable_index = ParentIndex(structure_->phonemes(index));
  REQUIRE_OR_RETURN(IsIndexOf(structure_->syllables(), syllable_index), nullptr);

  const int position = index + 1;
  Syllable* syllable = structure_->mutable_syllables(syllable_index);
  const bool ends_syllable = LastChildIndex(*syllable) == index;
  RenumberChildrenOnAdd(structure_->mutable_syllables(), syllable_index, position);
  if (ends_syllable) SetLastChild(syllable, position);
  return InsertPhoneme(position, syllable_index);
}

Syllable* LinguisticStructureHelper::InsertSyllable(int position, int phoneme_position,
                                                    int parent) {
  Syllable* syllable = InsertAt(structure_->mutable_syllables(), position);
  SetParent(syllable, parent);
  SetFirstChild(syllable, phoneme_position);
  SetLastChild(syllable, phoneme_position);
  InsertPhoneme(phoneme_position, position);
  return syllable;
}

Phoneme* LinguisticStructureHelper::InsertPhoneme(int position, int parent) {
  Phoneme* phoneme = InsertAt(structure_->mutable_phonemes(), position);
  SetParent(phoneme, parent);
  return phoneme;
}

bool LinguisticStructureHelper::RemoveWord(int index) {
  if (!IsIndexOf(structure_->words(), index)) return false;
  const int token_index = structure_->words(index).links().parent();
  RemoveWords(index, 1);
  RenumberChildrenOnRemove(structure_->mutable_tokens(), token_index, index, 1);
  return true;
}

bool LinguisticStructureHelper::RemoveSyllable(int index) {
  if (!IsIndexOf(structure_->syllables(), index)) return false;
  const int word_index = structure_->syllables(index).links().parent();
  // A syllable whose parent link is stale (no word of the list) is left alone: its word's
  // children cannot be counted or renumbered without reading outside the word list.
  if (!IsIndexOf(structure_->words(), word_index)) return false;
  if (NumChildren(structure_->words(word_index)) <= 1) return false;
  RemoveSyllables(index, 1);
  RenumberChildrenOnRemove(structure_->mutable_words(), word_index, index, 1);
  return true;
}

bool LinguisticStructureHelper::RemovePhoneme(int index) {
  if (!IsIndexOf(structure_->phonemes(), index)) return false;
  const int syllable_index = structure_->phonemes(index).links().parent();
  RemovePhonemes(index, 1);
  RenumberChildrenOnRemove(structure_->mutable_syllables(), syllable_index, index, 1);
  return true;
}

bool LinguisticStructureHelper::RemoveWords(int first, int count) {
  return RemoveRunWithChildren(structure_->mutable_words(), first, count,
                               structure_->mutable_syllables(),
                               [this](Run run) { return RemoveSyllables(run.first, run.count); });
}

bool LinguisticStructureHelper::RemoveSyllables(int first, int count) {
  return RemoveRunWithChildren(structure_->mutable_syllables(), first, count,
                               structure_->mutable_phonemes(),
                               [this](Run run) { return RemovePhonemes(run.first, run.count); });
}

bool LinguisticStructureHelper::RemovePhonemes(int first, int count) {
  return RemoveRun(structure_->mutable_phonemes(), first, count);
}

bool LinguisticStructureHelper::SetWordPronunciation(std::string_view pronunciation, Word* word) {
  // A copy, since the text may lie in a syllable that is about to change.
  const std::vector<std::string> texts = base::Split(pronunciation, base::ByChar{'.'});

  Syllable* syllable =
      FirstChildIndex(*word) == kNoIndex ? AppendOnlySyllable(word) : KeepOnlyLastPhoneme(*word);
  if (syllable == nullptr) return false;

  if (IsSilenceWord(*word)) {
    SetNameWithoutStress(kSilenceId, syllable);
    structure_->mutable_phonemes(FirstChildIndex(*syllable))->set_name(kSilenceId);
    return true;
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) syllable = InsertSyllableAfter(OwnIndex(*syllable));
    if (syllable == nullptr) return false;
    if (!SetSyllablePronunciation(base::WithoutOuterWhitespace(texts[i]), syllable)) return false;
  }
  return true;
}

Syllable* LinguisticStructureHelper::AppendOnlySyllable(Word* word) {
  const int position = structure_->syllables_size();
  SetFirstChild(word, position);
  SetLastChild(word, position);
  return InsertSyllable(position, structure_->phonemes_size(), OwnIndex(*word));
}

Syllable* LinguisticStructureHelper::KeepOnlyLastPhoneme(const Word& word) {
  REQUIRE_OR_RETURN(HasChildrenIn(word, structure_->syllables()), nullptr);
  const Syllable& last_syllable = structure_->syllables(LastChildIndex(word));
  REQUIRE_OR_RETURN(HasChildrenIn(last_syllable, structure_->phonemes()), nullptr);

  const Run syllables = {FirstChildIndex(word), NumChildren(word) - 1};
  RenumberChildrenOnRemove(structure_->mutable_words(), OwnIndex(word), syllables.first,
                           syllables.count);
  RemoveSyllables(syllables.first, syllables.count);

  Syllable* syllable = structure_->mutable_syllables(syllables.first);
  REQUIRE_OR_RETURN(HasChildrenIn(*syllable, structure_->phonemes()), nullptr);
  const Run phonemes = {FirstChildIndex(*syllable), NumChildren(*syllable) - 1};
  RenumberChildrenOnRemove(structure_->mutable_syllables(), syllables.first, phonemes.first,
                           phonemes.count);
  RemovePhonemes(phonemes.first, phonemes.count);
  return syllable;
}

bool LinguisticStructureHelper::SetSyllablePronunciation(std::string_view text,
                                                         Syllable* syllable) {
  SetNameWithoutStress(text, syllable);
  Phoneme* phoneme = nullptr;
  for (std::string& name : base::Split(text, base::ByChar{' '}, base::kSkipEmpty)) {
    phoneme = phoneme == nullptr ? structure_->mutable_phonemes(FirstChildIndex(*syllable))
                                 : InsertPhonemeAfter(OwnIndex(*phoneme));
    if (phoneme == nullptr) return false;

    phoneme->set_vowel(base::IsAsciiDigit(name.back()));
    if (phoneme->vowel()) {
      // No language has a stress 9, and the message cannot hold one.
      const int stress = name.back() - '0';
      syllable->set_stress(Stress_IsValid(stress) ? Stress(stress) : UNSPECIFIED_STRESS);
      name.pop_back();
    }
    phoneme->set_name(name);
  }
  return true;
}

bool LinguisticStructureHelper::CheckIntegrity() const { return tts::CheckIntegrity(*structure_); }

}  // namespace speech::tts
