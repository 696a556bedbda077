#include "vocalis/fst/properties/transfer_rules.h"

#include "vocalis/fst/properties/properties.h"

namespace nlp_fst {
namespace {

// Bits that some part of a transducer proves; they hold for whatever contains that part.
constexpr uint64_t kWitnessed = kNotAcceptor | kNonIDeterministic | kNonODeterministic | kEpsilons |
                                kIEpsilons | kOEpsilons | kNotILabelSorted | kNotOLabelSorted |
                                kWeighted | kCyclic | kNotAccessible | kWeightedCycles |
                                kNotCoAccessible;
static_assert(kWitnessed == 0x00004A05A56A0000);

// Bits that hold for two transducers joined by epsilon arcs if they hold for both.
constexpr uint64_t kJoinable = kAcceptor | kUnweighted | kUnweightedCycles | kAcyclic;

// For each fact about one side of the arcs: its input bit, its output bit, and what it further
// implies for an acceptor.
struct SideProperty {
  uint64_t input;
  uint64_t output;
  uint64_t implied;
};
constexpr SideProperty kSideProperties[] = {
    {kIDeterministic, kODeterministic, 0}, {kNonIDeterministic, kNonODeterministic, 0},
    {kIEpsilons, kOEpsilons, kEpsilons},   {kNoIEpsilons, kNoOEpsilons, kNoEpsilons},
    {kILabelSorted, kOLabelSorted, 0},     {kNotILabelSorted, kNotOLabelSorted, 0},
};

}  // namespace

uint64_t ComposeProperties(uint64_t props1, uint64_t props2) {
  const uint64_t both = props1 & props2;
  uint64_t kept = kAcceptor | kNoIEpsilons | kAcyclic | kInitialAcyclic;
  if (both & kNoIEpsilons) kept |= kIDeterministic;
  if (both & kAcceptor) {
    kept |= kNoEpsilons | kNoOEpsilons;
    if (both & kNoIEpsilons) kept |= kODeterministic;
  }
  return ((props1 | props2) & kError) | kAccessible | (both & kept);
}

uint64_t ConcatProperties(uint64_t props1, uint64_t props2, bool delayed) {
  uint64_t out = (props1 & props2 & kJoinable) | ((props1 | props2) & kError);
  if (!delayed) {
    out |= props1 & (kExpanded | kMutable | kInitialCyclic | kInitialAcyclic);
    out |= (props1 | props2) & (kNotTopSorted | kNotString);
  }
  if (!delayed || (props1 & kAccessible)) out |= props1 & kWitnessed;
  if (!delayed && (props1 & kAccessible) && (props1 & kCoAccessible)) {
    out |= props2 & (kWitnessed | kAccessible | kCoAccessible);
  }
  return out;
}

uint64_t DeterminizeProperties(uint64_t props, bool has_final_label, bool distinct_final_labels) {
  const bool acceptor = props & kAcceptor;
  const bool no_input_epsilons = props & kNoIEpsilons;
  uint64_t out = kAccessible;
  if (acceptor || (distinct_final_labels && (no_input_epsilons || has_final_label))) {
    out |= kIDeterministic;
  }
  out |= props & (kError | kAcceptor | kAcyclic | kInitialAcyclic | kCoAccessible | kString);
  if (no_input_epsilons && distinct_final_labels) out |= props & kNoEpsilons;
  if (props & kAccessible) out |= props & (kIEpsilons | kOEpsilons | kCyclic);
  if (acceptor) out |= props & (kNoIEpsilons | kNoOEpsilons);
  if (no_input_epsilons && has_final_label) out |= kNoIEpsilons;
  return out;
}

uint64_t FactorWeightProperties(uint64_t props) {
  uint64_t kept = kBinaryProperties | kAcceptor | kAcyclic | kAccessible | kCoAccessible;
  if (props & kAccessible) kept |= (kWitnessed & kLabelProperties) | kCyclic;
  return props & kept;
}

uint64_t ProjectProperties(uint64_t props, bool project_input) {
  uint64_t out = (props & kFstProperties & ~kLabelProperties) | kAcceptor;
  for (const SideProperty& side : kSideProperties) {
    if (props & (project_input ? side.input : side.output)) {
      out |= side.input | side.output | side.implied;
    }
  }
  return out;
}

uint64_t ReverseProperties(uint64_t props, bool has_superinitial) {
  constexpr uint64_t kKept = kBinaryProperties | kEpsilons | kIEpsilons | kOEpsilons | kUnweighted |
                             PropertyPairs(kAcceptor | kCyclic | kWeightedCycles);
  static_assert(kKept == 0x0000C00E05430007);
  return props & (has_superinitial ? kKept | kWeighted : kKept);
}

uint64_t ReweightProperties(uint64_t props) {
  return props & kFstProperties & ~(kWeightProperties | kCoAccessible);
}

uint64_t RmEpsilonProperties(uint64_t props, bool delayed) {
  uint64_t out = kNoEpsilons | (props & (kError | kAcceptor | kAcyclic | kInitialAcyclic));
  if (props & kAcceptor) out |= kNoIEpsilons | kNoOEpsilons;
  if (!delayed) out |= kExpanded | kMutable | (props & kTopSorted);
  if (!delayed || (props & kAccessible)) out |= props & kNotAcceptor;
  return out;
}

uint64_t ShortestPathProperties(uint64_t props, bool tree) {
  props |= kAcyclic | kInitialAcyclic | kAccessible | kUnweightedCycles;
  return tree ? props : props | kCoAccessible;
}

uint64_t UnionProperties(uint64_t props1, uint64_t props2, bool delayed) {
  uint64_t out = props1 & props2 & (kJoinable | kAccessible);
  out |= ((props1 | props2) & kError) | kInitialAcyclic;
  if (!delayed) {
    out |= (props1 & (kExpanded | kMutable)) | ((props1 | props2) & kNotTopSorted);
    out |= kEpsilons | kIEpsilons | kOEpsilons | (props1 & props2 & kCoAccessible);
  }
  // The first start state gains a way into the second transducer, and perhaps to a final state.
  if (!delayed || (props1 & kAccessible)) out |= props1 & kWitnessed & ~kNotCoAccessible;
  if (!delayed || (props2 & kAccessible)) out |= props2 & kWitnessed;
  return out;
}

}  // namespace nlp_fst
