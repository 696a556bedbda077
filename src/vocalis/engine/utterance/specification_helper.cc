#include "vocalis/engine/utterance/specification_helper.h"

#include "base/logging.h"
#include "vocalis/engine/utterance/links.h"

namespace speech::tts {
namespace {

using SpecificationList = google::protobuf::RepeatedPtrField<Specification>;

const SpecificationList& FindList(const Utterance& utterance, Specification::Type type) {
  switch (type) {
    case Specification::UNIT_SELECTION:
      return utterance.unit_selection_data().input().target_spec();
    case Specification::PARAMETRIC_SYNTHESIS:
      return utterance.parametric_synthesis_data().input().target_spec();
    case Specification::SUPRASEGMENTAL_SYLLABLE:
      return utterance.suprasegmental_syllable_data().input().target_spec();
    default:
      // Reading gives the bare text; only the writing form below names the type.
      LOG(FATAL) << "Specification type not supported";
  }
}

SpecificationList* CreateList(Utterance* utterance, Specification::Type type) {
  switch (type) {
    case Specification::UNIT_SELECTION:
      return utterance->mutable_unit_selection_data()->mutable_input()->mutable_target_spec();
    case Specification::PARAMETRIC_SYNTHESIS:
      return utterance->mutable_parametric_synthesis_data()->mutable_input()->mutable_target_spec();
    case Specification::SUPRASEGMENTAL_SYLLABLE:
      return utterance->mutable_suprasegmental_syllable_data()
          ->mutable_input()
          ->mutable_target_spec();
    default:
      LOG(FATAL) << "Specification type not supported: " << type;
  }
}

}  // namespace

SpecificationHelper::SpecificationHelper(const Utterance& utterance, Specification::Type type)
    : utterance_(&utterance), mutable_list_(nullptr), list_(&FindList(utterance, type)) {}

SpecificationHelper::SpecificationHelper(Utterance* utterance, Specification::Type type)
    : utterance_(utterance), mutable_list_(CreateList(utterance, type)), list_(mutable_list_) {}

bool SpecificationHelper::HasList(Specification::Type type) {
  switch (type) {
    case Specification::UNIT_SELECTION:
    case Specification::PARAMETRIC_SYNTHESIS:
    case Specification::SUPRASEGMENTAL_SYLLABLE:
      return true;
    default:
      return false;
  }
}

Specification* SpecificationHelper::GetMutableForPhoneme(const Phoneme& phoneme) {
  // The argument may be a copy from before the specifications were linked.
  const auto& phonemes = utterance_->linguistic().phonemes();
  if (!IsIndexOf(phonemes, OwnIndex(phoneme))) return nullptr;
  const int index = FirstChildIndex(phonemes[OwnIndex(phoneme)]);
  return IsIndexOf(*list_, index) ? GetMutable(index) : nullptr;
}

Specification* SpecificationHelper::Append() { return AppendWithOwnIndex(mutable_list_); }

bool RequiresParametricSynthesis(const Utterance& utterance) {
  return !utterance.statistical_concatenative_data().in_domain();
}

bool RequiresUnitSelection(const Utterance& utterance) {
  const auto& data = utterance.statistical_concatenative_data();
  return !data.has_in_domain() || data.in_domain();
}

}  // namespace speech::tts
