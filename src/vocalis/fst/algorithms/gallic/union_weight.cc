#include "vocalis/fst/algorithms/gallic/union_weight.h"

#include <algorithm>

namespace nlp_fst {
namespace {

using Element = UnionWeight::Element;

// The set of combine(x, y) for every x of `a` and y of `b`.
template <class Combine>
UnionWeight CombinePairs(const UnionWeight& a, const UnionWeight& b, Combine combine) {
  if (!a.Member() || !b.Member()) return UnionWeight::NoWeight();
  UnionWeight result;
  for (const Element& x : a.elements()) {
    for (const Element& y : b.elements()) result.Insert(combine(x, y));
  }
  return result;
}

}  // namespace

void UnionWeight::Insert(const Element& element) {
  if (element == Element::Zero()) return;
  const auto place =
      std::partition_point(elements_.begin(), elements_.end(),
                           [&](const Element& e) { return ComesBefore(e.string, element.string); });
  if (place != elements_.end() && place->string == element.string) {
    place->cost = Plus(place->cost, element.cost);
  } else {
    elements_.insert(place, element);
  }
}

// Every element must be a member, a lone one too: a set whose only string is the invalid one (a
// division by the zero string) is itself invalid, so the algorithms that test membership notice
// the failure and mark their result.
bool UnionWeight::Member() const {
  return std::all_of(elements_.begin(), elements_.end(),
                     [](const Element& e) { return e.Member(); });
}

// h = h ^ element hash ^ (h << 1) over the elements in order.
uint32_t UnionWeight::Hash() const {
  uint32_t hash = 0;
  for (const Element& element : elements_) hash = hash ^ element.Hash() ^ (hash << 1);
  return hash;
}

UnionWeight UnionWeight::Quantize(float delta) const {
  UnionWeight quantized = *this;
  for (Element& element : quantized.elements_) element.cost = element.cost.Quantize(delta);
  return quantized;
}

UnionWeight Plus(UnionWeight a, const UnionWeight& b) {
  if (!a.Member() || !b.Member()) return UnionWeight::NoWeight();
  for (const Element& element : b.elements()) a.Insert(element);
  return a;
}

UnionWeight Times(const UnionWeight& a, const UnionWeight& b) {
  return CombinePairs(a, b, [](const Element& x, const Element& y) { return Times(x, y); });
}

UnionWeight Divide(const UnionWeight& a, const UnionWeight& b, DivideType side) {
  if (a.elements().size() > 1 && b.elements().size() > 1) return UnionWeight::NoWeight();
  return CombinePairs(a, b,
                      [side](const Element& x, const Element& y) { return Divide(x, y, side); });
}

UnionWeight CommonDivisor(const UnionWeight& a, const UnionWeight& b) {
  Element common = Element::Zero();
  for (const UnionWeight* weight : {&a, &b}) {
    for (const Element& element : weight->elements()) common = CommonDivisor(common, element);
  }
  return UnionWeight(common);
}

std::vector<std::pair<UnionWeight, UnionWeight>> Factors(const UnionWeight& weight) {
  std::vector<std::pair<UnionWeight, UnionWeight>> factors;
  if (weight.elements().size() == 1 && weight.elements()[0].string.Size() < 2) return factors;
  for (const Element& element : weight.elements()) {
    const auto [head, rest] = element.SplitFirstLabel();
    factors.emplace_back(UnionWeight(head), UnionWeight(rest));
  }
  return factors;
}

std::ostream& operator<<(std::ostream& stream, const UnionWeight& weight) {
  if (weight.elements().empty()) return stream << "EmptySet";
  if (!weight.Member()) return stream << "BadSet";
  CompositeWeightWriter writer(stream);
  for (const Element& element : weight.elements()) writer.WriteElement(element);
  return stream;
}

}  // namespace nlp_fst
