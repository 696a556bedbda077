// Jets and jet arrays made to order for the tests of this library.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <vector>

#include "pictor/face_toolkit/eim/typed_images.h"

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

// The side of the textures.
constexpr int32_t kSide = 128;

struct Wave {
  double wx, wy, amplitude, phase;
};

// A sum of waves with whole periods across the image, so that it is periodic like the transforms.
class Texture {
 public:
  explicit Texture(uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> period(-14, 14);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 40; ++i) {
      const int m = period(random);
      const int n = period(random);
      if (m == 0 && n == 0) continue;
      wavesE.push_back({2 * M_PI * m / kSide, 2 * M_PI * n / kSide, 4 + 8 * unit(random),
                        2 * M_PI * unit(random)});
    }
  }

  // The texture moved by (dx, dy), y pointing down.
  eim_ByteImage image(double dx, double dy) const {
    eim_ByteImage image;
    image.size(kSide, kSide);
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) {
        double value = 128;
        for (const Wave& w : wavesE) {
          value += w.amplitude * std::cos(w.wx * (x - dx) + w.wy * (y - dy) + w.phase);
        }
        image.at(x, y) = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
      }
    }
    return image;
  }

 private:
  std::vector<Wave> wavesE;
};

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
