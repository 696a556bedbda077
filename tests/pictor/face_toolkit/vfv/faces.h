// Faces for the tests of the cue-model creators: a smooth random texture, its shifted copies, a
// landmark graph and a small cue model.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vfv/cue_models.h"
#include "tests/support/face_toolkit/textures.h"

namespace pictor {

constexpr int32_t kPictureSide = 96;

inline eim_ByteImage Texture(uint32_t seed) {
  return test_support::BlobTexture(seed, kPictureSide);
}

using test_support::Shifted;

// Eyes (ids 0 and 1) `eyes` apart with (x, y) between them, nose, mouth corners and chin below;
// depth only in the reference.
inline egp_SpatialGraph FaceGraph(float x, float y, float eyes = 20, bool depth = false) {
  const float u = eyes / 2;
  const float z = depth ? u : 0;
  egp_SpatialGraph graph;
  graph.appendNode(0, {x - u, y, 0});
  graph.appendNode(1, {x + u, y, 0});
  graph.appendNode(2, {x, y + u, -z});
  graph.appendNode(3, {x - 0.8f * u, y + 1.8f * u, 0});
  graph.appendNode(4, {x + 0.8f * u, y + 1.8f * u, 0});
  graph.appendNode(5, {x, y + 2.6f * u, 0.3f * z});
  return graph;
}

inline vfv_CueInfo JetCue(float x, float y, int32_t levels = 2, int32_t spin = 8) {
  vfv_CueInfo cue;
  cue.posE = {x, y, 0};
  cue.surfaceE = {0, 0, -1};
  cue.kE = 1.2f;
  cue.factorE = 0.5f;
  cue.sigmaE = 3.1416f;
  cue.radiusE = 6;
  cue.levelsE = levels;
  cue.spinE = spin;
  return cue;
}

// Three cues about the face's middle, in a frame centred on the reference graph.
inline vfv_CueInfoList CueList(float scale = 1) {
  vfv_CueInfoList list;
  list.listE.append(JetCue(-6 * scale, -4 * scale));
  list.listE.append(JetCue(5 * scale, 2 * scale));
  list.listE.append(JetCue(0, 8 * scale));
  return list;
}

}  // namespace pictor
