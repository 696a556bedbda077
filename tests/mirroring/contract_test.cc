#include "mirroring/contract.h"

#include <gtest/gtest.h>

#include <cstddef>

#undef LOG_SOURCE
#define LOG_SOURCE "known/as/JSkyraService"

namespace {

constexpr char kLogTag[] = "JSkyraService";

TEST(ContractDeathTest, ABrokenPromiseNamesTheSourceTheLineAndTheExpression) {
  const int* promised = nullptr;
  EXPECT_DEATH(MIRRORING_CHECK(promised != NULL),
               "known/as/JSkyraService:[0-9]+ CHECK\\(promised != NULL\\) failed\\.");
  EXPECT_DEATH(MIRRORING_UNREACHABLE(), "known/as/JSkyraService:[0-9]+ Should not be here\\.");
}

TEST(ContractDeathTest, AFailedLookupEndsTheProcessOnlyWhenItMust) {
  const int* found = nullptr;
  EXPECT_FALSE(MIRRORING_FOUND(found != NULL, /*fatal=*/false));
  EXPECT_DEATH((void)MIRRORING_FOUND(found != NULL, /*fatal=*/true),
               "known/as/JSkyraService:[0-9]+ CHECK\\(found != NULL\\) failed\\.");
  const int value = 1;
  found = &value;
  EXPECT_TRUE(MIRRORING_FOUND(found != NULL, /*fatal=*/true));
}

}  // namespace
