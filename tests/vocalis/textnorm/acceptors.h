// Reading the acceptors that the serialisers build.
#pragma once

#include <optional>
#include <string>

#include "vocalis/fst/fst.h"
#include "vocalis/fst/iterators.h"

namespace speech::tts {

// The lowest cost at which the acceptor accepts the text, by search over every path.
inline std::optional<float> Cost(const nlp_fst::StdFst& fst, nlp_fst::StateId state,
                                 const std::string& text, size_t position) {
  std::optional<float> best;
  const auto keep = [&best](std::optional<float> cost, float add) {
    if (cost && (!best || *cost + add < *best)) best = *cost + add;
  };
  if (position == text.size() && fst.Final(state) != nlp_fst::TropicalWeight::Zero()) {
    keep(0.0f, fst.Final(state).Value());
  }
  for (const nlp_fst::StdArc& arc : nlp_fst::Arcs(fst, state)) {
    if (arc.ilabel == 0) {
      keep(Cost(fst, arc.nextstate, text, position), arc.weight.Value());
    } else if (position < text.size() && arc.ilabel == static_cast<unsigned char>(text[position])) {
      keep(Cost(fst, arc.nextstate, text, position + 1), arc.weight.Value());
    }
  }
  return best;
}

inline std::optional<float> Cost(const nlp_fst::StdFst& fst, const std::string& text) {
  if (fst.Start() == nlp_fst::kNoStateId) return std::nullopt;
  return Cost(fst, fst.Start(), text, 0);
}

}  // namespace speech::tts
