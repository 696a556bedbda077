#include "vocalis/synthesis/linguistic/conversion/utterance_conversion.h"

#include <algorithm>

#include "base/logging.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"
#include "vocalis/synthesis/linguistic/conversion/voicemod_conversion.h"

namespace speech::fenra {
namespace {

constexpr char kSilence[] = "sil";

// The daughters of a message item, from its first to its last inclusive, within the list below.
// None when either link is unset: an unset link reads as 0, which would hand an item without
// daughters, such as a pause word, a copy of the first daughter of the whole list.
template <typename Item>
std::pair<int, int> DaughterRange(const Item& item, int list_size) {
  if (!item.has_first_daughter() || !item.has_last_daughter() || list_size <= 0) return {0, 0};
  const uint32_t first = item.first_daughter();
  const uint32_t last = std::min<uint32_t>(item.last_daughter(), list_size - 1);
  if (first > last) return {0, 0};
  return {static_cast<int>(first), static_cast<int>(last) + 1};
}

// What the syllable's stress counts as: its stress, or else its tone; never below 0.
int StressValue(const Syllable& syllable) {
  int stress = 0;
  if (syllable.has_stress()) {
    stress = syllable.stress();
  } else if (syllable.has_tone()) {
    stress = syllable.tone();
  }
  return std::max(stress, 0);
}

// The name of the phoneme that owns specification `k`, or "sil" when it has none. An unset parent
// reads as 0 and one past the list would index beyond it: neither names the owner, so such a
// specification counts as a silence.
std::string PhonemeNameOf(const UtteranceP& message, int k) {
  const Specification& spec = message.specifications(k);
  if (!spec.has_parent() || spec.parent() >= static_cast<uint32_t>(message.phonemes_size())) {
    return kSilence;
  }
  return message.phonemes(spec.parent()).name();
}

// A phrase item and a token and word item for each word, linked; the token and word of the
// first word are the first daughters.
struct WordItems {
  LinguisticItem* token;
  LinguisticItem* word;
};

WordItems AppendWord(LinguisticItem* phrase, LinguisticUtterance* utterance) {
  LinguisticItem* token = utterance->tokens().AppendNew();
  LinguisticItem* word = utterance->words().AppendNew();
  phrase->SetLastDaughter(token);
  token->SetLastDaughter(word);
  return {token, word};
}

void MarkPause(const Word& message_word, LinguisticItem* token, LinguisticItem* word) {
  const bool pause = message_word.id() == kSilence;
  token->features().SetBool("phrase_break", pause);
  if (!pause) return;
  token->features().SetString("type", "PUNCT");
  if (message_word.has_pause_length()) {
    word->features().SetFloat("pause", message_word.pause_length());
  }
}

bool ConvertVoicemod(const Word& message_word, int index, bool allow_advanced_voicemod,
                     LinguisticItem* word) {
  if (ConvertVoicemodAtWordLevel(message_word, index, allow_advanced_voicemod, word)) return true;
  LOG(ERROR) << "Error: !(ConvertVoicemodAtWordLevel( word2, w, allow_advanced_voicemod, word))";
  return false;
}

// The word's phonemes, each vowel followed by its syllable's stress, and " . " between
// syllables.
std::string PronunciationOf(const UtteranceP& message, const Word& message_word,
                            const tts::Phonology& phonology) {
  std::string pron;
  const auto [first, end] = DaughterRange(message_word, message.syllables_size());
  for (int s = first; s < end; ++s) {
    const Syllable& syllable = message.syllables(s);
    const auto [first_phoneme, end_phoneme] = DaughterRange(syllable, message.phonemes_size());
    for (int p = first_phoneme; p < end_phoneme; ++p) {
      const std::string& name = message.phonemes(p).name();
      pron += name;
      if (phonology.IsVowel(name)) pron += IntToString(StressValue(syllable));
      pron += " ";
    }
    if (s + 1 < end) pron += ". ";
  }
  return pron;
}

// The message's syllables, phonemes and specifications below one word item.
void BuildLowerLevels(const UtteranceP& message, const Word& message_word, LinguisticItem* word,
                      LinguisticUtterance* utterance) {
  const auto [first, end] = DaughterRange(message_word, message.syllables_size());
  for (int s = first; s < end; ++s) {
    LinguisticItem* syllable = utterance->syllables().AppendNew();
    word->SetLastDaughter(syllable);
    const auto [first_phoneme, end_phoneme] =
        DaughterRange(message.syllables(s), message.phonemes_size());
    for (int p = first_phoneme; p < end_phoneme; ++p) {
      LinguisticItem* phoneme = utterance->phonemes().AppendNew();
      syllable->SetLastDaughter(phoneme);
      const auto [first_spec, end_spec] =
          DaughterRange(message.phonemes(p), message.specifications_size());
      for (int k = first_spec; k < end_spec; ++k) {
        LinguisticItem* spec = utterance->specifications().AppendNew();
        phoneme->SetLastDaughter(spec);
        spec->features().SetInt("phone_num", 0);
        spec->features().SetString("name", message.specifications(k).name());
        spec->features().SetString("hmm_label", message.specifications(k).model_name());
        SetDiphoneContextNames(message, k, spec->features().GetOrCreateSubMap("mf"));
      }
    }
  }
}

// Names, models and times of every message specification, on the specification items in order.
void FillSpecifications(const UtteranceP& message, LinguisticUtterance* utterance) {
  LinguisticItem* item = utterance->specifications().head();
  for (int k = 0; k < message.specifications_size(); ++k) {
    if (item == nullptr) item = utterance->specifications().AppendNew();
    const Specification& spec = message.specifications(k);
    TreeMap& features = item->features();
    features.SetInt("phone_num", 0);
    features.SetString("name", spec.name());
    if (spec.has_model_name()) features.SetString("hmm_label", spec.model_name());
    if (spec.has_supra_segmental_model_name()) {
      features.SetString("supra_segmental_syllable_label", spec.supra_segmental_model_name());
    }
    if (spec.has_parent() && spec.has_name()) {
      TreeMap* model_features = features.GetOrCreateSubMap("mf");
      SetDiphoneContextNames(message, k, model_features);
      // Keyed by the feature name, as every other entry of the map, so that the label generator
      // can look it up; the model name as a key would be a feature that no voice defines.
      if (spec.has_model_name()) model_features->SetString("hmm_label", spec.model_name());
    }
    if (spec.has_start()) features.SetFloat("start", spec.start());
    if (spec.has_mid()) features.SetFloat("mid", spec.mid());
    if (spec.has_end()) features.SetFloat("end", spec.end());
    item = item->next();
  }
}

}  // namespace

void SetDiphoneContextNames(const UtteranceP& message, int k, TreeMap* model_features) {
  const int count = message.specifications_size();
  model_features->SetString("right+segment+next+name",
                            k + 1 < count ? PhonemeNameOf(message, k + 1) : kSilence);
  model_features->SetString("left+segment+prev+name",
                            k <= 1 ? kSilence : PhonemeNameOf(message, k - 2));
}

bool ConvertUtteranceWithProns(const UtteranceP& message, const tts::Phonology& phonology,
                               bool set_prons, bool build_lower, bool allow_advanced_voicemod,
                               LinguisticUtterance* utterance) {
  const std::string prefix = phonology.GetLocale() + ".";
  if (utterance == nullptr) {
    FENRA_LOG_ERROR("Found null LinguisticUtterance object.");
    return false;
  }
  // Every stream is cleared, so that no item is left pointing at a token that is gone.
  utterance->Clear();
  utterance->set_name(message.filename());
  if (set_prons) utterance->features().SetBool("morwick_prons", true);
  LinguisticItem* phrase = utterance->phrases().AppendNew();
  phrase->features().SetString("name", "phrase");

  for (int i = 0; i < message.words_size(); ++i) {
    const Word& message_word = message.words(i);
    const auto [token, word] = AppendWord(phrase, utterance);
    token->features().SetString("name", message_word.spelling());
    token->features().SetString("spelling", message_word.spelling());
    // An unset parent reads as 0; taking it would give the word the first token's characters.
    if (message_word.has_parent() &&
        message_word.parent() < static_cast<uint32_t>(message.tokens_size())) {
      const Token& message_token = message.tokens(message_word.parent());
      token->features().SetInt("start_char", message_token.start_index());
      token->features().SetInt("end_char", message_token.end_index());
    } else {
      FENRA_LOG_ERROR("Malformed input: word #%d (%s) has invalid parent %d (tokens size = %d)", i,
                      message_word.spelling().c_str(),
                      message_word.has_parent() ? static_cast<int>(message_word.parent()) : -1,
                      message.tokens_size());
    }
    if (message_word.type() == Word::EXL && !message_word.has_id()) {
      word->features().SetString("name", "EXL");
      token->features().SetString("type", "EXL");
    } else {
      word->features().SetString("name", message_word.id());
      if (message_word.has_variant() && !message_word.variant().empty()) {
        word->features().SetString("variant", StringAfter(message_word.variant(), prefix));
      }
      token->features().SetString("type", "WORD");
    }
    MarkPause(message_word, token, word);
    token->features().SetBool("next_space", true);
    token->features().SetString("trailing_filler", " ");
    if (!ConvertVoicemod(message_word, i, allow_advanced_voicemod, word)) return false;
    const std::string pron = PronunciationOf(message, message_word, phonology);
    if (!pron.empty()) word->features().SetString("pron", pron);
  }
  if (build_lower) {
    LinguisticItem* word = utterance->words().head();
    for (int i = 0; i < message.words_size(); ++i, word = word->next()) {
      BuildLowerLevels(message, message.words(i), word, utterance);
    }
  }
  return true;
}

bool ConvertUtterance(bool diphone, const UtteranceP& message, bool allow_advanced_voicemod,
                      LinguisticUtterance* utterance) {
  LinguisticItem* phrase = utterance->phrases().AppendNew();
  utterance->set_name(message.filename());
  for (int i = 0; i < message.words_size(); ++i) {
    const Word& message_word = message.words(i);
    const auto [token, word] = AppendWord(phrase, utterance);
    word->features().SetString("name", message_word.id());
    token->features().SetString("name", message_word.id());
    MarkPause(message_word, token, word);
    const bool pause = message_word.id() == kSilence && message_word.has_pause_length();

    const auto [first, end] = DaughterRange(message_word, message.syllables_size());
    for (int s = first; s < end; ++s) {
      const Syllable& message_syllable = message.syllables(s);
      LinguisticItem* syllable = utterance->syllables().AppendNew();
      word->SetLastDaughter(syllable);
      if (message_syllable.has_supra_segmental_model_name()) {
        syllable->features().SetString("supra_segmental_syllable_label",
                                       message_syllable.supra_segmental_model_name());
      }
      syllable->features().SetString("stress", message_word.id() == kSilence
                                                   ? kSilence
                                                   : IntToString(StressValue(message_syllable)));
      const auto [first_phoneme, end_phoneme] =
          DaughterRange(message_syllable, message.phonemes_size());
      for (int p = first_phoneme; p < end_phoneme; ++p) {
        const Phoneme& message_phoneme = message.phonemes(p);
        LinguisticItem* phoneme = utterance->phonemes().AppendNew();
        syllable->SetLastDaughter(phoneme);
        phoneme->features().SetString("name", message_phoneme.name());
        phoneme->features().SetFloat("start", message_phoneme.start());
        phoneme->features().SetFloat("end", message_phoneme.end());
        // A diphone voice's first unit starts at the utterance's second phoneme.
        if (diphone && phoneme->prev() == nullptr) continue;
        if (pause) {
          phoneme->features()
              .GetOrCreateSubMap("voicemod_command")
              ->SetFloat("pause", message_word.pause_length());
        }
        if (message_phoneme.aligner_state_boundaries_size() > 0) {
          SetFloatList(&phoneme->features(), "aligner_state_boundaries",
                       {message_phoneme.aligner_state_boundaries().begin(),
                        message_phoneme.aligner_state_boundaries().end()});
        }
        LinguisticItem* spec = utterance->specifications().AppendNew();
        if (!phoneme->SetFirstDaughter(spec)) {
          LOG(ERROR) << "Error: !(phoneme->first_daughter(spec))";
          return false;
        }
        if (!phoneme->SetLastDaughter(spec)) {
          LOG(ERROR) << "Error: !(phoneme->last_daughter(spec))";
          return false;
        }
      }
    }
    if (!ConvertVoicemod(message_word, i, allow_advanced_voicemod, word)) return false;
  }
  FillSpecifications(message, utterance);
  return true;
}

}  // namespace speech::fenra
