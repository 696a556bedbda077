// The weight of a transducer that gives one input several outputs: a set of strings, each with its
// cost. Plus is the union of two sets, and Times joins every pair of their elements.
#pragma once

#include <utility>
#include <vector>

#include "vocalis/fst/algorithms/gallic/gallic_weight.h"

namespace nlp_fst {

class UnionWeight {
 public:
  using Element = GallicWeight<GALLIC_RESTRICTED>;

  UnionWeight() = default;
  explicit UnionWeight(const Element& element) { Insert(element); }

  // Built once, on first use.
  static const UnionWeight& Zero() {
    static const auto* const zero = new UnionWeight();
    return *zero;
  }
  static const UnionWeight& One() {
    static const auto* const one = new UnionWeight(Element::One());
    return *one;
  }
  // The zero element followed by the invalid one: a sequence that no set operation builds.
  static const UnionWeight& NoWeight() {
    static const auto* const no_weight = new UnionWeight({Element::Zero(), Element::NoWeight()});
    return *no_weight;
  }

  // Shorter strings first, and no string twice. One vector holds them all, the first included:
  // kept in order, equality, hashing and Plus are single passes over it.
  const std::vector<Element>& elements() const { return elements_; }

  // An element whose string is already there keeps the lower cost. The element goes to its place
  // in the order rather than after the last one: the operations feed elements in order, so the
  // sets come out the same, and a division that shortens strings unevenly cannot merge two
  // different strings. The zero element is left out, so that one made of Zero is the empty set.
  void Insert(const Element& element);

  bool Member() const;
  uint32_t Hash() const;
  UnionWeight Quantize(float delta = kDelta) const;

  bool operator==(const UnionWeight& other) const { return elements_ == other.elements_; }
  bool operator!=(const UnionWeight& other) const { return !(*this == other); }

 private:
  explicit UnionWeight(std::vector<Element> elements) : elements_(std::move(elements)) {}

  std::vector<Element> elements_;
};

UnionWeight Plus(UnionWeight a, const UnionWeight& b);
UnionWeight Times(const UnionWeight& a, const UnionWeight& b);
// NoWeight unless one of the two has at most one element.
UnionWeight Divide(const UnionWeight& a, const UnionWeight& b, DivideType side);
// As for GallicWeight. Each element of a set of several is a factor of its own.
UnionWeight CommonDivisor(const UnionWeight& a, const UnionWeight& b);
std::vector<std::pair<UnionWeight, UnionWeight>> Factors(const UnionWeight& weight);

std::ostream& operator<<(std::ostream& stream, const UnionWeight& weight);

}  // namespace nlp_fst
