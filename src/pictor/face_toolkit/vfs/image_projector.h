// Turns a face, a grey image with its landmark graph, into a feature vector: the face is warped
// onto a reference graph, sampled into a zero-mean unit vector of grey values, and passed through
// a vector map.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

class vfs_ImageProjector : public ebs_Object {
  EBS_CLASS(vfs_ImageProjector, ebs_Object);

 public:
  vfs_ImageProjector() = default;

  // The vector map of the face's width x height patch in the reference frame. The patch is warped
  // through a radial-basis map over the landmarks that the graph shares with the reference graph
  // when landmarks are normalised, and otherwise by the rigid fit (which may mirror) of the graph
  // onto the reference. Throws without a vector map, and passes the warps' and the graph
  // functions' errors through.
  void project(const eim_ByteImage& image, const egp_SpatialGraph& graph,
               ets_FloatVec& outVec) const;

  ebs_ObjectRef vectorMapE;  // an ets_VectorMap
  int32_t widthE = 64;
  int32_t heightE = 64;
  egp_SpatialGraph graphE;  // the reference graph, in patch coordinates
  bool normalizeLandmarksE = true;
};

// The width x height picture of the face in the reference graph's frame. With `normalizeLandmarks`
// a linear radial-basis warp over the landmarks that the graphs share carries each pixel into the
// image; otherwise the rigid fit (which may mirror) of the graph onto the reference warps the
// image.
eim_ByteImage vfs_warpFace(const eim_ByteImage& image, const egp_SpatialGraph& graph,
                           const egp_SpatialGraph& reference, bool normalizeLandmarks,
                           int32_t width, int32_t height);

// The image's pixels, row by row, less their mean and scaled to length 1; an even image gives the
// zero vector.
ets_FloatVec vfs_imageVec(const eim_ByteImage& image);

}  // namespace pictor
