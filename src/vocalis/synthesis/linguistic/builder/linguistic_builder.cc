#include "vocalis/synthesis/linguistic/builder/linguistic_builder.h"

#include <functional>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra {
namespace {

constexpr char kSyllableBreak[] = ".";
constexpr char kPhonePosition[] = "phon_pos";

// Climbs from a segment to the unit of the relation: how many parents up it is.
int LevelOf(const std::string& relation) {
  if (relation == "segment") return 0;
  if (relation == "syllable") return 1;
  if (relation == "word") return 2;
  if (relation == "token") return 3;
  if (relation == "phrase") return 4;
  return -1;
}

// Calls `visit` with (relation, position, feature) for every feature of a definition; false when
// a visit fails or the definition is not maps of maps of lists.
using FeatureVisitor =
    std::function<bool(const std::string&, const std::string&, const std::string&)>;

bool ForEachListedFeature(const TreeMap& definition, const FeatureVisitor& visit) {
  for (const auto& [relation, positions] : definition) {
    if (positions.AsMap() == nullptr) {
      FENRA_LOG_ERROR("Specification relation '%s' lists no positions", relation.c_str());
      return false;
    }
    for (const auto& [position, features] : *positions.AsMap()) {
      if (features.type() != Val::TYPE_STRING_LIST) {
        FENRA_LOG_ERROR("Specification position '%s+%s' lists no features", relation.c_str(),
                        position.c_str());
        return false;
      }
      for (const std::string& feature : features.AsStringList()) {
        if (!visit(relation, position, feature)) return false;
      }
    }
  }
  return true;
}

// The phone-position label of the context's specification item.
bool CopyPhonePosition(const LinguisticItem& context, std::string* out) {
  const LinguisticItem* spec = context.first_daughter();
  const Val* features = spec == nullptr ? nullptr : spec->Find("mf");
  const Val* label = features == nullptr || features->AsMap() == nullptr
                         ? nullptr
                         : features->AsMap()->Find(kPhonePosition);
  if (label == nullptr) {
    FENRA_LOG_ERROR("No phone position to copy from %s", ItemToString(&context).c_str());
    return false;
  }
  *out = label->AsString();
  return true;
}

// Names the specification item after its unit, with the segment's phone number.
void NameSpecification(const std::string& name, const LinguisticItem& segment,
                       LinguisticItem* spec) {
  const Val* phone_num = segment.Find("phone_num");
  spec->features().SetString("name", name);
  spec->features().SetInt("phone_num",
                          phone_num == nullptr ? 0 : static_cast<int32_t>(phone_num->AsInt64()));
  spec->features().GetOrCreateSubMap("mf")->SetString("name", name);
}

}  // namespace

const LinguisticAttributes& LinguisticBuilder::GetLinguisticAttributes() const {
  if (attributes_ == nullptr) FENRA_LOG_FATAL("Linguistic attributes are NULL");
  return *attributes_;
}

bool LinguisticBuilder::FetchTokens(const LinguisticUtterance& utterance,
                                    const LinguisticItem& word,
                                    std::vector<std::string>* tokens) const {
  const std::string& word_id = word.name();
  std::string variant;
  if (word.Has("pron")) {
    *tokens = SplitString(word.GetString("pron"), ' ');
  } else if (!utterance.features().Contains("morwick_prons")) {
    if (!word.Has("variant")) {
      FENRA_LOG_ERROR("Wordid \"%s\" does not have a variant set!", word_id.c_str());
      return false;
    }
    variant = word.GetString("variant");
    // The engine's own lexicons name pronunciations with the language in front.
    if (lexicon_ != nullptr && lexicon_->type() == Lexicon::kCombined) {
      const Val* language = params_.Find("language");
      const std::string prefix = (language == nullptr ? "" : language->AsString()) + ".";
      if (!ContainsSubstring(variant, prefix)) variant = prefix + variant;
    }
    // A builder made without a voice lexicon finds nothing here, and says so below, rather than
    // asking a lexicon that is not there.
    std::string pronunciation;
    if (request_lexicon_ != nullptr && request_lexicon_->Contains(word_id)) {
      pronunciation = request_lexicon_->GetPronunciationById(word_id, variant);
    } else if (lexicon_ != nullptr) {
      pronunciation = lexicon_->GetPronunciationById(word_id, variant);
    }
    *tokens = SplitString(pronunciation, ' ');
  }
  if (tokens->empty()) {
    FENRA_LOG_ERROR("Didn't find wordid \"%s\" variant \"%s\" in lexicon ", word_id.c_str(),
                    variant.c_str());
    return false;
  }
  return true;
}

