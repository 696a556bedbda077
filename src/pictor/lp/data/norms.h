// Norms and scalar products, some of them summed with compensation.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

#include "pictor/lp/data/indexed_vector.h"
#include "pictor/lp/data/sparse_vector.h"

namespace optimization::trelp {

// Kahan summation: carries the rounding error of each addition into the next.
class CompensatedSum {
 public:
  void Add(double term) {
    const double corrected = term - error_;
    const double sum = sum_ + corrected;
    error_ = (sum - sum_) - corrected;
    sum_ = sum;
  }

  double value() const { return sum_; }

 private:
  double sum_ = 0.0;
  double error_ = 0.0;
};

// A sum of products kept to about twice the precision of a double: each product and each addition
// with its exact rounding error (Dekker's product by halves, Knuth's two-sum). A product whose
// halves overflow is taken as it rounds, and its error as its own rounding at most. Where
// `kKeepsRounding` is false, the sum keeps its value alone, the same to the last bit, without
// what bounds its rounding: it has no doubt(), rounding(), lost(), MayPassLargestDouble() or
// DistanceFrom(), which would read as exact what nobody kept the rounding of.
template <bool kKeepsRounding>
class BasicExactishSum {
  // What only a sum that keeps its rounding has.
  template <bool kKeeps>
  using IfKeepsRounding = std::enable_if_t<kKeeps, int>;

 public:
  BasicExactishSum() = default;
  // The value of a sum that keeps its rounding, to go on adding to. Not the other way round: the
  // rounding that the value alone dropped would be taken for none.
  template <bool kOther, IfKeepsRounding<kOther && !kKeepsRounding> = 0>
  explicit BasicExactishSum(const BasicExactishSum<kOther>& sum)
      : high_(sum.high_), low_(sum.low_) {}

  void AddProduct(double a, double b) {
    // A factor of 1 or -1, as a slack's entry is, makes the product exact: only the sum rounds.
    // The low part takes nothing, as the full path's error of 0 leaves it. Products near the
    // smallest doubles and numbers that are not finite take the full path, which notes them.
    if ((a == 1.0 || a == -1.0) && std::abs(b) >= kUnderflowRisk && std::abs(b) <= kLargest) {
      Add(a * b);
      return;
    }
    const double product = a * b;
    // A factor of 0 adds nothing: neither part is ever -0 (a sum of zeros from +0 stays +0), so
    // while both are finite, adding the product and its error of 0 leaves them as they were.
    if (product == 0.0 && (a == 0.0 || b == 0.0) && std::isfinite(high_ + low_)) return;
    const double error = ProductError(a, b, product);
    Add(product);
    AddToLow(error);
  }
  // a * b * c, the rounding of a * b carried on too.
  void AddProduct(double a, double b, double c) {
    const double product = a * b;
    const double error = ProductError(a, b, product);
    AddProduct(product, c);
    AddProduct(error, c);
  }
  void Add(double term) {
    const double sum = high_ + term;
    const double virtual_term = sum - high_;
    AddToLow((high_ - (sum - virtual_term)) + (term - virtual_term));
    high_ = sum;
  }
  double value() const { return high_ + low_; }
  // The sum less one of its terms, taken out before the low part is added back: a term that
  // dwarfs the others leaves them as they were added, not the rounding of a sum of its size.
  double ValueLess(double term) const { return (high_ - term) + low_; }
  // What remains unknown of the value, beyond the double-double rounding.
  template <bool kKeeps = kKeepsRounding, IfKeepsRounding<kKeeps> = 0>
  double doubt() const {
    return doubt_;
  }
  // How far the value may lie from the exact sum of what was added by the double-double rounding:
  // the low part's own roundings and the value's. Where the terms cancel exactly, as little as
  // that.
  template <bool kKeeps = kKeepsRounding, IfKeepsRounding<kKeeps> = 0>
  double rounding() const {
    return rounding_ + kUnitRoundoff * std::abs(value());
  }
  // What products that fell below the smallest normal double may have lost: a part of rounding()
  // that is not in proportion to the terms, so that where every term is that small, the value may
  // be all rounding. 0 unless some product fell that low.
  template <bool kKeeps = kKeepsRounding, IfKeepsRounding<kKeeps> = 0>
  double lost() const {
    return lost_;
  }
  // Whether the exact sum of what was added may lie past the largest double: the value may round
  // back onto it (1.8e308 less 13 is 1.8e308 again), and only the low part tells which side the
  // sum lies on.
  template <bool kKeeps = kKeepsRounding, IfKeepsRounding<kKeeps> = 0>
  bool MayPassLargestDouble() const {
    if (!std::isfinite(high_) || !std::isfinite(low_)) return true;
    // Exact where the high part is that large.
    const double room = std::numeric_limits<double>::max() - std::abs(high_);
    const double outwards = high_ < 0.0 ? -low_ : low_;
    return outwards + rounding_ + doubt_ > room;
  }
  // How far an estimate of the sum may lie from the exact sum of what was added: their
  // difference, itself kept to the double-double, and what rounding may have left in it. For the
  // sum as another way of adding rounded it, that is what the rounding dropped, and no more.
  template <bool kKeeps = kKeepsRounding, IfKeepsRounding<kKeeps> = 0>
  double DistanceFrom(double estimate) const {
    const double gap = high_ - estimate;
    const double virtual_estimate = high_ - gap;
    const double gap_rounding = (high_ - (gap + virtual_estimate)) + (virtual_estimate - estimate);
    const double difference = gap + low_;
    return std::abs(difference) + std::abs(gap_rounding) + kUnitRoundoff * std::abs(difference) +
           rounding_ + doubt_;
  }

