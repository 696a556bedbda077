#include "vocalis/engine/utterance/fenra2_utterance_converter.h"

#include <google/protobuf/text_format.h>

#include <string>
#include <type_traits>
#include <utility>

#include "vocalis/engine/utterance/linguistic_structure_helper.h"
#include "vocalis/engine/utterance/specification_helper.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/schemas/utterance/diagnostics_wrapper.pb.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/utterance/fenra2_utterance_converter"

// `to` is evaluated only when the field is set, so that it may create the record.
#define COPY_IF_SET(from, from_field, to, to_field) \
  if ((from).has_##from_field()) (to)->set_##to_field((from).from_field())

namespace speech::tts {
namespace {

namespace protobuf = google::protobuf;

// A cleanup prepares the copy of an item for its way through text: it removes the fields that the
// other form types differently, or refuses the item.

template <typename Item>
bool NoCleanup(Item*) {
  return true;
}

bool CleanupFenra2Token(fenra::Token* token) {
  REQUIRE_EQ(token->homograph_size(), 0);
  if (token->has_semiotic_class()) {
    LOG(ERROR) << "Error: token->has_semiotic_class()";
    return false;
  }
  return true;
}

template <typename AnySyllable>
bool CleanupSyllable(AnySyllable* syllable) {
  syllable->clear_stress();
  syllable->clear_tone();
  return true;
}

bool CleanupFenra2Phoneme(fenra::Phoneme* phoneme) {
  phoneme->clear_stats();
  return true;
}

bool CleanupPhoneme(Phoneme* phoneme) {
  phoneme->clear_aligner_stats();
  return true;
}

bool CopyByFieldName(const protobuf::Message& copy, protobuf::Message* target) {
  std::string item_as_text;
  REQUIRE(protobuf::TextFormat::PrintToString(copy, &item_as_text));
  protobuf::TextFormat::Parser parser;
  parser.AllowPartialMessage(true);
  REQUIRE(parser.ParseFromString(item_as_text, target));
  return true;
}

// The analysers' feature lists of a token's or word's syntax have the same numbers (12 and 15) in
// both forms but not the same names, so the text copy cannot carry them: they are taken off the
// copy before it is printed and set on the target by hand.
struct AnalyzerFeatures {
  protobuf::RepeatedPtrField<std::string> first;   // Number 12.
  protobuf::RepeatedPtrField<std::string> second;  // Number 15.
};

protobuf::RepeatedPtrField<std::string>* FirstList(fenra::Syntax* syntax) {
  return syntax->mutable_brennet_analyzer_features();
}
protobuf::RepeatedPtrField<std::string>* SecondList(fenra::Syntax* syntax) {
  return syntax->mutable_domsk_analyzer_features();
}
protobuf::RepeatedPtrField<std::string>* FirstList(Syntax* syntax) {
  return syntax->mutable_mirelo_analyzer_features();
}
protobuf::RepeatedPtrField<std::string>* SecondList(Syntax* syntax) {
  return syntax->mutable_dovan_analyzer_features();
}

// Tokens and words have a syntax; syllables and phonemes do not.
template <typename Item>
constexpr bool kHasSyntax = std::is_same_v<Item, Token> || std::is_same_v<Item, Word> ||
                            std::is_same_v<Item, fenra::Token> || std::is_same_v<Item, fenra::Word>;

template <typename Item>
AnalyzerFeatures TakeAnalyzerFeatures(Item* item) {
  AnalyzerFeatures features;
  if constexpr (kHasSyntax<Item>) {
    if (item->has_syntax()) {
      features.first.Swap(FirstList(item->mutable_syntax()));
      features.second.Swap(SecondList(item->mutable_syntax()));
    }
  }
  return features;
}

// Only a syntax that had analyser features is touched, so that none is created.
template <typename Item>
void PutAnalyzerFeatures(AnalyzerFeatures features, Item* item) {
  if constexpr (kHasSyntax<Item>) {
    if (features.first.empty() && features.second.empty()) return;
    FirstList(item->mutable_syntax())->Swap(&features.first);
    SecondList(item->mutable_syntax())->Swap(&features.second);
  }
}

template <typename Fenra2Item>
void CopyLinksFromFenra2(const Fenra2Item& source, Links* target) {
  COPY_IF_SET(source, parent, target, parent);
  COPY_IF_SET(source, first_daughter, target, first_child);
  COPY_IF_SET(source, last_daughter, target, last_child);
}

template <typename Fenra2Item>
void CopyLinksToFenra2(const Links& source, Fenra2Item* target) {
  COPY_IF_SET(source, parent, target, parent);
  COPY_IF_SET(source, first_child, target, first_daughter);
  COPY_IF_SET(source, last_child, target, last_daughter);
}

template <typename S, typename D>
bool ConvertFromFenra2(const S& source, bool (*cleanup)(S*), D* target) {
  S copy = source;
  REQUIRE(cleanup(&copy));
  copy.clear_parent();
  copy.clear_first_daughter();
  copy.clear_last_daughter();
  AnalyzerFeatures features = TakeAnalyzerFeatures(&copy);

  // Parsing clears the target, also when it fails.
  const int own_index = OwnIndex(*target);
  const bool copied = CopyByFieldName(copy, target);
  target->mutable_links()->set_own_index(own_index);
  if (!copied) return false;
  CopyLinksFromFenra2(source, target->mutable_links());
  PutAnalyzerFeatures(std::move(features), target);
  return true;
}

template <typename S, typename D>
bool ConvertToFenra2(const S& source, bool (*cleanup)(S*), D* target) {
  S copy = source;
  REQUIRE(cleanup(&copy));
  copy.clear_links();
  AnalyzerFeatures features = TakeAnalyzerFeatures(&copy);
  if (!CopyByFieldName(copy, target)) return false;
  CopyLinksToFenra2(source.links(), target);
  PutAnalyzerFeatures(std::move(features), target);
  return true;
}

bool RefuseUnknownValue(const char* what, const protobuf::Message& syllable) {
  LOG(ERROR) << "Unknown " << what
             << " value encountered while converting to new utterance: " << syllable.DebugString();
  return false;
}

// One form keeps them as enums and the other as their numbers.
template <typename S, typename D>
bool ConvertStressAndTone(const S& source, D* target) {
  if (source.has_stress()) {
    if (!Stress_IsValid(source.stress())) return RefuseUnknownValue("stress", source);
    target->set_stress(static_cast<Stress>(source.stress()));
  }
  if (source.has_tone()) {
    if (!Tone_IsValid(source.tone())) return RefuseUnknownValue("tone", source);
    target->set_tone(static_cast<Tone>(source.tone()));
  }
  return true;
}

constexpr auto ConvertStressAndToneFromFenra2 = ConvertStressAndTone<fenra::Syllable, Syllable>;
constexpr auto ConvertStressAndToneToFenra2 = ConvertStressAndTone<Syllable, fenra::Syllable>;

void CopyStatistics(const fenra::PhoneStats& source, Phoneme::AlignerStatistics* target) {
  COPY_IF_SET(source, abszdur, target, abs_z_duration);
  COPY_IF_SET(source, zscore, target, z_score);
  COPY_IF_SET(source, phon_score, target, phone_score);
  COPY_IF_SET(source, cut, target, cut_time);
  COPY_IF_SET(source, score, target, score);
}

void CopyStatistics(const Phoneme::AlignerStatistics& source, fenra::PhoneStats* target) {
  COPY_IF_SET(source, abs_z_duration, target, abszdur);
  COPY_IF_SET(source, z_score, target, zscore);
  COPY_IF_SET(source, phone_score, target, phon_score);
  COPY_IF_SET(source, cut_time, target, cut);
  COPY_IF_SET(source, score, target, score);
}

template <typename S, typename D>
void CopySharedSpecificationFields(const S& source, D* target) {
  COPY_IF_SET(source, name, target, name);
  COPY_IF_SET(source, model_name, target, model_name);
  COPY_IF_SET(source, supra_segmental_model_name, target, supra_segmental_model_name);
  *target->mutable_durations() = source.durations();
}

void CopySpecification(const fenra::Specification& source, Specification* target) {
  CopySharedSpecificationFields(source, target);
  CopyLinksFromFenra2(source, target->mutable_links());
  if (source.has_f()) *target->mutable_feature_data() = source.f();
  const auto timing = [&] { return target->mutable_voice_building()->mutable_timing(); };
  COPY_IF_SET(source, start, timing(), start_seconds);
  COPY_IF_SET(source, mid, timing(), mid_seconds);
  COPY_IF_SET(source, end, timing(), end_seconds);
}

void CopySpecification(const Specification& source, fenra::Specification* target) {
  CopySharedSpecificationFields(source, target);
  CopyLinksToFenra2(source.links(), target);
  if (source.has_feature_data()) *target->mutable_f() = source.feature_data();
  const TimingInfo& timing = source.voice_building().timing();
  COPY_IF_SET(timing, start_seconds, target, start);
  COPY_IF_SET(timing, mid_seconds, target, mid);
  COPY_IF_SET(timing, end_seconds, target, end);
}

template <typename S, typename D>
void CopyIdAndFilename(const S& source, D* target) {
  COPY_IF_SET(source, id, target, id);
  COPY_IF_SET(source, filename, target, filename);
}

template <typename S, typename D>
void CopyExternalVectors(const S& source, D* target) {
  if (!source.has_external_utterance_vectors()) return;
  *target->mutable_external_utterance_vectors() = source.external_utterance_vectors();
}

// The log quotes each failed call as it is written, so these two keep their line breaks.
// clang-format off
bool ConvertItemsFromFenra2(const fenra::UtteranceP& source, Utterance* target) {
  LinguisticStructureHelper helper(target);
  for (const fenra::Token& token : source.tokens()) {
    REQUIRE((ConvertFromFenra2<fenra::Token, Token>(
        token, CleanupFenra2Token, helper.AppendTokenWithoutLinks())));
  }
  for (const fenra::Word& word : source.words()) {
    REQUIRE((ConvertFromFenra2<fenra::Word, Word>(
        word, NoCleanup<fenra::Word>, helper.AppendWordWithoutLinks())));
  }
  for (const fenra::Syllable& syllable : source.syllables()) {
    Syllable* target_syllable = helper.AppendSyllableWithoutLinks();
    REQUIRE((ConvertFromFenra2<fenra::Syllable, Syllable>(
        syllable, CleanupSyllable<fenra::Syllable>, target_syllable)));
    REQUIRE(ConvertStressAndToneFromFenra2(syllable, target_syllable));
  }
  for (const fenra::Phoneme& phoneme : source.phonemes()) {
    Phoneme* target_phoneme = helper.AppendPhonemeWithoutLinks();
    REQUIRE((ConvertFromFenra2<fenra::Phoneme, Phoneme>(
        phoneme, CleanupFenra2Phoneme, target_phoneme)));
    if (!phoneme.has_stats()) continue;
    CopyStatistics(phoneme.stats(), target_phoneme->mutable_aligner_stats());
  }
  return true;
}

bool ConvertItemsToFenra2(const LinguisticStructure& source, fenra::UtteranceP* target) {
  for (const Token& token : source.tokens()) {
    REQUIRE((ConvertToFenra2<Token, fenra::Token>(
        token, NoCleanup<Token>, target->add_tokens())));
  }
  for (const Word& word : source.words()) {
    REQUIRE((ConvertToFenra2<Word, fenra::Word>(
        word, NoCleanup<Word>, target->add_words())));
  }
  for (const Syllable& syllable : source.syllables()) {
    fenra::Syllable* target_syllable = target->add_syllables();
    REQUIRE((ConvertToFenra2<Syllable, fenra::Syllable>(
        syllable, CleanupSyllable<Syllable>, target_syllable)));
    REQUIRE(ConvertStressAndToneToFenra2(syllable, target_syllable));
  }
  for (const Phoneme& phoneme : source.phonemes()) {
    fenra::Phoneme* target_phoneme = target->add_phonemes();
    REQUIRE((ConvertToFenra2<Phoneme, fenra::Phoneme>(
        phoneme, CleanupPhoneme, target_phoneme)));
    if (!phoneme.has_aligner_stats()) continue;
    CopyStatistics(phoneme.aligner_stats(), target_phoneme->mutable_stats());
  }
  return true;
}
// clang-format on

bool HasItems(const fenra::UtteranceP& utterance) {
  return !utterance.tokens().empty() || !utterance.words().empty() ||
         !utterance.syllables().empty() || !utterance.phonemes().empty();
}

void WarnOfMissingRecord(const Utterance& utterance, Specification::Type type) {
  const char* kind = nullptr;
  if (type == Specification::UNIT_SELECTION && !utterance.has_unit_selection_data()) {
    kind = "Unit selection";
  } else if (type == Specification::PARAMETRIC_SYNTHESIS &&
             !utterance.has_parametric_synthesis_data()) {
    kind = "Parametric synthesis";
  } else if (type == Specification::SUPRASEGMENTAL_SYLLABLE &&
             !utterance.has_suprasegmental_syllable_data()) {
    kind = "Suprasegmental syllable";
  }
  LOG_IF(WARNING, kind != nullptr) << kind << " specification doesn't exist";
}

}  // namespace

bool ConvertFromFenra2Utterance(const fenra::UtteranceP& source, Utterance* target,
                                Specification::Type specification_type) {
  target->Clear();
  CopyIdAndFilename(source, target);
  COPY_IF_SET(source, speaker_name, target->mutable_voice_params(), speaker);
  *target->mutable_sentence() = source.input();
  if (HasItems(source) && !ConvertItemsFromFenra2(source, target)) return false;

  if (specification_type != Specification::NONE && !source.specifications().empty()) {
    SpecificationHelper specifications(target, specification_type);
    for (const fenra::Specification& specification : source.specifications()) {
      CopySpecification(specification, specifications.Append());
    }
  }
  if (source.HasExtension(DiagnosticsWrapper::id)) {
    *target->mutable_diagnostics() = source.GetExtension(DiagnosticsWrapper::id).diagnostics();
  }
  CopyExternalVectors(source, target);
  return true;
}

bool ConvertToFenra2Utterance(const Utterance& source, fenra::UtteranceP* target,
                              Specification::Type specification_type) {
  target->Clear();
  CopyIdAndFilename(source, target);
  COPY_IF_SET(source.voice_params(), speaker, target, speaker_name);
  *target->mutable_input() = source.sentence();
  if (!ConvertItemsToFenra2(source.linguistic(), target)) return false;

  if (source.has_diagnostics()) {
    *target->MutableExtension(DiagnosticsWrapper::id)->mutable_diagnostics() = source.diagnostics();
  }
  CopyExternalVectors(source, target);
  if (specification_type != Specification::NONE) {
    WarnOfMissingRecord(source, specification_type);
    const SpecificationHelper specifications(source, specification_type);
    for (int i = 0; i < specifications.Size(); ++i) {
      CopySpecification(specifications.Get(i), target->add_specifications());
    }
  }
  return true;
}

std::unique_ptr<Utterance> ConvertFromFenra2Utterance(const fenra::UtteranceP& source,
                                                      Specification::Type specification_type) {
  auto target = std::make_unique<Utterance>();
  if (ConvertFromFenra2Utterance(source, target.get(), specification_type)) return target;
  LOG(ERROR)
      << "Check failed: ConvertFromFenra2Utterance(source, target.get(), specification_type) ";
  return nullptr;
}

std::unique_ptr<fenra::UtteranceP> ConvertToFenra2Utterance(
    const Utterance& source, Specification::Type specification_type) {
  auto target = std::make_unique<fenra::UtteranceP>();
  if (ConvertToFenra2Utterance(source, target.get(), specification_type)) return target;
  LOG(ERROR) << "Check failed: ConvertToFenra2Utterance(source, target.get(), specification_type) ";
  return nullptr;
}

}  // namespace speech::tts
