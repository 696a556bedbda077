// A sum of products of two or three doubles, kept exactly, for the few answers that must not rest
// on rounding at all: whether a combination of rows truly has the sign that a proof needs.
//
// Every finite double is an integer of at most 53 bits times a power of two of at least 2^-1074,
// so a product of three is an integer of at most 159 bits times a power of two of at least
// 2^-3222, below 2^3072. The sum is kept as one integer in units of 2^-3222, in 32-bit limbs,
// with room for 2^32 such terms; nothing is ever rounded.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace optimization::trelp {

class ExactProductSum {
 public:
  ExactProductSum();

  // Adds a * b, or a * b * c, exactly. A factor that is not finite leaves the sum undecided.
  void AddProduct(double a, double b);
  void AddProduct(double a, double b, double c);

  // Back to an empty sum, decided again.
  void Clear();

  // Whether every term so far was finite.
  bool decided() const { return decided_; }

  // The exact sign of the sum: -1, 0 or 1. 0 also where the sum is undecided.
  int Sign();

  // The sum as doubles whose exact sum it is, the largest first, into `parts`: false, with
  // `parts` left empty, where it is undecided or holds bits below 2^-1074 or past the largest
  // double.
  bool Parts(std::vector<double>& parts);

 private:
  static constexpr int kLowestBit = -3 * 1074;
  // Bits from 2^-3222 to past 2^3072, with 32 more for the count of terms and one for the sign.
  static constexpr int kLimbs = (3072 - kLowestBit + 32) / 32 + 2;
  // Carries are taken before any limb could reach 2^63.
  static constexpr int kAdditionsBetweenCarries = 1 << 28;

  // Adds the magnitude held in `chunks` (32-bit digits, least first) times 2^exponent.
  void AddMagnitude(const uint32_t* chunks, int count, int exponent, bool negative);
  // Leaves every limb in use but the highest in [0, 2^32), the highest holding the sum's sign.
  void TakeCarries();

  std::array<int64_t, kLimbs> limbs_;
  // The limbs in use, from `lowest_` to `highest_`; all others are 0. None where `highest_` < 0.
  int lowest_ = kLimbs;
  int highest_ = -1;
  int additions_ = 0;
  bool decided_ = true;
};

}  // namespace optimization::trelp
