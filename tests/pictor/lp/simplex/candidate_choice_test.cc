#include "pictor/lp/simplex/candidate_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace optimization::trelp {
namespace {

// Every choice draws one number, whether no candidate, one or several were offered, so that the
// generator's sequence does not depend on how often ties occur. Tied candidates are listed in the
// order met with the best one found first after them, and the draw modulo their count picks one.
TEST(CandidateChoice, DrawsOneNumberForEveryChoice) {
  const struct {
    const char* name;
    std::vector<int> offered;  // each with the same score
    std::vector<int> listed;   // the tied list the draw picks from
  } kCases[] = {
      {"none", {}, {}},
      {"one", {3}, {3}},
      {"three tied", {5, 7, 9}, {7, 9, 5}},
  };
  base::MTRandom random("tie seed");
  base::MTRandom reference("tie seed");
  CandidateChoice choice(random);
  for (const auto& [name, offered, listed] : kCases) {
    for (int round = 0; round < 8; ++round) {
      choice.Start();
      for (const int candidate : offered) choice.Offer(candidate, 2.0, 1.0);
      const uint32_t draw = reference.Rand32();
      const int expected = listed.empty() ? kNone : listed[draw % listed.size()];
      EXPECT_EQ(choice.Choose(), expected) << name << ", round " << round;
    }
    EXPECT_EQ(random.Rand32(), reference.Rand32()) << name;
  }
}

// A better score clears the ties met before it.
TEST(CandidateChoice, ABetterCandidateClearsTheTies) {
  base::MTRandom random("tie seed");
  CandidateChoice choice(random);
  choice.Start();
  choice.Offer(1, 2.0, 1.0);
  choice.Offer(2, 2.0, 1.0);
  choice.Offer(3, 6.0, 2.0);
  EXPECT_EQ(choice.Choose(), 3);
}

}  // namespace
}  // namespace optimization::trelp