bool LinguisticBuilder::AddWord(LinguisticUtterance* utterance, LinguisticItem* word) {
  std::vector<std::string> tokens;
  if (!FetchTokens(*utterance, *word, &tokens)) return false;
  const std::string voicing_type = word->GetString("voicing_type");
  const std::string duration_factor = word->GetString("duration_factor");
  const Val* pause = word->name() == "sil" ? word->Find("pause") : nullptr;

  LinguisticItem* syllable = utterance->syllables().AppendNew();
  word->SetLastDaughter(syllable);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    if (token == kSyllableBreak) {
      syllable = utterance->syllables().AppendNew();
      word->SetLastDaughter(syllable);
      continue;
    }
    LinguisticItem* segment = utterance->phonemes().AppendNew();
    syllable->SetLastDaughter(segment);
    TreeMap& features = segment->features();
    const std::string name = SplitStress(token, syllable);
    features.SetString("name", name);
    if (!voicing_type.empty()) {
      features.SetString("voicing_type", voicing_type);
      if (voicing_type == "stress") {
        if (i == 0) features.SetBool("start_word", true);
        if (i + 1 == tokens.size()) features.SetBool("end_word", true);
        features.SetBool("vowel", name != token);
      }
    }
    if (!duration_factor.empty()) features.SetString("duration_factor", duration_factor);
    if (pause != nullptr) {
      features.GetOrCreateSubMap("voicemod_command")->SetFloat("pause", pause->AsFloat());
    }
  }
  return true;
}

std::string LinguisticBuilder::SplitStress(const std::string& token,
                                           LinguisticItem* syllable) const {
  if (token == "sil") {
    syllable->features().SetString("stress", "sil");
    return token;
  }
  // Every mark is looked for in the whole token, so the last mark that matches decides.
  std::string phone = token;
  const ValueTable& marks = GetLinguisticAttributes().table(LinguisticAttributes::kStress);
  for (int i = 0; i < marks.size(); ++i) {
    const std::string& mark = marks.GetName(static_cast<short>(i));
    if (mark.size() > token.size()) continue;
    if (mark.empty()) {
      // An empty mark stands for a syllable that carries no mark; the phone stays whole, where
      // cutting it before the mark's first place would leave the segment an empty name.
      syllable->features().SetString("stress", mark);
      phone = token;
      continue;
    }
    const size_t at = token.find(mark);
    if (at == std::string::npos) continue;
    syllable->features().SetString("stress", mark);
    phone = token.substr(0, at);
  }
  return phone;
}

LinguisticItem* LinguisticBuilder::GetContextItem(LinguisticItem* segment,
                                                  const std::string& relation,
                                                  const std::string& position) const {
  if (relation == "utterance") {
    if (position == "this") return segment;
    FENRA_LOG_ERROR("Relation name 'utterance' only supports position type 'this'");
    return nullptr;
  }
  const int level = LevelOf(relation);
  if (level < 0) {
    FENRA_LOG_ERROR("Unknown type of relation name for context features: %s", relation.c_str());
    return nullptr;
  }
  LinguisticItem* unit = segment;
  for (int i = 0; i < level && unit != nullptr; ++i) unit = unit->parent();
  if (unit == nullptr) return segment;

  const bool backward = position == "prev" || position == "prev_prev";
  if (position == "prev" || position == "next") {
    unit = backward ? unit->prev() : unit->next();
  } else if (position == "prev_prev" || position == "next_next") {
    LinguisticItem* step = backward ? unit->prev() : unit->next();
    if (step == nullptr) return segment;
    unit = backward ? step->prev() : step->next();
  } else if (position != "this") {
    FENRA_LOG_ERROR("Unknown type of position for context features: %s", position.c_str());
    return nullptr;
  }
  if (unit == nullptr) return segment;

  // A pause between phrases is passed over, as it says nothing about the phrase beyond it.
  if (relation == "phrase" && position != "this" && unit->name() == "sil") {
    if (LinguisticItem* beyond = backward ? unit->prev() : unit->next()) unit = beyond;
  }
  for (int i = 0; i < level && unit != nullptr; ++i) {
    unit = backward ? unit->last_daughter() : unit->first_daughter();
  }
  return unit == nullptr ? segment : unit;
}

bool LinguisticBuilder::AddSegmentStress(LinguisticUtterance* utterance) const {
  const LinguisticAttributes& attributes = GetLinguisticAttributes();
  for (LinguisticItem* segment = utterance->phonemes().head(); segment != nullptr;
       segment = segment->next()) {
    std::string stress;
    if (!attributes.CalculateFeature(*utterance, "stress", *segment, &stress)) {
      FENRA_LOG_ERROR("Failed to get 'stress' feature");
      return false;
    }
    segment->features().SetString("stress", stress);
    segment->features().GetOrCreateSubMap("mf")->SetString("stress", stress);
  }
  return true;
}

bool LinguisticBuilder::MakeSpecification(LinguisticUtterance* utterance) {
  const Val* unit_type = params_.Find("unit_type");
  if (unit_type == nullptr) {
    FENRA_LOG_ERROR("No unit_type in params");
    return false;
  }
  const bool diphone = unit_type->AsString() == "diphone";
  const Val* definition = params_.Find("specification");
  if (definition == nullptr || definition->AsMap() == nullptr) {
    if (diphone) {
      FENRA_LOG_ERROR("Couldn't find 'specification' definition in params file. ");
    } else {
      FENRA_LOG_ERROR("Couldn't find 'specification' definition in params file");
    }
    return false;
  }
  if (utterance->specifications().empty()) {
    FENRA_LOG_ERROR("Utterance does not contain specification");
    return false;
  }
  if (params_.Contains("stress") && !AddSegmentStress(utterance)) return false;
  if (!GetLinguisticAttributes().SetPhonePositions(utterance, diphone)) {
    FENRA_LOG_ERROR("Failed to set phone positions!");
    return false;
  }
  return diphone ? MakeDiphoneSpecification(utterance, *definition->AsMap())
                 : MakePhoneSpecification(utterance, *definition->AsMap());
}

