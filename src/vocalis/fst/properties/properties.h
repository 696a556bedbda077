// The property word: 64 bits that every transducer carries to describe itself, in files too.
//
// Bits 0 to 2 are plain facts. Bits 16 to 47 come in pairs, a claim and then its negation; a pair
// with neither bit set is unknown.
#pragma once

#include <cstdint>

namespace nlp_fst {

inline constexpr uint64_t kExpanded = 1ULL << 0;  // An ExpandedFst.
inline constexpr uint64_t kMutable = 1ULL << 1;   // A MutableFst.
inline constexpr uint64_t kError = 1ULL << 2;     // Never cleared, and passed on to results.

inline constexpr uint64_t kAcceptor = 1ULL << 16;  // Every arc has the same label on both sides.
inline constexpr uint64_t kNotAcceptor = 1ULL << 17;
inline constexpr uint64_t kIDeterministic = 1ULL << 18;  // No state repeats an input label.
inline constexpr uint64_t kNonIDeterministic = 1ULL << 19;
inline constexpr uint64_t kODeterministic = 1ULL << 20;
inline constexpr uint64_t kNonODeterministic = 1ULL << 21;
inline constexpr uint64_t kEpsilons = 1ULL << 22;  // Some arc is epsilon on both sides.
inline constexpr uint64_t kNoEpsilons = 1ULL << 23;
inline constexpr uint64_t kIEpsilons = 1ULL << 24;
inline constexpr uint64_t kNoIEpsilons = 1ULL << 25;
inline constexpr uint64_t kOEpsilons = 1ULL << 26;
inline constexpr uint64_t kNoOEpsilons = 1ULL << 27;
inline constexpr uint64_t kILabelSorted = 1ULL << 28;
inline constexpr uint64_t kNotILabelSorted = 1ULL << 29;
inline constexpr uint64_t kOLabelSorted = 1ULL << 30;
inline constexpr uint64_t kNotOLabelSorted = 1ULL << 31;
inline constexpr uint64_t kWeighted = 1ULL << 32;  // Some weight is neither Zero nor One.
inline constexpr uint64_t kUnweighted = 1ULL << 33;
inline constexpr uint64_t kCyclic = 1ULL << 34;
inline constexpr uint64_t kAcyclic = 1ULL << 35;
inline constexpr uint64_t kInitialCyclic = 1ULL << 36;  // A cycle passes through the start.
inline constexpr uint64_t kInitialAcyclic = 1ULL << 37;
inline constexpr uint64_t kTopSorted = 1ULL << 38;  // Every arc leads to a higher state.
inline constexpr uint64_t kNotTopSorted = 1ULL << 39;
inline constexpr uint64_t kAccessible = 1ULL << 40;  // The start reaches every state.
inline constexpr uint64_t kNotAccessible = 1ULL << 41;
inline constexpr uint64_t kCoAccessible = 1ULL << 42;  // Every state reaches a final state.
inline constexpr uint64_t kNotCoAccessible = 1ULL << 43;
inline constexpr uint64_t kString = 1ULL << 44;  // The one path 0, 1, 2, ..., or no states.
inline constexpr uint64_t kNotString = 1ULL << 45;
inline constexpr uint64_t kWeightedCycles = 1ULL << 46;
inline constexpr uint64_t kUnweightedCycles = 1ULL << 47;

inline constexpr uint64_t kBinaryProperties = kExpanded | kMutable | kError;
inline constexpr uint64_t kTrinaryProperties = 0x0000FFFFFFFF0000;
inline constexpr uint64_t kPosTrinaryProperties = 0x0000555555550000;
inline constexpr uint64_t kNegTrinaryProperties = 0x0000AAAAAAAA0000;
inline constexpr uint64_t kFstProperties = kBinaryProperties | kTrinaryProperties;
// What a conversion to another type keeps.
inline constexpr uint64_t kCopyProperties = kError | kTrinaryProperties;

// What holds for a transducer without states.
inline constexpr uint64_t kNullProperties =
    kAcceptor | kIDeterministic | kODeterministic | kNoEpsilons | kNoIEpsilons | kNoOEpsilons |
    kILabelSorted | kOLabelSorted | kUnweighted | kAcyclic | kInitialAcyclic | kTopSorted |
    kAccessible | kCoAccessible | kString | kUnweightedCycles;
static_assert(kNullProperties == 0x0000956A5A950000);

// The other bit of the pair of each of `bits`.
constexpr uint64_t OppositeProperties(uint64_t bits) {
  return ((bits & kPosTrinaryProperties) << 1) | ((bits & kNegTrinaryProperties) >> 1);
}

// Both bits of the pair of each of `bits`.
constexpr uint64_t PropertyPairs(uint64_t bits) {
  return (bits & kTrinaryProperties) | OppositeProperties(bits);
}

// `props` with `bits` set and their opposites cleared.
constexpr uint64_t WithProperties(uint64_t props, uint64_t bits) {
  return (props | bits) & ~OppositeProperties(bits);
}

// The bits whose value `props` tells.
constexpr uint64_t KnownProperties(uint64_t props) {
  return kBinaryProperties | PropertyPairs(props);
}

// What a change of the input labels, of the output labels, of any label or of the weights may
// falsify.
inline constexpr uint64_t kInputLabelProperties =
    PropertyPairs(kAcceptor | kEpsilons | kIDeterministic | kIEpsilons | kILabelSorted);
inline constexpr uint64_t kOutputLabelProperties =
    PropertyPairs(kAcceptor | kEpsilons | kODeterministic | kOEpsilons | kOLabelSorted);
inline constexpr uint64_t kLabelProperties = kInputLabelProperties | kOutputLabelProperties;
inline constexpr uint64_t kWeightProperties = PropertyPairs(kWeighted | kWeightedCycles);

// The printed name of each bit; null for the unused ones.
extern const char* const PropertyNames[64];

// Whether two words agree wherever both are known. Logs each bit in which they differ.
bool CompatProperties(uint64_t props1, uint64_t props2);

}  // namespace nlp_fst
