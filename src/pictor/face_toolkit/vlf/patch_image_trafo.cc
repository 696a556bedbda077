#include "pictor/face_toolkit/vlf/patch_image_trafo.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/collections/int_assoc.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/eim/uv_byte_image.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vlf/feature.h"

namespace pictor {
namespace {

constexpr const char* kProcess =
    "void vlf_PatchImageTrafo::process( const eim_Image& inImageA, const egp_SpatialGraph& "
    "inGraphA, eim_Image& outImageA, egp_SpatialGraph* outGraphPtrA ) const";
constexpr float kScaleThreshold = 3.0f;
constexpr float kLargeFace = 2.0f;  // above this scale the face is first reduced to twice the patch

// The graph carried by a 2D transform with linear part `mat`: nodes through `point`, depths and
// the principal matrix divided by the transform's scale.
template <class Point>
void mapGraph(const egp_SpatialGraph& source, const ets_Float2DMat& mat, Point point,
              egp_SpatialGraph& out) {
  out = source;
  const float s = std::sqrt(std::max(0.0f, mat.det()));
  const float f = s > 0 ? 1 / s : 1;
  ets_Float3DMat linear;
  linear.m[0][0] = f * mat.m[0][0];
  linear.m[0][1] = f * mat.m[0][1];
  linear.m[1][0] = f * mat.m[1][0];
  linear.m[1][1] = f * mat.m[1][1];
  linear.m[2][2] = 1;
  out.principalMatE = linear * source.principalMatE;
  for (egp_SpatialNode& node : out.nodes()) {
    const ets_Float2DVec moved = point(ets_Float2DVec(node.posE.x, node.posE.y));
    node.posE = ets_Float3DVec(moved.x, moved.y, node.posE.z * f);
  }
}

void mapGraph(const egp_SpatialGraph& source, const ets_Float2DAlt& alt, egp_SpatialGraph& out) {
  mapGraph(
      source, alt.mat, [&](const ets_Float2DVec& p) { return alt * p; }, out);
}

void mapGraph(const egp_SpatialGraph& source, const ege_RBFMap2D& map, egp_SpatialGraph& out) {
  mapGraph(
      source, map.alt().mat,
      [&](const ets_Float2DVec& p) {
        ets_Float2DVec q;
        map.map(p, q);
        return q;
      },
      out);
}

ets_Float3DVec planar(const ets_Float2DVec& v) { return ets_Float3DVec(v.x, v.y, 0); }

}  // namespace

EBS_DEFINE_CLASS(vlf_PatchImageTrafo);

void vlf_PatchImageTrafo::describe(ebs_Schema<Self>& s) {
  s.version(104);
  s.field("ref graph =            ", &Self::refGraphE);
  s.field("pose vec =             ", &Self::poseVecE).since(104).binaryOnly();
  s.field("pose vec =             ", &Self::poseVecE).optional().textOnly();
  s.field("node id map =          ", &Self::nodeIdMapE).since(103).binaryOnly();
  s.field("node id map =          ", &Self::nodeIdMapE).optional().textOnly();
  s.field("enforce positive pan = ", &Self::enforcePositivePanE).since(103).binaryOnly();
  s.field("enforce positive pan = ", &Self::enforcePositivePanE).optional().textOnly();
  s.field("depth fit =            ", &Self::depthFitE).since(102).binaryOnly();
  s.field("depth fit =            ", &Self::depthFitE).optional().textOnly();
  s.field("full warp =            ", &Self::fullWarpE);
  s.field("width =                ", &Self::widthE).optional();
  s.field("height =               ", &Self::heightE).optional();
  s.dropped<float>("ref distance =", [](Self& self, float value) {
     self.refDistanceE.set(0, 1, value);
   }).until(100);
  s.field("ref distance =         ", &Self::refDistanceE).since(101);
  s.field("offset =               ", &Self::offsetE);
  s.field("hist equalization =    ", &Self::histEqualizationE).optional();
  // A landmark registry stands for the pairs of its left and right names.
  s.afterRead([](Self& self) {
    if (const auto* registry = self.nodeIdMapE.as<ebs_IntAssoc>()) {
      const ebs_IntArr pairs = vlf_leftRightIdMap(*registry);
      self.nodeIdMapE = ebs_ObjectRef(pairs);
    }
  });
}

bool vlf_PatchImageTrafo::canProcess(const ebs_ClassId& inClass,
                                     const ebs_ClassId& outClass) const {
  return inClass.isDerivedFrom(eim_ByteImage::staticClassId()) &&
         outClass.isDerivedFrom(eim_ByteImage::staticClassId());
}

void vlf_PatchImageTrafo::process(const eim_Image& in, const egp_SpatialGraph& inGraph,
                                  eim_Image& out) const {
  process(in, inGraph, out, nullptr);
}

void vlf_PatchImageTrafo::process(const eim_Image& in, const egp_SpatialGraph& inGraph,
                                  eim_Image& out, egp_SpatialGraph& outGraph) const {
  process(in, inGraph, out, &outGraph);
}

void vlf_PatchImageTrafo::flipGraph(egp_SpatialGraph& graph) const {
  constexpr const char* kSignature =
      "void vlf_PatchImageTrafo::flipGraph( egp_SpatialGraph& graphA ) const";
  if (!nodeIdMapE) throw ert_Error("%s:\nnodeIdMapE not set", kSignature);
  const auto* pairs = nodeIdMapE.as<ebs_IntArr>();
  if (!pairs) throw ert_Error("%s:\ninvalid node id map", kSignature);
  for (egp_SpatialNode& node : graph.nodes()) {
    for (int32_t k = 0; k < pairs->size(); ++k) {
      if ((*pairs)[k] == node.idE) {
        // The last id of a map of odd length has no partner to read; it stays.
        if ((k ^ 1) < pairs->size()) node.idE = (*pairs)[k ^ 1];
        break;
      }
    }
  }
  ets_Float3DVec pose = vde_poseVec(graph.principalMatE, vde_CONVENTION_0);
  pose.y = -pose.y;
  graph.principalMatE = vde_poseMat(pose, vde_CONVENTION_0);
}

void vlf_PatchImageTrafo::process(const eim_Image& in, const egp_SpatialGraph& inGraph,
                                  eim_Image& out, egp_SpatialGraph* outGraph) const {
  const int32_t width = widthE == -1 ? out.width() : widthE;
  const int32_t height = heightE == -1 ? out.height() : heightE;

  // The face, mirrored when it looks the wrong way.
  egp_SpatialGraph flipped;
  const egp_SpatialGraph* face = &inGraph;
  if (enforcePositivePanE && vde_poseVec(inGraph.principalMatE, vde_CONVENTION_1).y < 0) {
    flipped = inGraph;
    flipGraph(flipped);
    face = &flipped;
  }

  // The reference layout about the origin at its reference distance, posed.
  egp_SpatialGraph reference(refGraphE.object<egp_SpatialGraph>());
  reference.translate3D(-reference.center());
  // A pair missing from the reference measures -1 and a coincident one 0: either would turn the
  // reference over or blow it up instead of scaling it.
  const float measured = refDistanceE.distance(reference);
  if (!(measured > 0)) throw ert_Error("%s:\nref distance not measurable on ref graph", kProcess);
  reference.scale(refDistanceE.valueE / measured, ets_Float3DVec(), reference);
  if (poseVecE.norm() != 0) {
    reference.rotate(vde_poseMat(poseVecE, vde_CONVENTION_1), reference.center());
  }

  const ets_Float2DVec centre = ets_Float2DVec(0.5f * width, 0.5f * height) + offsetE;

  // The in-plane rotation that remains, and the face's scale over the reference's.
  ets_Float3DMat rotation = ets_Float3DMat::identity();
  float scale = 0;
  if (depthFitE) {
    const ets_Float3DAlt fit = egp_rigidAlt3D(reference, *face);
    scale = static_cast<float>(fit.mat.row(0).norm());
    // Each element is divided by the scale, not scaled by its float reciprocal.
    ets_Float3DMat turn = fit.mat;
    if (scale > 0) {
      for (auto& row : turn.m) {
        for (float& value : row) value /= scale;
      }
    }
    ets_Float3DVec pose = vde_poseVec(turn, vde_CONVENTION_1);
    pose.z = 0;
    rotation = vde_poseMat(pose, vde_CONVENTION_1);
  } else {
    scale = std::sqrt(std::max(0.0f, egp_alt2D(*face, reference, ets_RIGID_MIRROR).mat.det()));
  }

  auto* byteIn = ebs_cast<eim_ByteImage>(&in);
  auto* byteOut = ebs_cast<eim_ByteImage>(&out);
  const auto* uvIn = ebs_cast<eim_UVByteImage>(&in);
  auto* uvOut = ebs_cast<eim_UVByteImage>(&out);
  if (!(byteIn && byteOut) && !(uvIn && uvOut)) {
    throw ert_Error("%s:\ncombination in-image (%s) and out-image (%s) is not yet supported",
                    kProcess, in.className(), out.className());
  }

  if (!fullWarpE) {
    egp_SpatialGraph target(reference);
    target.rotate(rotation, ets_Float3DVec());
    target.translate3D(planar(centre));
    const ets_Float2DAlt toPatch = egp_alt2D(*face, target, ets_RIGID_MIRROR);
    if (byteIn) {
      eim_filterWarp(*byteOut, *byteIn, toPatch, width, height, warpBufferE, kScaleThreshold, true);
    } else {
      eim_filterWarp(*uvOut, *uvIn, toPatch, width, height, warpBufferE, kScaleThreshold, true);
    }
    if (outGraph) mapGraph(*face, toPatch, *outGraph);
  } else if (!byteIn) {
    throw ert_Error(
        "%s:\nfullWarpE = true on combination in-image (%s) and out-image (%s) is not yet "
        "supported",
        kProcess, in.className(), out.className());
  } else if (scale <= kLargeFace) {
    reference.translate3D(planar(centre));
    const ege_RBFMap2D toFace = egp_rbfMap2D(reference, *face, ets_RIGID_MIRROR, ege_RBF_LINEAR);
    byteOut->warpInverse(*byteIn, toFace, width, height);
    if (outGraph) {
      mapGraph(*face, egp_rbfMap2D(*face, reference, ets_RIGID_MIRROR, ege_RBF_LINEAR), *outGraph);
    }
  } else {
    // Reduce the face affinely to twice the patch first, then warp that.
    egp_SpatialGraph doubled(reference);
    doubled.rotate(rotation, ets_Float3DVec());
    doubled.scale(kLargeFace, ets_Float3DVec(), doubled);
    doubled.translate3D(planar(kLargeFace * centre));
    const ets_Float2DAlt toDoubled = egp_alt2D(*face, doubled, ets_RIGID_MIRROR);
    eim_filterWarp(intermediateE, *byteIn, toDoubled, 2 * width, 2 * height, warpBufferE,
                   kScaleThreshold, true);
    egp_SpatialGraph reduced(*face);
    reduced.mapXY(toDoubled);
    reference.translate3D(planar(centre));
    const ege_RBFMap2D toReduced =
        egp_rbfMap2D(reference, reduced, ets_RIGID_MIRROR, ege_RBF_LINEAR);
    byteOut->warpInverse(intermediateE, toReduced, width, height);
    if (outGraph) {
      egp_SpatialGraph halfway;
      mapGraph(*face, toDoubled, halfway);
      mapGraph(halfway, egp_rbfMap2D(reduced, reference, ets_RIGID_MIRROR, ege_RBF_LINEAR),
               *outGraph);
    }
  }

  if (histEqualizationE) eim_HistEqualization::equalize(out, out);
}

}  // namespace pictor
