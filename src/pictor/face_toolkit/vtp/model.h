// A mesh with a texture: every vertex also has a coordinate in the texture image, so that the face
// can be painted from the view in which the texture was taken into another. The texture also tells
// how the face was lit.
#pragma once

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"
#include "pictor/face_toolkit/vtp/mesh.h"

namespace pictor {

class eim_Image;

class vtp_Model : public vtp_Mesh {
  EBS_CLASS(vtp_Model, vtp_Mesh);

 public:
  vtp_Model();

  // The mesh edits, keeping one texture coordinate per vertex: a new vertex takes its own
  // position as its coordinate.
  void splitEdge(const ets_Int2DVec& edge, const ets_Float3DVec& pos, int32_t id) override;
  void splitTriangle(int32_t index, const ets_Float3DVec& pos, int32_t id) override;
  bool extend(const ets_Float2DVec& from, const ets_Float2DVec& to, int32_t id) override;
  bool removeVertex(int32_t index) override;

  // Takes the mesh as it lies on the photo and the photo (or, with crop, the part under the mesh)
  // reduced by the factor as texture; the vertices move into texture pixels. Throws for a factor
  // below 1.
  void create(const vtp_Mesh& mesh, const eim_Image& photo, bool crop, int32_t downscale);

  // The light (lx, ly, lz, ambient) whose intensity lx nx + ly ny + lz nz + ambient fits the mean
  // texture intensity of each front-facing triangle of normal n best; relative, the direction is
  // turned into the mesh's own frame. Throws without a grey or colour byte texture. A system that
  // the triangles leave singular gives zero.
  ets_FloatVec light(bool relative) const;

  void resetTextureAlt() { texturePrincipalAltE = ets_Float3DAlt::identity(); }

  ebs_ObjectRef textureE;               // eim_ByteImage or eim_RGBByteImage
  ets_Float3DVecArr refArrE;            // texture coordinate per vertex, z the depth
  ets_Float3DAlt texturePrincipalAltE;  // the principal transform when the texture was taken
};

// The grey of a colour as the light fit reads it.
inline int32_t vtp_lightGrey(uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<int32_t>((19596 * red + 38469 * green + 7471 * blue + 32768) >> 16);
}

}  // namespace pictor
