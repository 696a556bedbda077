// Small transducers for tests: written out by hand or drawn at random, and shown as text.
#pragma once

#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "vocalis/fst/vector_fst.h"

namespace nlp_fst {

struct ArcRow {
  StateId from;
  StateId to;
  Label ilabel;
  Label olabel;
  float weight = 0;
};

// State 0 is the start, and there are as many states as the rows name.
StdVectorFst MakeFst(const std::vector<ArcRow>& arcs,
                     const std::vector<std::pair<StateId, float>>& finals);

struct RandomFstShape {
  int max_states = 6;
  int max_arcs = 3;  // Of one state.
  Label max_label = 3;
  // Any of kAcceptor, kUnweighted, kAcyclic, kString, kIDeterministic, kNoIEpsilons.
  uint64_t properties = 0;
};

// The start is state 0. Weights are small multiples of 1/4, so that their sums are exact.
StdVectorFst RandomFst(std::mt19937& random, const RandomFstShape& shape = {});

// The same transducer over another semiring.
template <class A>
VectorFst<A> WithArcType(const StdVectorFst& fst) {
  VectorFst<A> result;
  for (const StateId s : States(fst)) {
    result.SetFinal(result.AddState(), fst.Final(s).Value());
    for (const StdArc& arc : Arcs(fst, s)) {
      result.AddArc(s, A(arc.ilabel, arc.olabel, arc.weight.Value(), arc.nextstate));
    }
  }
  result.SetStart(fst.Start());
  return result;
}

// Everything that the read interface tells of the states and arcs, for comparing transducers.
template <class A>
std::string Describe(const Fst<A>& fst) {
  std::ostringstream text;
  text << "start " << fst.Start() << '\n';
  for (const StateId s : States(fst)) {
    text << s << " final " << fst.Final(s) << " arcs " << fst.NumArcs(s) << " epsilons "
         << fst.NumInputEpsilons(s) << ':' << fst.NumOutputEpsilons(s) << '\n';
    for (const A& arc : Arcs(fst, s)) {
      text << "  " << arc.ilabel << ':' << arc.olabel << '/' << arc.weight << " -> "
           << arc.nextstate << '\n';
    }
  }
  return text.str();
}

// The file image of a transducer; empty if it cannot be written.
template <class A>
std::string FileImage(const Fst<A>& fst, bool align = false) {
  std::ostringstream stream;
  FstWriteOptions options;
  options.align = align;
  return fst.Write(stream, options) ? stream.str() : "";
}

template <class A = StdArc>
std::unique_ptr<Fst<A>> ReadImage(const std::string& image) {
  std::istringstream stream(image);
  return Fst<A>::Read(stream);
}

}  // namespace nlp_fst
