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

  static UnionWeight Zero() { return UnionWeight(); }
  static UnionWeight One() { return UnionWeight(Element::One()); }
  static UnionWeight NoWeight() { return UnionWeight(Element::NoWeight()); }

  // Shorter strings first, and no string twice.
  const std::vector<Element>& elements() const { return elements_; }

  // An element whose string is already there keeps the lower cost.
  void Insert(const Element& element);

  bool Member() const;
  uint32_t Hash() const;
  UnionWeight Quantize(float delta = kDelta) const;

  bool operator==(const UnionWeight& other) const { return elements_ == other.elements_; }
  bool operator!=(const UnionWeight& other) const { return !(*this == other); }

 private:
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