 private:
  static constexpr double kSmallest = std::numeric_limits<double>::denorm_min();
  static constexpr double kSmallestNormal = std::numeric_limits<double>::min();
  // 2^-860: below it, the parts of a product's error come near the subnormal doubles.
  static constexpr double kUnderflowRisk = 1.3e-259;
  static constexpr double kLargest = std::numeric_limits<double>::max();
  // Below 2^995 a factor's halves cannot overflow, and below 2^1000 neither can the product of its
  // high halves.
  static constexpr double kLargestSplitFactor = 0x1p995;
  static constexpr double kLargestFusedProduct = 0x1p1000;
  // Where the processor multiplies and adds in one rounding (the 32-bit ARM builds may have no
  // such instruction, and a library's emulation of it costs more than the halves).
#if defined(__x86_64__) || defined(__aarch64__)
  static constexpr bool kFusedProductIsCheap = true;
#else
  static constexpr bool kFusedProductIsCheap = false;
#endif

  // The exact rounding error of product = a * b, where the halves do not overflow.
  double ProductError(double a, double b, double product) {
    // A factor of 0 makes the product exact, as the halves' error of 0 says.
    if (product == 0.0 && (a == 0.0 || b == 0.0)) return 0.0;
    // Far from both ends of the doubles the error is exact either way, and a fused multiply-add
    // gives it in one step where halves take a dozen: the same double, to the last bit.
    if constexpr (kFusedProductIsCheap) {
      const double size = std::abs(product);
      if (size >= kUnderflowRisk && size <= kLargestFusedProduct &&
          std::abs(a) <= kLargestSplitFactor && std::abs(b) <= kLargestSplitFactor) {
        return std::fma(a, b, -product);
      }
    }
    const double a_high = Split(a), b_high = Split(b);
    if (!std::isfinite(a_high) || !std::isfinite(b_high)) {
      // A power of two times a number is exact, where the product is a normal double: a cost of 1
      // times a value of 1.8e308 is no doubt at all.
      const bool exact = std::isnormal(product) && (IsPowerOfTwo(a) || IsPowerOfTwo(b));
      if (kKeepsRounding && !exact) {
        doubt_ += std::abs(product) * std::numeric_limits<double>::epsilon();
      }
      return 0.0;
    }
    // Near the smallest doubles the parts of the error underflow, each by half a subnormal step at
    // most.
    if (kKeepsRounding && std::abs(product) < kUnderflowRisk && a != 0.0 && b != 0.0) {
      rounding_ += 8 * kSmallest;
      // Below the normal doubles the product itself keeps fewer digits, or none.
      if (std::abs(product) < kSmallestNormal) lost_ += 8 * kSmallest;
    }
    const double a_low = a - a_high, b_low = b - b_high;
    return ((a_high * b_high - product) + a_high * b_low + a_low * b_high) + a_low * b_low;
  }

  static bool IsPowerOfTwo(double x) {
    int exponent = 0;
    return std::isnormal(x) && std::abs(std::frexp(x, &exponent)) == 0.5;
  }

  static double Split(double x) {
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1
    const double scaled = kSplitter * x;
    return scaled - (scaled - x);
  }

  // Each rounded addition to the low part is off by what Knuth's two-sum gives back, exactly.
  void AddToLow(double term) {
    const double sum = low_ + term;
    if constexpr (kKeepsRounding) {
      const double virtual_term = sum - low_;
      rounding_ += std::abs((low_ - (sum - virtual_term)) + (term - virtual_term));
    }
    low_ = sum;
  }

  friend class BasicExactishSum<!kKeepsRounding>;

  double high_ = 0.0;
  double low_ = 0.0;
  double doubt_ = 0.0;
  double rounding_ = 0.0;
  double lost_ = 0.0;
};

using ExactishSum = BasicExactishSum<true>;
// The value of an ExactishSum alone, for residuals whose rounding nothing asks.
using ExactishValue = BasicExactishSum<false>;

// Plain sums.
double SquaredNorm(const DenseVector& vector);
double SquaredNorm(const SparseVector& vector);

// Compensated sums. The list of an IndexedVector must be complete.
double PreciseSquaredNorm(const DenseVector& vector);
double SquaredNorm(const IndexedVector& vector);
double PreciseDot(const DenseVector& a, const DenseVector& b);
double PreciseDot(const DenseVector& a, const IndexedVector& b);

// The largest magnitude; 0.0 for an empty vector.
double InfinityNorm(const DenseVector& vector);
double InfinityNorm(const SparseVector& vector);

// By what share of the exact norm an estimate falls short of it. Both are given squared.
double RelativeNormError(double squared_estimate, double squared_exact);

}  // namespace optimization::trelp
