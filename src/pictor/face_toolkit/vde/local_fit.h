// What the local landmark detectors share around their search: they bring the model onto the
// face of an input graph, cut a face-aligned sub-image around the expected positions of their scan
// nodes, search near each of them, and then bend the model onto the detections and back into the
// image, with a confidence of how many nodes were found and how well.
//
// All alignments are rigid with mirroring, all warps radial-basis with linear functions.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/collections/strings.h"
#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/ege/rbf_maps.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/affine.h"

namespace pictor {

class vde_LocalFit {
 public:
  // The sub-image of the input graph's face: wide enough that a window of width x height image
  // pixels centred within scanWidth x scanHeight of every expected position fits into it.
  // Afterwards expected() holds the scan nodes and graph() the model, in sub-image pixels.
  void prepare(const eim_ByteImage& image, const egp_SpatialGraph& inGraph,
               const egp_SpatialGraph& refGraph, const ege_Cluster2D& scanNodes, int32_t width,
               int32_t height, int32_t scanWidth, int32_t scanHeight, float warpScaleThreshold,
               bool interpolate);

  const eim_ByteImage& subImage() const { return subImageE; }
  const ege_Cluster2D& expected() const { return expectedE; }
  // The search's results, one per scan node, in sub-image pixels; an activity below 0 is a node
  // not found.
  ege_Cluster2D& detected() { return detectedE; }
  ebs_FloatArr& activities() { return activitiesE; }
  const ebs_FloatArr& activities() const { return activitiesE; }

  // Nodes whose detections lie farther than the distance from the rigid fit of the expected
  // positions onto the detections count as not found; none for a distance of 0 or less.
  void rejectOutliers(float distance);

  struct Options {
    bool resetUndetected = false;  // fit all nodes, those not found at their expected positions
    bool keepInputNodes = false;   // copy input nodes that the model lacks into the result
  };

  // Bends the model onto the detections (all of them, or else the better half and every further
  // node found) and back into the image. Returns (m - (1 - s)) / n for m of n nodes found with a
  // mean activity of s (1 without any).
  float fit(const egp_SpatialGraph& inGraph, const Options& options, egp_SpatialGraph& outGraph);

  // Bends the model by the radial-basis warp that carries `from` onto `to` (sub-image pixels) and
  // takes it back into the image; with `keepInputNodes` the input nodes that the model lacks are
  // appended.
  void bend(const ege_Cluster2D& from, const ege_Cluster2D& to, const egp_SpatialGraph& inGraph,
            bool keepInputNodes, egp_SpatialGraph& outGraph);

 private:
  ets_Float2DAlt toSubImageE = ets_Float2DAlt::identity();
  eim_ByteImage subImageE;
  ebs_ByteArr warpBufferE;
  ege_Cluster2D expectedE;
  ege_Cluster2D detectedE;
  ebs_FloatArr activitiesE;
  egp_SpatialGraph graphE;
  ege_RBFMap2D mapE;
};

// The scan nodes that local detectors store: a point and some strings per node. The text form is
// "nodes = n", then per node its strings, each followed by a blank, and its point; the reader also
// takes "scan nodes:" entries up to "end_of_nodes".
void vde_writeNodeLines(esm_OutStream& out, const ege_Cluster2D& nodes,
                        std::initializer_list<const ebs_StringList*> strings);
void vde_readNodeLines(esm_InStream& in, ege_Cluster2D& nodes,
                       std::initializer_list<ebs_StringList*> strings);

// The nodes not named "-", in order.
std::vector<int32_t> vde_namedNodes(const ebs_StringList& names);
// The nodes, strings and elements of a per-node collection at those indices (elements cloned; an
// index beyond the collection gives an empty element).
void vde_keepNodes(const std::vector<int32_t>& kept, ege_Cluster2D& nodes,
                   std::initializer_list<ebs_StringList*> strings);
ebs_ObjectArr vde_keptElements(const ebs_ObjectCollection& elements,
                               const std::vector<int32_t>& kept);

}  // namespace pictor
