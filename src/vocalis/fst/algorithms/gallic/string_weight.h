// Strings of labels as weights: Times joins them, and Plus keeps what they have in common.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>

#include "vocalis/fst/arc.h"
#include "vocalis/fst/settings.h"

namespace nlp_fst {

// What Plus makes of two different strings.
enum StringType {
  STRING_LEFT = 0,        // Their longest common prefix.
  STRING_RIGHT = 1,       // Their longest common suffix.
  STRING_RESTRICTED = 2,  // An error.
};

// The only label of Zero, and of NoWeight.
inline constexpr Label kStringInfinity = -1;
inline constexpr Label kStringBad = -2;

template <StringType S>
class StringWeight {
 public:
  using ReverseWeight = StringWeight<S == STRING_LEFT    ? STRING_RIGHT
                                     : S == STRING_RIGHT ? STRING_LEFT
                                                         : S>;

  static constexpr uint32_t kProperties =
      (S == STRING_RIGHT ? 0 : kLeftSemiring) | (S == STRING_LEFT ? 0 : kRightSemiring);

  // Epsilons are left out.
  StringWeight(std::initializer_list<Label> labels = {}) {
    for (const Label label : labels) PushBack(label);
  }

  // Built once, on first use.
  static const StringWeight& Zero() {
    static const auto* const zero = new StringWeight{kStringInfinity};
    return *zero;
  }
  static const StringWeight& One() {
    static const auto* const one = new StringWeight();
    return *one;
  }
  static const StringWeight& NoWeight() {
    static const auto* const no_weight = new StringWeight{kStringBad};
    return *no_weight;
  }

  static std::string Type() {
    static_assert(S == STRING_RESTRICTED, "only the restricted kind is ever named");
    return "restricted_string";
  }

  size_t Size() const { return labels_.size(); }
  Label operator[](size_t i) const { return static_cast<Label>(labels_[i]); }
  // The first label, or epsilon.
  Label First() const { return labels_.empty() ? kEpsilon : (*this)[0]; }

  void PushBack(Label label) {
    if (label != kEpsilon) labels_.push_back(static_cast<char32_t>(label));
  }

  // At most `count` labels from `begin` on.
  StringWeight Slice(size_t begin, size_t count = std::u32string::npos) const {
    StringWeight slice;
    if (begin < Size()) slice.labels_ = labels_.substr(begin, count);
    return slice;
  }

  bool Member() const { return Size() != 1 || First() != kStringBad; }

  // h = h ^ label ^ (h << 1) over the labels in order, in 32-bit unsigned arithmetic.
  uint32_t Hash() const {
    uint32_t hash = 0;
    for (const char32_t label : labels_) hash = hash ^ static_cast<uint32_t>(label) ^ (hash << 1);
    return hash;
  }

  StringWeight Quantize(float /*delta*/ = kDelta) const { return *this; }

  ReverseWeight Reverse() const {
    ReverseWeight reversed;
    for (size_t i = Size(); i > 0; --i) reversed.PushBack((*this)[i - 1]);
    return reversed;
  }

  // An int32 count and the labels.
  void Write(std::ostream& stream) const {
    WriteValue(stream, static_cast<int32_t>(Size()));
    for (size_t i = 0; i < Size(); ++i) WriteValue(stream, (*this)[i]);
  }

  friend bool operator==(const StringWeight& a, const StringWeight& b) {
    return a.labels_ == b.labels_;
  }
  friend bool operator!=(const StringWeight& a, const StringWeight& b) { return !(a == b); }

  // Shorter strings first, and those of one length by their labels.
  friend bool ComesBefore(const StringWeight& a, const StringWeight& b) {
    return a.Size() != b.Size() ? a.Size() < b.Size() : a.labels_ < b.labels_;
  }

  friend StringWeight Plus(const StringWeight& a, const StringWeight& b) {
    if (!a.Member() || !b.Member()) return NoWeight();
    if (a == Zero()) return b;
    if (b == Zero() || a == b) return a;
    const std::u32string& x = a.labels_;
    const std::u32string& y = b.labels_;
    if (S == STRING_LEFT) {
      return a.Slice(0, std::mismatch(x.begin(), x.end(), y.begin(), y.end()).first - x.begin());
    }
    if (S == STRING_RIGHT) {
      return a.Slice(x.rend() - std::mismatch(x.rbegin(), x.rend(), y.rbegin(), y.rend()).first);
    }
    FST_ERROR() << "StringWeight::Plus: Unequal arguments (non-functional FST?) w1 = " << a
                << " w2 = " << b;
    return NoWeight();
  }

  friend StringWeight Times(StringWeight a, const StringWeight& b) {
    if (!a.Member() || !b.Member()) return NoWeight();
    if (a == Zero() || b == Zero()) return Zero();
    a.labels_ += b.labels_;
    return a;
  }

  // Removes as many labels as `b` has from one end of `a`, without checking that they are those.
  friend StringWeight Divide(const StringWeight& a, const StringWeight& b, DivideType side) {
    static_assert(S != STRING_RIGHT, "right strings are never divided");
    if (!a.Member() || !b.Member() || !CanDivide(side) || b == Zero()) return NoWeight();
    if (a == Zero()) return Zero();
    if (side == DIVIDE_LEFT) return a.Slice(b.Size());
    return a.Slice(0, a.Size() - std::min(a.Size(), b.Size()));
  }

  friend std::ostream& operator<<(std::ostream& stream, const StringWeight& weight) {
    if (weight.First() == kEpsilon) return stream << "Epsilon";
    if (weight.First() == kStringInfinity) return stream << "Infinity";
    if (weight.First() == kStringBad) return stream << "BadString";
    for (size_t i = 0; i < weight.Size(); ++i) stream << (i > 0 ? "_" : "") << weight[i];
    return stream;
  }

 private:
  static bool CanDivide(DivideType side) {
    if (side == DIVIDE_LEFT || (side == DIVIDE_RIGHT && S == STRING_RESTRICTED)) return true;
    FST_ERROR() << "StringWeight::Divide: "
                << (S == STRING_LEFT ? "Only left division is defined for the left string semiring"
                                     : "Only explicit left or right division is defined for the "
                                       "restricted_string semiring");
    return false;
  }

  // A string type keeps the usual few labels without allocating.
  std::u32string labels_;
};

// What determinisation emits at once of two outputs: their first label, if they share it.
template <StringType S>
StringWeight<S> LabelCommonDivisor(const StringWeight<S>& a, const StringWeight<S>& b) {
  if (a == StringWeight<S>::Zero()) return b.Slice(0, 1);
  if (b == StringWeight<S>::Zero() || a.First() == b.First()) return a.Slice(0, 1);
  return StringWeight<S>::One();
}

}  // namespace nlp_fst
