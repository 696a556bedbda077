// The property words that the algorithms derive for their results, against the properties that a
// walk of each result computes.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "platform/android/host_log.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/algorithms/compose/compose.h"
#include "vocalis/fst/algorithms/optimize/rm_epsilon.h"
#include "vocalis/fst/algorithms/rational.h"
#include "vocalis/fst/algorithms/search/shortest_path.h"
#include "vocalis/fst/arc_sort.h"
#include "vocalis/fst/project.h"

namespace nlp_fst {
namespace {

// A derived bit that a walk of the result contradicts is a false claim, which a later algorithm
// would trust.
TEST(PropertyTransferTest, DerivedWordsClaimNothingThatTheResultsContradict) {
  std::mt19937 random(1117);
  const struct {
    const char* name;
    std::function<StdVectorFst(const StdVectorFst&, const StdVectorFst&)> make;
  } operations[] = {
      {"compose",
       [](const StdVectorFst& a, const StdVectorFst& b) {
         StdVectorFst sorted = b;
         SortArcsByLabel(&sorted, ArcOrder::kByInput);
         StdVectorFst result;
         Compose(a, sorted, &result);
         return result;
       }},
      {"concat",
       [](const StdVectorFst& a, const StdVectorFst& b) {
         StdVectorFst result = a;
         Concat(&result, b);
         return result;
       }},
      {"union",
       [](const StdVectorFst& a, const StdVectorFst& b) {
         StdVectorFst result = a;
         Union(&result, b);
         return result;
       }},
      {"project input",
       [](const StdVectorFst& a, const StdVectorFst&) {
         StdVectorFst result = a;
         Project(&result, PROJECT_INPUT);
         return result;
       }},
      {"project output",
       [](const StdVectorFst& a, const StdVectorFst&) {
         StdVectorFst result = a;
         Project(&result, PROJECT_OUTPUT);
         return result;
       }},
      {"rm epsilon",
       [](const StdVectorFst& a, const StdVectorFst&) {
         StdVectorFst result = a;
         RmEpsilon(&result);
         return result;
       }},
      {"shortest path",
       [](const StdVectorFst& a, const StdVectorFst&) {
         StdVectorFst result;
         ShortestPath(a, &result);
         return result;
       }},
  };
  host::LogCapture log;  // Mismatches are named there, and the test says which operation.
  for (int round = 0; round < 200; ++round) {
    RandomFstShape shape;
    shape.properties = round % 2 ? kAcyclic : 0;
    const StdVectorFst a = RandomFst(random, shape);
    const StdVectorFst b = RandomFst(random, shape);
    for (const auto& operation : operations) {
      const StdVectorFst result = operation.make(a, b);
      const uint64_t derived = result.Properties(kFstProperties, false);
      const uint64_t computed = ComputeProperties(result, kFstProperties, nullptr, false);
      EXPECT_TRUE(CompatProperties(derived, computed))
          << operation.name << " in round " << round << "\n"
          << Describe(a) << "--\n"
          << Describe(b);
    }
  }
}

}  // namespace
}  // namespace nlp_fst
