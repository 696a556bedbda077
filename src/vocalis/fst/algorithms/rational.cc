#include "vocalis/fst/algorithms/rational.h"

#include "vocalis/fst/properties/transfer_rules.h"

namespace nlp_fst {
namespace {

constexpr char kConcatMismatch[] =
    "Concat: Input/output symbol tables of 1st argument "
    "does not match input/output symbol tables of 2nd argument";
constexpr char kUnionMismatch[] =
    "Union: Input/output symbol tables of 1st argument "
    "do not match input/output symbol tables of 2nd argument";

// Passes an error of `other` on to `fst`, and tells whether the two can be combined.
bool CheckOperands(StdMutableFst* fst, const StdFst& other, const char* mismatch_message) {
  if (other.Properties(kError, false)) fst->SetError();
  if (CompatSymbols(fst->InputSymbols(), other.InputSymbols()) &&
      CompatSymbols(fst->OutputSymbols(), other.OutputSymbols())) {
    return true;
  }
  FST_ERROR() << mismatch_message;
  fst->SetError();
  return false;
}

// An operand whose states have been copied in behind those of the transducer being changed.
struct Appended {
  StateId first_state;
  StateId start;
  uint64_t properties;
};

Appended AppendStates(StdMutableFst* fst, const StdFst& operand) {
  const std::unique_ptr<StdFst> source = operand.Copy();  // `operand` may be `*fst` itself.
  const StateId offset = fst->NumStates();
  for (const StateId s : States(*source)) {
    const StateId copy = fst->AddState();
    fst->SetFinal(copy, source->Final(s));
    fst->ReserveArcs(copy, source->NumArcs(s));
    for (StdArc arc : Arcs(*source, s)) {
      arc.nextstate += offset;
      fst->AddArc(copy, arc);
    }
  }
  return {offset, source->Start() + offset, source->Properties(kFstProperties, false)};
}

void AddEpsilonArc(StdMutableFst* fst, StateId from, StateId to,
                   TropicalWeight weight = TropicalWeight::One()) {
  fst->AddArc(from, StdArc(kEpsilon, kEpsilon, weight, to));
}

// Turns the final weights of the states from `begin` up to `end` into arcs to `target`, or only
// removes them if there is no target.
void LeadFinalStatesTo(StdMutableFst* fst, StateId begin, StateId end, StateId target) {
  for (StateId s = begin; s < end; ++s) {
    const TropicalWeight weight = fst->Final(s);
    if (weight == TropicalWeight::Zero()) continue;
    fst->SetFinal(s, TropicalWeight::Zero());
    if (target != kNoStateId) AddEpsilonArc(fst, s, target, weight);
  }
}

}  // namespace

void Concat(StdMutableFst* first, const StdFst& second) {
  if (!CheckOperands(first, second, kConcatMismatch) || first->Start() == kNoStateId) return;
  if (second.Start() == kNoStateId) {
    LeadFinalStatesTo(first, 0, first->NumStates(), kNoStateId);
    return;
  }
  const uint64_t props = first->Properties(kFstProperties, false);
  const Appended tail = AppendStates(first, second);
  LeadFinalStatesTo(first, 0, tail.first_state, tail.start);
  first->SetProperties(ConcatProperties(props, tail.properties, false), kCopyProperties);
}

void Concat(const StdFst& first, StdMutableFst* second) {
  if (!CheckOperands(second, first, kConcatMismatch) || second->Start() == kNoStateId) return;
  if (first.Start() == kNoStateId) {
    second->DeleteStates();
    if (first.Properties(kError, false)) second->SetError();
    return;
  }
  const uint64_t props = second->Properties(kFstProperties, false);
  const Appended head = AppendStates(second, first);
  LeadFinalStatesTo(second, head.first_state, second->NumStates(), second->Start());
  second->SetStart(head.start);
  second->SetProperties(ConcatProperties(head.properties, props, false), kCopyProperties);
}

void Union(StdMutableFst* first, const StdFst& second) {
  if (!CheckOperands(first, second, kUnionMismatch) || second.Start() == kNoStateId) return;
  const StateId start = first->Start();
  if (start == kNoStateId) {
    const Appended only = AppendStates(first, second);
    first->SetStart(only.start);
    first->SetProperties(only.properties, kError);
    return;
  }
  // A start that lies on a cycle cannot be where the two branch: a path could return to it.
  const bool can_branch_at_start = first->Properties(kInitialAcyclic, true);
  const uint64_t props = first->Properties(kFstProperties, false);
  const Appended other = AppendStates(first, second);
  if (!can_branch_at_start) {
    first->SetStart(first->AddState());
    AddEpsilonArc(first, first->Start(), start);
  }
  AddEpsilonArc(first, first->Start(), other.start);
  first->SetProperties(UnionProperties(props, other.properties, false), kCopyProperties);
}

}  // namespace nlp_fst
