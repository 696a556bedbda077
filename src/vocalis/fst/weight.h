// The tropical and log semirings. A weight is a cost: Times adds costs along a path, and Plus
// combines alternative paths (the least cost, or the cost of the summed probabilities).
//
// The containers and algorithms take any weight type that offers what these two do: Zero, One,
// NoWeight, Type, kProperties, Member, Hash, Quantize, Reverse, Write, ==, Plus, Times, Divide and
// ApproxEqual.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

#include "vocalis/fst/io/binary_io.h"

namespace nlp_fst {

// The default tolerance of comparisons and step of quantisation.
inline constexpr float kDelta = 1.0f / 1024;

// Bits of Weight::kProperties.
inline constexpr uint32_t kLeftSemiring = 1;   // Times distributes over Plus from the left.
inline constexpr uint32_t kRightSemiring = 2;  // Likewise from the right.
inline constexpr uint32_t kPath = 4;           // Plus returns one of its operands.

// The side from which Divide removes the divisor. It matters only where Times does not commute.
enum DivideType { DIVIDE_LEFT = 0, DIVIDE_RIGHT = 1, DIVIDE_EITHER = 2 };

// What the two semirings share. `W` is the derived weight and `T` is float or double.
template <class W, class T>
class FloatWeight {
 public:
  using ValueType = T;
  using ReverseWeight = W;

  constexpr FloatWeight() = default;
  constexpr FloatWeight(T value) : value_(value) {}

  static constexpr W Zero() { return W(kInfinity); }
  static constexpr W One() { return W(0); }
  // The result of an operation on a weight that is no member.
  static constexpr W NoWeight() { return W(std::numeric_limits<T>::quiet_NaN()); }

  constexpr T Value() const { return value_; }

  // False for minus infinity and for NaN. NaN is NoWeight, the mark of a failed operation, and it
  // must stay one: were it a member, tropical Plus(NoWeight, 2) would give 2 and drop the failure,
  // a search would return NoWeight as if it were a distance, and a determinisation over a NaN
  // weight would never end.
  constexpr bool Member() const { return value_ > -kInfinity; }

  // The nearest multiple of `delta`; the infinities stay as they are.
  W Quantize(float delta = kDelta) const {
    if (std::isinf(value_)) return W(value_);
    return W(std::floor(value_ / delta + T(0.5)) * delta);
  }

  W Reverse() const { return W(value_); }

  uint32_t Hash() const {
    // Minus zero equals zero, so the two must hash alike.
    const float value = value_ == 0 ? 0.0f : static_cast<float>(value_);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  }

  // The stored form is the raw IEEE value.
  bool Read(std::istream& stream) { return ReadValue(stream, &value_); }
  void Write(std::ostream& stream) const { WriteValue(stream, value_); }

  friend constexpr bool operator==(W a, W b) { return a.Value() == b.Value(); }
  friend constexpr bool operator!=(W a, W b) { return !(a == b); }

  friend constexpr W Times(W a, W b) {
    if (!a.Member() || !b.Member()) return NoWeight();
    return W(a.Value() + b.Value());
  }

  friend constexpr W Divide(W a, W b, DivideType = DIVIDE_EITHER) {
    if (!a.Member() || !b.Member() || b == Zero()) return NoWeight();
    return W(a.Value() - b.Value());
  }

  friend constexpr bool ApproxEqual(W a, W b, float delta = kDelta) {
    return a.Value() <= b.Value() + delta && b.Value() <= a.Value() + delta;
  }

  friend std::ostream& operator<<(std::ostream& stream, W weight) {
    if (weight.Value() == kInfinity) return stream << "Infinity";
    if (weight.Value() == -kInfinity) return stream << "-Infinity";
    return stream << weight.Value();
  }

 protected:
  static std::string NameWithPrecision(const std::string& family) {
    return sizeof(T) == sizeof(float) ? family : family + std::to_string(8 * sizeof(T));
  }

 private:
  static constexpr T kInfinity = std::numeric_limits<T>::infinity();

  T value_ = 0;
};

template <class T>
class TropicalWeightTpl : public FloatWeight<TropicalWeightTpl<T>, T> {
 public:
  using FloatWeight<TropicalWeightTpl, T>::FloatWeight;

  static constexpr uint32_t kProperties = kLeftSemiring | kRightSemiring | kPath;

  static const std::string& Type() {
    static const auto* const type =
        new std::string(TropicalWeightTpl::NameWithPrecision("tropical"));
    return *type;
  }

  // The smaller cost; the second operand on a tie.
  friend constexpr TropicalWeightTpl Plus(TropicalWeightTpl a, TropicalWeightTpl b) {
    if (!a.Member() || !b.Member()) return TropicalWeightTpl::NoWeight();
    return a.Value() < b.Value() ? a : b;
  }
};

template <class T>
class LogWeightTpl : public FloatWeight<LogWeightTpl<T>, T> {
 public:
  using FloatWeight<LogWeightTpl, T>::FloatWeight;

  static constexpr uint32_t kProperties = kLeftSemiring | kRightSemiring;

  static const std::string& Type() {
    static const auto* const type = new std::string(LogWeightTpl::NameWithPrecision("log"));
    return *type;
  }

  // -log(exp(-a) + exp(-b)), taken from the smaller cost so that nothing underflows.
  friend LogWeightTpl Plus(LogWeightTpl a, LogWeightTpl b) {
    if (a == LogWeightTpl::Zero()) return b;
    if (b == LogWeightTpl::Zero()) return a;
    const T low = a.Value() > b.Value() ? b.Value() : a.Value();
    const T high = a.Value() > b.Value() ? a.Value() : b.Value();
    return low - std::log(std::exp(low - high) + 1);
  }
};

using TropicalWeight = TropicalWeightTpl<float>;
using LogWeight = LogWeightTpl<float>;
using Log64Weight = LogWeightTpl<double>;

// Whether `a` is strictly better than `b`. For tropical weights: a < b.
template <class W>
constexpr bool NaturalLess(const W& a, const W& b) {
  return Plus(a, b) == a && a != b;
}

// Whether `weight` is neither Zero nor One, and so makes its transducer weighted.
template <class W>
constexpr bool IsWeighted(const W& weight) {
  return weight != W::Zero() && weight != W::One();
}

}  // namespace nlp_fst
