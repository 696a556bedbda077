#include "vocalis/fst/properties/properties.h"

#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "test-properties-inl"

namespace nlp_fst {

// clang-format off
const char* const PropertyNames[64] = {
    "expanded", "mutable", "error",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "acceptor", "not acceptor",
    "input deterministic", "non input deterministic",
    "output deterministic", "non output deterministic",
    "input/output epsilons", "no input/output epsilons",
    "input epsilons", "no input epsilons",
    "output epsilons", "no output epsilons",
    "input label sorted", "not input label sorted",
    "output label sorted", "not output label sorted",
    "weighted", "unweighted",
    "cyclic", "acyclic",
    "cyclic at initial state", "acyclic at initial state",
    "top sorted", "not top sorted",
    "accessible", "not accessible",
    "coaccessible", "not coaccessible",
    "string", "not string",
    "weighted cycles", "unweighted cycles",
};
// clang-format on

bool CompatProperties(uint64_t props1, uint64_t props2) {
  const uint64_t mismatches = KnownProperties(props1) & KnownProperties(props2) & (props1 ^ props2);
  for (int bit = 0; bit < 64; ++bit) {
    const auto has_bit = [bit](uint64_t word) { return ((word >> bit) & 1) != 0; };
    if (!has_bit(mismatches)) continue;
    LOG(ERROR) << "CompatProperties: Mismatch: " << PropertyNames[bit]
               << ": props1 = " << (has_bit(props1) ? "true" : "false")
               << ", props2 = " << (has_bit(props2) ? "true" : "false");
  }
  return mismatches == 0;
}

}  // namespace nlp_fst
