#include "pictor/face_toolkit/vqc/master_graph.h"

#include <cstdint>

namespace pictor {
namespace {

struct Landmark {
  int32_t id;
  float x, y, z;
};

// In id order. The eyes, the nasion, the nose tip, the eyebrows' ends, the mouth and the ears are
// measured; the other points are placed on a face of those proportions.
constexpr Landmark kLandmarks[] = {
    // eye centres, outer and inner eyebrow ends, nasion
    {0, -1.00067f, -0.970429f, -0.198377f},
    {1, 0.999333f, -0.970429f, -0.198377f},
    {2, -1.6557f, -1.4325f, -0.0306f},
    {3, -0.5152f, -1.4235f, -0.6225f},
    {4, 0.5152f, -1.4235f, -0.6225f},
    {5, 1.6557f, -1.4325f, -0.0306f},
    {6, -0.000666837f, -1.04039f, -0.647401f},
    // nose tip, nose base, chin, mouth corners
    {9, -0.000666778f, 0.180059f, -1.26071f},
    {10, 0.0f, 0.9730f, -0.7560f},
    {11, 0.0f, 1.5332f, -0.6056f},
    {12, -0.7750f, 1.2143f, -0.2015f},
    {13, 0.7750f, 1.2143f, -0.2015f},
    // upper and lower lip, mouth centre
    {43, 0.0f, 1.0500f, -0.6300f},
    {44, 0.0f, 1.3800f, -0.5900f},
    {45, 0.0f, 1.2112f, -0.5823f},
    // eyebrow centres and tops
    {200, -1.0800f, -1.5400f, -0.3600f},
    {201, 1.0800f, -1.5400f, -0.3600f},
    {202, -1.1000f, -1.6200f, -0.3400f},
    {203, 1.1000f, -1.6200f, -0.3400f},
    // forehead centre
    {210, 0.0f, -2.1000f, -0.5500f},
    // eye corners and lids: outer, upper, inner, lower; left, then right
    {220, -1.4200f, -0.9600f, -0.0800f},
    {221, -1.0000f, -1.1200f, -0.2600f},
    {222, -0.5900f, -0.9500f, -0.2400f},
    {223, -1.0000f, -0.8400f, -0.2200f},
    {224, 1.4200f, -0.9600f, -0.0800f},
    {225, 1.0000f, -1.1200f, -0.2600f},
    {226, 0.5900f, -0.9500f, -0.2400f},
    {227, 1.0000f, -0.8400f, -0.2200f},
    // nostrils, and the nose's sides at the eyes
    {230, -0.3500f, 0.3000f, -0.8500f},
    {231, 0.3500f, 0.3000f, -0.8500f},
    {234, -0.2600f, -0.4500f, -0.9000f},
    {235, 0.2600f, -0.4500f, -0.9000f},
    // ears, then the face outline down to the chin
    {240, -2.2349f, 0.0892f, 2.2298f},
    {241, 2.2336f, 0.0892f, 2.2298f},
    {242, -2.1000f, 0.8000f, 1.3000f},
    {243, 2.1000f, 0.8000f, 1.3000f},
    {244, -1.7500f, 1.6000f, 0.6500f},
    {245, 1.7500f, 1.6000f, 0.6500f},
    {246, -0.9500f, 2.1500f, 0.0500f},
    {247, 0.9500f, 2.1500f, 0.0500f},
    // temples, cheekbones, pupils, jaw angles
    {300, -2.0500f, -1.2000f, 0.6000f},
    {301, 2.0500f, -1.2000f, 0.6000f},
    {302, -1.6000f, -0.2000f, 0.0500f},
    {303, 1.6000f, -0.2000f, 0.0500f},
    {304, -1.0000f, -0.9704f, -0.1984f},
    {305, 1.0000f, -0.9704f, -0.1984f},
    {306, -1.9000f, 1.1000f, 1.0000f},
    {307, 1.9000f, 1.1000f, 1.0000f},
    // philtrum, lip corners' outer edge, below the lower lip
    {312, 0.0f, 0.6200f, -0.9000f},
    {313, -0.9000f, 1.2100f, -0.1200f},
    {314, 0.9000f, 1.2100f, -0.1200f},
    {315, 0.0f, 1.6800f, -0.5400f},
    {316, 0.0f, 1.9500f, -0.5000f},
    // three rows of five across the cheeks and the nose: at its middle, tip and base
    {8001, -1.6000f, -0.4000f, 0.3500f},
    {8002, -0.8000f, -0.4000f, -0.2500f},
    {8003, 0.0000f, -0.4000f, -0.9000f},
    {8004, 0.8000f, -0.4000f, -0.2500f},
    {8005, 1.6000f, -0.4000f, 0.3500f},
    {8011, -1.6000f, 0.2000f, 0.4000f},
    {8012, -0.8000f, 0.2000f, -0.2000f},
    {8013, 0.0000f, 0.2000f, -1.1500f},
    {8014, 0.8000f, 0.2000f, -0.2000f},
    {8015, 1.6000f, 0.2000f, 0.4000f},
    {8021, -1.6000f, 0.8000f, 0.4500f},
    {8022, -0.8000f, 0.8000f, -0.1500f},
    {8023, 0.0000f, 0.8000f, -0.8000f},
    {8024, 0.8000f, 0.8000f, -0.1500f},
    {8025, 1.6000f, 0.8000f, 0.4500f},
};

static_assert(sizeof kLandmarks / sizeof kLandmarks[0] == 68, "the model has 68 landmarks");

}  // namespace

// Built node by node rather than parsed from its text form: the graph is the same (no tags, the
// identity principal matrix, every node flagged as read nodes are), without a parse at start-up.
egp_SpatialGraph vqc_masterGraph() {
  egp_SpatialGraph graph;
  for (const Landmark& landmark : kLandmarks) {
    graph.appendNode(landmark.id, {landmark.x, landmark.y, landmark.z});
  }
  return graph;
}

}  // namespace pictor
