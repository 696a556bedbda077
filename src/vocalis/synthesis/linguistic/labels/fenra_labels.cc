#include "vocalis/synthesis/linguistic/labels/fenra_labels.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"
#include "vocalis/synthesis/linguistic/labels/context_label.h"

namespace speech::fenra {
namespace {

constexpr char kSilence[] = "sil";

// The parts of a model-feature key: [half+]stream+position+feature.
struct FeatureKey {
  FeatureKey(const std::string& key, bool diphone)
      : half(diphone ? StringBeforeChar(key, '+') : std::string()),
        rest(diphone ? StringAfterChar(key, '+') : key),
        stream(StringBeforeChar(rest, '+')),
        position(StringBeforeChar(StringAfterChar(rest, '+'), '+')),
        feature(StringAfterChar(StringAfterChar(rest, '+'), '+')) {}

  std::string half;
  std::string rest;
  std::string stream;
  std::string position;
  std::string feature;
};

std::string_view PositionPrefix(const std::string& position) {
  if (position == "prev") return "p1";
  if (position == "next") return "n1";
  if (position == "prev_prev") return "p2";
  if (position == "next_next") return "n2";
  return "";
}

// Whether an entry of the "mf" map stays out of the label: the phone positions, and names that
// the phone context already holds.
bool IsLeftOut(const FeatureKey& key, const std::string& text) {
  if (key.rest == "phon_pos" || key.half == "phon_pos") return true;
  const bool name = key.feature == "name" || text == "name";
  return name && key.position != "next_next" && key.position != "prev_prev";
}

bool AppendFeatures(const TreeMap& tags, bool diphone, const LinguisticItem& item,
                    std::string* label) {
  const Val* model_features = item.Find("mf");
  if (model_features == nullptr || model_features->AsMap() == nullptr) return true;
  for (const auto& [text, value] : *model_features->AsMap()) {
    const FeatureKey key(text, diphone);
    if (IsLeftOut(key, text)) continue;
    const Val* tag = tags.Find(key.feature);
    if (tag == nullptr) {
      FENRA_LOG_ERROR("No HMM mapping defined for feature \"%s\"", key.feature.c_str());
      return false;
    }
    if (tag->AsString() == "phone_defs") continue;
    std::string name(PositionPrefix(key.position));
    name += StreamLetter(key.stream);
    name += tag->AsString();
    if (key.half == "left") name += "0";
    std::string shown = value.AsString();
    if (key.half == "joint") ReplaceAll(shown, "-", "__");
    AppendLabelElement(name, shown, label);
  }
  return true;
}

}  // namespace

std::string ContextLabelHead(const LinguisticItem& item, bool phone_units) {
  const LinguisticItem* prev = item.prev();
  const LinguisticItem* next = item.next();
  std::string left = kSilence;
  std::string right = kSilence;
  if (phone_units) {
    if (prev != nullptr) left = prev->name();
    if (next != nullptr) right = next->name();
    return "^" + left + "-" + item.name() + "+" + right + "=";
  }
  // A diphone's neighbours lend the half beside it: the previous unit what comes before its
  // first "-" (all of it without one), the next unit what follows that "-" (nothing without one).
  if (prev != nullptr) left = prev->name().substr(0, prev->name().find('-'));
  if (next != nullptr) {
    const size_t dash = next->name().find('-');
    right = dash == std::string::npos ? std::string() : next->name().substr(dash + 1);
  }
  return TriphoneContext(left, item.name(), right);
}

std::string SanitizePhoneName(std::string_view name) { return SanitizeLabelValue(name); }

bool AddHmmLabels(const TreeMap& params, LinguisticUtterance* utterance) {
  const Val* tags = params.Find("label_features");
  if (tags == nullptr || tags->AsMap() == nullptr) {
    FENRA_LOG_ERROR("label_features is missing");
    return false;
  }
  const Val* unit_type = params.Find("unit_type");
  if (unit_type == nullptr) {
    FENRA_LOG_ERROR("unit_type is missing");
    return false;
  }
  const bool diphone = unit_type->AsString() == "diphone";
  const Val* quinphone = params.Find("hmm_quinphone_context");
  // A switch: any value other than zero widens the context, also one whose low byte is zero
  // (256, say). Read by its low byte alone, as a stored flag byte would be, such a set switch
  // would count as off.
  const bool wide = quinphone != nullptr && quinphone->AsBool();

  for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    std::string label = ContextLabelHead(*item, !diphone);
    if (wide) {
      const LinguisticItem* prev_prev = item->prev() ? item->prev()->prev() : nullptr;
      const LinguisticItem* next_next = item->next() ? item->next()->next() : nullptr;
      // The units two away are cut at their first "-" alone, unlike the neighbours of the
      // triphone context; a diphone name without "-" gives nothing on the right.
      const std::string outer_left =
          prev_prev ? StringBeforeChar(prev_prev->name(), '-') : kSilence;
      std::string outer_right = kSilence;
      if (next_next != nullptr) {
        outer_right = diphone ? StringAfterChar(next_next->name(), '-') : next_next->name();
      }
      label = QuinphoneLabelHead(outer_left, label, outer_right);
    }
    if (!AppendFeatures(*tags->AsMap(), diphone, *item, &label)) return false;
    item->features().SetString("hmm_label", label);
  }
  return true;
}

}  // namespace speech::fenra
