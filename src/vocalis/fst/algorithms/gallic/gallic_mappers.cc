#include "vocalis/fst/algorithms/gallic/gallic_mappers.h"

namespace nlp_fst {

GallicToNewSymbolMapper::GallicToNewSymbolMapper(StdMutableFst* expansions)
    : expansions_(*expansions) {
  expansions_.DeleteStates();
  expansions_.SetStart(expansions_.AddState());
  expansions_.SetFinal(expansions_.Start());
  expansions_.SetInputSymbols(nullptr);
  if (const SymbolTable* old_symbols = expansions_.OutputSymbols()) {
    SymbolTable new_symbols(old_symbols->Name() + "_from_gallic");
    new_symbols.AddSymbol(old_symbols->Find(kEpsilon), kEpsilon);
    expansions_.SetInputSymbols(&new_symbols);
  }
}

StdArc GallicToNewSymbolMapper::operator()(const FromArc& arc) {
  if (WeighsZero(arc)) return ZeroArc(arc);
  const String& string = arc.weight.string;
  // The infinite and the invalid string are refused, not given a label and a path of their own
  // that would write their reserved labels.
  const bool is_special = !string.Member() || string == String::Zero();
  const Label label = is_special ? string.First() : LabelOf(string);
  if (is_special || arc.ilabel != arc.olabel) {
    FST_ERROR() << "GallicToNewSymbolMapper: Unrepresentable weight: " << label;
    error_ = true;
  }
  return StdArc(arc.ilabel, label, arc.weight.cost, arc.nextstate);
}

Label GallicToNewSymbolMapper::LabelOf(const String& string) {
  if (string.Size() == 0) return kEpsilon;
  const Label last_label = strings_.Size();
  const Label label = strings_.FindState(string) + 1;
  if (label > last_label) AddExpansion(label, string);
  return label;
}

// A loop from the start that reads `label` and writes `string`.
void GallicToNewSymbolMapper::AddExpansion(Label label, const String& string) {
  StateId from = expansions_.Start();
  for (size_t i = 0; i < string.Size(); ++i) {
    const StateId to = i + 1 < string.Size() ? expansions_.AddState() : expansions_.Start();
    expansions_.AddArc(from,
                       StdArc(i == 0 ? label : kEpsilon, string[i], TropicalWeight::One(), to));
    from = to;
  }
  if (SymbolTable* new_symbols = expansions_.MutableInputSymbols()) {
    std::string name;
    for (size_t i = 0; i < string.Size(); ++i) {
      name += (i > 0 ? "_" : "") + expansions_.OutputSymbols()->Find(string[i]);
    }
    new_symbols->AddSymbol(name, label);
  }
}

}  // namespace nlp_fst
