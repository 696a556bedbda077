// A view of one of an utterance's lists of synthesis targets. The utterance must outlive it.
#pragma once

#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

class SpecificationHelper {
 public:
  // Both are fatal for a type that has no list, such as NONE. The first only reads, and may not be
  // asked for anything mutable; the second creates the records that hold the list.
  SpecificationHelper(const Utterance& utterance, Specification::Type type);
  SpecificationHelper(Utterance* utterance, Specification::Type type);

  // Whether the type has a list, so that the constructors take it.
  static bool HasList(Specification::Type type);

  int Size() const { return list_->size(); }
  bool Empty() const { return list_->empty(); }
  const Specification& Get(int index) const { return list_->Get(index); }
  Specification* GetMutable(int index) { return mutable_list_->Mutable(index); }

  // The specification that is the phoneme's first child; null when it has none.
  Specification* GetMutableForPhoneme(const Phoneme& phoneme);

  // Adds a specification that has only its `own_index`.
  Specification* Append();
  void Reserve(int count) { mutable_list_->Reserve(count); }

 private:
  const Utterance* const utterance_;
  google::protobuf::RepeatedPtrField<Specification>* const mutable_list_;
  const google::protobuf::RepeatedPtrField<Specification>* const list_;
};

// An utterance that the recordings are known to cover needs only unit selection, and one that they
// are known not to cover only parametric synthesis. Otherwise it needs both.
bool RequiresParametricSynthesis(const Utterance& utterance);
bool RequiresUnitSelection(const Utterance& utterance);

}  // namespace speech::tts
