#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra {
namespace {

std::string Description(const LinguisticItem& item) {
  return item.HasName() ? "(name: " + item.name() + ")" : std::string();
}

// The link checks of one item; false after logging the first fault.
bool ValidateItem(const LinguisticItem& item, int id) {
  const std::string description = Description(item);
  const char* const text = description.c_str();
  if (const LinguisticItem* next = item.next(); next != nullptr) {
    if (next->prev() != &item) {
      FENRA_LOG_ERROR("(id: %d) next()->prev() is wrong %s", id, text);
      return false;
    }
    if (item.last_daughter() != nullptr && item.last_daughter()->next() != next->first_daughter()) {
      FENRA_LOG_ERROR("(id: %d, %s) last_daughter()->next() is wrong. Got '%s', expected '%s'", id,
                      text, ItemToString(item.last_daughter()->next()).c_str(),
                      ItemToString(next->first_daughter()).c_str());
      return false;
    }
    if (item.parent() == nullptr && next->parent() != nullptr) {
      FENRA_LOG_ERROR("(id: %d) parent() is wrong %s", id, text);
      return false;
    }
  }
  if (const LinguisticItem* prev = item.prev(); prev != nullptr) {
    if (prev->next() != &item) {
      FENRA_LOG_ERROR("(id: %d) prev()->next() is wrong %s", id, text);
      return false;
    }
    if (item.first_daughter() != nullptr &&
        item.first_daughter()->prev() != prev->last_daughter()) {
      FENRA_LOG_ERROR("(id: %d) first_daughter()->prev() is wrong %s", id, text);
      return false;
    }
    if (item.parent() == nullptr && prev->parent() != nullptr) {
      FENRA_LOG_ERROR("(id: %d) parent() is wrong %s", id, text);
      return false;
    }
  }
  if (item.last_daughter() != nullptr && item.last_daughter()->parent() != &item) {
    FENRA_LOG_ERROR("(id: %d) last_daughter()->parent() is wrong %s", id, text);
    return false;
  }
  if (item.first_daughter() != nullptr && item.first_daughter()->parent() != &item) {
    FENRA_LOG_ERROR("(id: %d) first_daughter()->parent() is wrong %s", id, text);
    return false;
  }
  return true;
}

}  // namespace

void LinguisticUtterance::Clear() {
  tokens_.Clear();
  words_.Clear();
  syllables_.Clear();
  phonemes_.Clear();
  specifications_.Clear();
  phrases_.Clear();
  name_.clear();
}

bool ValidateStream(const LinguisticStream& stream) {
  const LinguisticItem* head = stream.head();
  const LinguisticItem* tail = stream.tail();
  if (head == nullptr) {
    FENRA_LOG_DEBUG("Empty stream");
    return true;
  }
  if (head->prev() != nullptr) {
    FENRA_LOG_ERROR("Previous from head is not empty");
    return false;
  }
  if (tail->next() != nullptr) {
    FENRA_LOG_ERROR("Next from tail is not empty");
    return false;
  }
  if (head->parent() != nullptr && head->parent()->first_daughter() != head) {
    FENRA_LOG_ERROR("stream->head()->parent()->first_daughter() != stream->head()");
    return false;
  }
  if (tail->parent() != nullptr && tail->parent()->last_daughter() != tail) {
    FENRA_LOG_ERROR("stream->tail()->parent()->last_daughter() != stream->tail()");
    return false;
  }
  int id = 0;
  for (const LinguisticItem* item = head; item != nullptr; item = item->next(), ++id) {
    if (!ValidateItem(*item, id)) return false;
  }
  return true;
}

bool LinguisticUtterance::Validate() const {
  const struct {
    const char* name;
    const LinguisticStream& stream;
  } kStreams[] = {{"phrase", phrases_},
                  {"word", words_},
                  {"syllable", syllables_},
                  {"phoneme", phonemes_},
                  {"specification", specifications_}};
  for (const auto& [name, stream] : kStreams) {
    FENRA_LOG_DEBUG("Validating %s stream", name);
    if (!ValidateStream(stream)) {
      FENRA_LOG_ERROR("Failed to validate %s stream", name);
      return false;
    }
  }
  return true;
}

bool PropagateWordFeatures(std::string_view keys, LinguisticUtterance* utterance) {
  const std::vector<std::string> names = SplitString(keys, ',');
  const LinguisticItem* first_word = utterance->words().head();
  if (first_word == nullptr) return true;
  for (const LinguisticItem* word = first_word->next(); word != nullptr; word = word->next()) {
    const LinguisticItem* first_syllable = word->first_daughter();
    const LinguisticItem* last_syllable = word->last_daughter();
    if (first_syllable == nullptr || last_syllable == nullptr) continue;
    const LinguisticItem* first_phoneme = first_syllable->first_daughter();
    const LinguisticItem* last_phoneme = last_syllable->last_daughter();
    if (first_phoneme == nullptr || last_phoneme == nullptr) continue;
    LinguisticItem* first = first_phoneme->first_daughter();
    const LinguisticItem* last = last_phoneme->last_daughter();
    for (const std::string& key : names) {
      const Val* value = word->Find(key);
      if (value == nullptr) continue;
      for (LinguisticItem* spec = first; spec != nullptr; spec = spec->next()) {
        spec->features().SetVal(key, *value);
        if (spec == last) break;
      }
    }
  }
  return true;
}

void CopyPhoneEnds(LinguisticUtterance* utterance) {
  for (LinguisticItem* phoneme = utterance->phonemes().head(); phoneme != nullptr;
       phoneme = phoneme->next()) {
    if (const LinguisticItem* spec = phoneme->first_daughter(); spec != nullptr) {
      phoneme->features().SetFloat("end", spec->GetFloat("end"));
    }
  }
}

void CopyDiphoneEnds(LinguisticUtterance* utterance) {
  LinguisticItem* first = utterance->phonemes().head();
  const LinguisticItem* first_spec = utterance->specifications().head();
  if (first == nullptr) return;
  if (first_spec != nullptr && first_spec->Has("compiled")) {
    constexpr float kPlaceholderStep = 0.1f;  // Seconds.
    float end = 0;
    for (LinguisticItem* phoneme = first; phoneme != nullptr; phoneme = phoneme->next()) {
      end += kPlaceholderStep;
      phoneme->features().SetFloat("end", end);
    }
    return;
  }
  LinguisticItem* last = first;
  for (LinguisticItem* phoneme = first->next(); phoneme != nullptr; phoneme = phoneme->next()) {
    last = phoneme;
    if (const LinguisticItem* diphone = phoneme->first_daughter(); diphone != nullptr) {
      phoneme->prev()->features().SetFloat("end", diphone->GetFloat("mid"));
    }
  }
  // A lone phoneme, or a last one without a diphone, has no end to take.
  if (last != first && last->first_daughter() != nullptr) {
    last->features().SetFloat("end", last->first_daughter()->GetFloat("end"));
  }
}

}  // namespace speech::fenra
