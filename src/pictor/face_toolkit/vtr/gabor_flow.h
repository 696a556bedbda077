// Moves a landmark graph from frame to frame by following Gabor jets. Each frame is warped into a
// square work image in which the face has the model's size and place; jets at a fixed set of
// points are followed by their phase displacements, and the warp is corrected so that the points
// stay where they were at the start. The graph is the start graph carried by the change of warp.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/egc/cue_images.h"
#include "pictor/face_toolkit/egc/gabor_param.h"
#include "pictor/face_toolkit/egc/hom_cue_arrs.h"
#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ets/geometry/affine.h"
#include "pictor/face_toolkit/ets/geometry/alt_type.h"
#include "pictor/face_toolkit/vde/graph_measures.h"
#include "pictor/face_toolkit/vtr/interfaces.h"

namespace pictor {

class vtr_GaborFlow : public vtr_Flow {
  EBS_CLASS(vtr_GaborFlow, vtr_Flow);

 public:
  vtr_GaborFlow() = default;

  // Starts from the graph, whose principal matrix gives the face's tilt and pan; the warp into the
  // work image fits the landmarks that it shares with the reference graph. The image must be a
  // grey image or a luma/chroma image, whose luma is used; throws for any other.
  void init(const eim_Image& image, const egp_SpatialGraph& graph) override;

  // The graph in the next image and the confidence: the mean jet similarity at the followed points
  // plus "conf offset". Same image requirement; init must have run.
  float process(const eim_Image& image, egp_SpatialGraph& graph) override;

  egc_GaborParam gaborParamE;
  ebs_ObjectRef refGraphE;       // the egp_SpatialGraph of the model face
  vde_RefDistance refDistanceE;  // two of its node ids and the distance they have in the work image
  int32_t workWidthE = 0;        // side of the square work image, in pixels
  int32_t yOffsE = 0;            // of the face centre below the work image's centre, in pixels
  ege_Cluster2D initClusterE;    // the followed points, in work-image pixels
  int32_t dispIterationsE = 0;   // displacement steps per point and frame
  float simThrE = 0;             // jet similarity from which a point counts as found
  float confOffsetE = 0;         // added to the mean similarity
  ets_AltType trackTypeE = ets_RIGID;  // of the correction that keeps the points in place

 private:
  const eim_ByteImage& grey(const eim_Image& image, const char* signature) const;
  // Warps the image into the work image by the current warp and transforms it.
  void look(const eim_ByteImage& image);
  // Moves each point that is found by its jet's displacement, and the others with the motion of
  // the found ones when there are enough.
  void followPoints();

  ets_Float2DAlt warpE;      // image to work image
  ets_Float2DAlt initWarpE;  // the same at init
  egp_SpatialGraph initGraphE;
  eim_ByteImage workImageE;
  ebs_ByteArr warpBufferE;
  egc_APhSpcCueImg cueImageE;
  egc_APhHomCueArr initJetsE;
  egc_APhHomCueArr jetsE;  // at the points, as of the last frame
  ege_Cluster2D pointsE;
  ege_Cluster2D foundBeforeE;  // scratch: the found points' last and new positions
  ege_Cluster2D foundAfterE;
};

}  // namespace pictor