bool LinguisticBuilder::MakePhoneSpecification(LinguisticUtterance* utterance,
                                               const TreeMap& definition) const {
  const LinguisticAttributes& attributes = GetLinguisticAttributes();
  for (LinguisticItem* segment = utterance->phonemes().head(); segment != nullptr;
       segment = segment->next()) {
    LinguisticItem* spec = segment->first_daughter();
    // Without its specification item a segment has nowhere to keep its features: refused as the
    // diphone form refuses it, not written through a missing item.
    if (spec == nullptr) {
      FENRA_LOG_ERROR("Phoneme does not have specification %s", ItemToString(segment).c_str());
      return false;
    }
    if (!segment->HasName()) {
      FENRA_LOG_ERROR("Item does not contain name: %s", ItemToString(segment).c_str());
      return false;
    }
    NameSpecification(segment->name(), *segment, spec);
    TreeMap* model_features = spec->features().GetOrCreateSubMap("mf");
    const bool ok = ForEachListedFeature(
        definition,
        [&](const std::string& relation, const std::string& position, const std::string& feature) {
          const LinguisticItem* context = GetContextItem(segment, relation, position);
          std::string value;
          const bool computed =
              context != nullptr &&
              (feature == kPhonePosition
                   ? CopyPhonePosition(*context, &value)
                   : attributes.CalculateFeature(*utterance, feature, *context, &value));
          if (!computed) {
            FENRA_LOG_ERROR("Failed to calculate linguistic feature");
            return false;
          }
          model_features->SetString(relation + "+" + position + "+" + feature, value);
          return true;
        });
    if (!ok) return false;
  }
  return true;
}

bool LinguisticBuilder::MakeDiphoneSpecification(LinguisticUtterance* utterance,
                                                 const TreeMap& definition) const {
  const LinguisticAttributes& attributes = GetLinguisticAttributes();
  const LinguisticItem* first = utterance->phonemes().head();
  if (first == nullptr) return true;
  for (LinguisticItem* right = first->next(); right != nullptr; right = right->next()) {
    LinguisticItem* left = right->prev();
    LinguisticItem* spec = right->first_daughter();
    if (spec == nullptr) {
      FENRA_LOG_ERROR("Phoneme does not have specification %s", ItemToString(right).c_str());
      return false;
    }
    if (!right->HasName()) {
      FENRA_LOG_ERROR("Item does not contain name: %s", ItemToString(right).c_str());
      return false;
    }
    if (!left->HasName()) {
      FENRA_LOG_ERROR("Previous item does not contain name: %s", ItemToString(right).c_str());
      return false;
    }
    NameSpecification(left->name() + "-" + right->name(), *right, spec);
    TreeMap* model_features = spec->features().GetOrCreateSubMap("mf");
    for (const auto& [group, relations] : definition) {
      if (relations.AsMap() == nullptr) {
        FENRA_LOG_ERROR("Specification group '%s' lists no relations", group.c_str());
        return false;
      }
      LinguisticItem* base = group == "left" ? left : right;
      const bool joint = group == "joint";
      // A lambda cannot capture a structured binding before C++20, hence `group`'s own capture.
      const bool ok = ForEachListedFeature(*relations.AsMap(), [&, &group = group](
                                                                   const std::string& relation,
                                                                   const std::string& position,
                                                                   const std::string& feature) {
        const LinguisticItem* context = GetContextItem(base, relation, position);
        if (context == nullptr) {
          FENRA_LOG_ERROR("Failed to get '%s' feature", feature.c_str());
          return false;
        }
        std::string value;
        if (joint && feature == kPhonePosition) {
          if (!CopyPhonePosition(*context, &value)) {
            FENRA_LOG_ERROR("Failed to get '%s' feature", feature.c_str());
            return false;
          }
        } else {
          // A joint feature pairs the segment before the context with the context; the first
          // segment of the utterance has nothing before it to pair with.
          std::string previous;
          const LinguisticItem* before = context->prev();
          if (joint && (before == nullptr ||
                        !attributes.CalculateFeature(*utterance, feature, *before, &previous))) {
            FENRA_LOG_ERROR("Failed to get '%s' previous feature", feature.c_str());
            return false;
          }
          if (!attributes.CalculateFeature(*utterance, feature, *context, &value)) {
            FENRA_LOG_ERROR("Failed to get '%s' feature", feature.c_str());
            return false;
          }
          if (joint) value = previous + "-" + value;
        }
        model_features->SetString(group + "+" + relation + "+" + position + "+" + feature, value);
        return true;
      });
      if (!ok) return false;
    }
  }
  return true;
}

}  // namespace speech::fenra
