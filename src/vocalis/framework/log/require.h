// Checks for functions that report failure by returning false. A failed check writes one ERROR line
// and returns false from the calling function:
//
//   REQUIRE(dict_.Load(fr));          // Error: !(dict_.Load(fr))
//   REQUIRE_EQ(x.size(), y.size());   // condition failed: x.size() (3) == y.size() (4).
//
// Every argument is evaluated once.
#pragma once

#include "base/logging.h"

#define REQUIRE(...) REQUIRE_OR_RETURN_AS((__VA_ARGS__), #__VA_ARGS__, false)

// For a line that shows `text`, a literal, in place of the condition's source.
#define REQUIRE_AS(condition, text) REQUIRE_OR_RETURN_AS(condition, text, false)

// For a function whose failure is some other `result`, such as null.
#define REQUIRE_OR_RETURN(condition, result) REQUIRE_OR_RETURN_AS(condition, #condition, result)

#define REQUIRE_OR_RETURN_AS(condition, text, result) \
  do {                                                \
    if (!(condition)) {                               \
      LOG(ERROR) << "Error: !(" text ")";             \
      return result;                                  \
    }                                                 \
  } while (false)

#define REQUIRE_EQ(a, b) REQUIRE_COMPARISON(a, #a, ==, b, #b)
#define REQUIRE_NE(a, b) REQUIRE_COMPARISON(a, #a, !=, b, #b)
#define REQUIRE_LT(a, b) REQUIRE_COMPARISON(a, #a, <, b, #b)
#define REQUIRE_LE(a, b) REQUIRE_COMPARISON(a, #a, <=, b, #b)
#define REQUIRE_GT(a, b) REQUIRE_COMPARISON(a, #a, >, b, #b)
#define REQUIRE_GE(a, b) REQUIRE_COMPARISON(a, #a, >=, b, #b)

// The general form, with literals for what the line calls the two sides. A size may be compared
// with a signed count, under the language's usual conversions.
// clang-format off
#define REQUIRE_COMPARISON(a, a_text, op, b, b_text)                                   \
  do {                                                                                 \
    const auto required_left = (a);                                                    \
    const auto required_right = (b);                                                   \
    _Pragma("GCC diagnostic push")                                                     \
    _Pragma("GCC diagnostic ignored \"-Wsign-compare\"")                               \
    const bool requirement_holds = required_left op required_right;                    \
    _Pragma("GCC diagnostic pop")                                                      \
    if (!requirement_holds) {                                                          \
      LOG(ERROR) << "condition failed: " a_text " (" << required_left << ") " #op " "  \
                    b_text " (" << required_right << ").";                             \
      return false;                                                                    \
    }                                                                                  \
  } while (false)
// clang-format on
