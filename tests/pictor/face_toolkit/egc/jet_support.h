// Jets and jet arrays made to order for the tests of this library.
#pragma once

#include <cmath>
#include <initializer_list>
#include <random>

#include "pictor/face_toolkit/egc/hom_cue_arrs.h"

namespace pictor {
namespace jet_support {

// 2 levels of 4 directions.
inline egc_GaborParam SmallBank() {
  egc_GaborParam bank;
  bank.createKArr(2, 4, M_PI / 2, 0.5, 2 * M_PI, 2);
  return bank;
}

inline egc_GaborParam FaceBank() {
  egc_GaborParam bank;
  bank.createKArr(5, 8, M_PI / 2, 1 / std::sqrt(2.0), 2 * M_PI, 2);
  return bank;
}

// A jet of the bank with the given magnitudes (the rest 0) and phase 0.
inline egc_APhCue JetOf(const egc_GaborParam& bank, std::initializer_list<float> magnitudes) {
  egc_APhCue jet;
  jet.gaborParam(bank);
  jet.size(bank.size());
  int32_t i = 0;
  for (int32_t e = 0; e < bank.size(); ++e) jet[e] = ebs_AbsPhase();
  for (const float magnitude : magnitudes) jet[i++] = ebs_AbsPhase(magnitude, ebs_Phase(0));
  return jet;
}

// Unit-length jets of random magnitudes and phases.
inline egc_APhCue RandomJet(const egc_GaborParam& bank, std::mt19937& random) {
  std::uniform_real_distribution<float> magnitude(0.1f, 1);
  std::uniform_int_distribution<int32_t> phase(-32768, 32767);
  egc_APhCue jet;
  jet.gaborParam(bank);
  jet.size(bank.size());
  for (int32_t e = 0; e < bank.size(); ++e)
    jet[e] = ebs_AbsPhase(magnitude(random), ebs_Phase(phase(random)));
  jet.normalize();
  return jet;
}

// The jet as seen from a point moved by d: every phase shifted by kx dx - ky dy.
inline egc_APhCue Displaced(const egc_APhCue& jet, float dx, float dy) {
  egc_APhCue moved = jet;
  for (int32_t e = 0; e < jet.size(); ++e) {
    const ets_Float2DVec& k = jet.gaborParam().kArr()[e];
    const double shift = (k.x * dx - k.y * dy) * 32768 / M_PI;
    moved[e].phase = ebs_Phase(jet[e].phase.angle - static_cast<int32_t>(std::lrint(shift)));
  }
  return moved;
}

template <class... Jets>
egc_APhHomCueArr ArrayOf(const Jets&... jets) {
  egc_APhHomCueArr array;
  const egc_APhCue* list[] = {&jets...};
  array.init(sizeof...(jets), list[0]->gaborParam());
  for (size_t i = 0; i < sizeof...(jets); ++i) array.setCue(static_cast<int32_t>(i), *list[i]);
  return array;
}

}  // namespace jet_support
}  // namespace pictor
