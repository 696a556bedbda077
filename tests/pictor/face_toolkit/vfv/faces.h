// Faces for the tests of the cue-model creators: a smooth random texture, its shifted copies, a
// landmark graph and a small cue model; and the check that a creator tells a shifted copy of a
// texture from another texture.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/common_dcr.h"
#include "pictor/face_toolkit/epi/ids.h"
#include "pictor/face_toolkit/evc/compact_cue.h"
#include "pictor/face_toolkit/evc/std_relators.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"
#include "pictor/face_toolkit/vfr/converters.h"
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

inline float Cosine(const ets_FloatVec& a, const ets_FloatVec& b) {
  return a * b / std::sqrt(a.sqrNorm() * b.sqrNorm());
}

// The face's template as the advanced converter stores it with the creator, an 8-bit compact cue,
// exported into its words.
inline std::vector<uint32_t> TemplateWords(const vfr_FeatureVectorCreator& fvc,
                                           const eim_ByteImage& picture,
                                           const egp_SpatialGraph& graph) {
  vfr_AdvancedConverter converter;
  converter.featureVectorCreatorE = fvc;
  epi_CommonDCR carrier;
  carrier.approved(true);
  carrier.imageID(1);
  carrier.setObject(epi_MAIN_BYTE_IMAGE, picture);
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, graph);
  converter.in(carrier);
  const auto& stored = ebs_checkedCast<evc_IdCue>(converter.out().item(epi_MAIN_VISUAL_CUE));
  const auto& cue = stored.cueRefE.object<evc_CompactCue>();
  std::vector<uint32_t> words(cue.exportSize());
  EXPECT_EQ(cue.exportArr(words.data(), static_cast<int32_t>(words.size())), words.size());
  return words;
}

// A texture moved by (6, -4) with its face gives nearly the vector of the original, and another
// texture a vector further away. So do their quantised templates, exported and compared by the
// relator: as the similarity is a logistic function of the correlation, its argument is compared.
inline void ExpectShiftedCopyScoresAboveAnotherTexture(const vfr_FeatureVectorCreator& fvc) {
  SCOPED_TRACE(fvc.className());
  const eim_ByteImage original = Texture(3), shifted = Shifted(original, 6, -4), other = Texture(4);
  ets_FloatVec a, b, c;
  fvc.process(original, FaceGraph(44, 38), a);
  fvc.process(shifted, FaceGraph(50, 34), b);
  fvc.process(other, FaceGraph(44, 38), c);
  ASSERT_GT(a.size(), 0);
  EXPECT_GT(Cosine(a, b), 0.99f);
  EXPECT_LT(Cosine(a, c), 0.9f);

  const std::vector<uint32_t> words = TemplateWords(fvc, original, FaceGraph(44, 38));
  const evc_CompactCueRelator relator;
  const auto argument = [&](const eim_ByteImage& picture, const egp_SpatialGraph& graph) {
    const std::vector<uint32_t> others = TemplateWords(fvc, picture, graph);
    const float sim = relator.sim(words.data(), static_cast<int32_t>(words.size()), others.data(),
                                  static_cast<int32_t>(others.size()));
    return std::log(sim / (1 - sim));
  };
  EXPECT_GT(argument(shifted, FaceGraph(50, 34)), argument(other, FaceGraph(44, 38)) + 0.3f);
}

}  // namespace pictor
