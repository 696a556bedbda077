#include "pictor/face_toolkit/vtp/model.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vde/image_trafos.h"
#include "pictor/face_toolkit/vtp/raster.h"

namespace pictor {

EBS_DEFINE_CLASS(vtp_Model);

void vtp_Model::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("texture =               ", &Self::textureE);
  s.field("ref arr =               ", &Self::refArrE);
  s.field("texture principal alt = ", &Self::texturePrincipalAltE);
  s.afterRead([](Self& self) {
    // A plain mesh assigned to a model may leave spare coordinates; too few would be read past.
    if (self.refArrE.size() < self.vertexCount()) {
      throw ert_Error("%s:\n%i texture coordinates for %i vertices",
                      "esm_InStream& vtp_Model::read( esm_InStream& inA )", self.refArrE.size(),
                      self.vertexCount());
    }
  });
  // A plain mesh replaces the mesh part only.
  s.assignFrom<vtp_Mesh>(
      [](Self& self, const vtp_Mesh& mesh) { static_cast<vtp_Mesh&>(self) = mesh; });
}

vtp_Model::vtp_Model() : texturePrincipalAltE(ets_Float3DAlt::identity()) {}

void vtp_Model::splitEdge(const ets_Int2DVec& edge, const ets_Float3DVec& pos, int32_t id) {
  vtp_Mesh::splitEdge(edge, pos, id);
  refArrE.append(pos);
}

void vtp_Model::splitTriangle(int32_t index, const ets_Float3DVec& pos, int32_t id) {
  vtp_Mesh::splitTriangle(index, pos, id);
  refArrE.append(pos);
}

bool vtp_Model::extend(const ets_Float2DVec& from, const ets_Float2DVec& to, int32_t id) {
  const int32_t before = vertexCount();
  if (!vtp_Mesh::extend(from, to, id)) return false;
  if (vertexCount() > before) refArrE.append(posArrE.back());
  return true;
}

bool vtp_Model::removeVertex(int32_t index) {
  if (!vtp_Mesh::removeVertex(index)) return false;
  // A plain mesh assigned to the model may have left fewer coordinates than vertices: those
  // beyond the end have nothing to move.
  if (index < refArrE.size()) {
    refArrE[index] = refArrE.back();
    refArrE.size(refArrE.size() - 1, true);
  }
  return true;
}

void vtp_Model::create(const vtp_Mesh& mesh, const eim_Image& photo, bool crop, int32_t downscale) {
  if (downscale < 1) {
    throw ert_Error("%s:\ndownscaleA < 1",
                    "void vtp_Model::create( const vtp_Mesh& meshA, const eim_Image& textureA, "
                    "bool cropA, int32 downscaleA )");
  }
  static_cast<vtp_Mesh&>(*this) = mesh;
  ets_IntRect region(0, 0, photo.width(), photo.height());
  if (crop) {
    // A mesh beside the photo (or an empty one) leaves its corners outside, where they would not
    // fit an integer: they are held to the photo, and the cut is empty.
    const ets_FloatRect cut = boundingBox().intersection(ets_FloatRect(region));
    const auto corner = [](float value, int32_t size) {
      return static_cast<int32_t>(std::clamp(value, 0.0f, static_cast<float>(size)));
    };
    region = ets_IntRect(corner(cut.x1(), photo.width()), corner(cut.y1(), photo.height()),
                         corner(cut.x2(), photo.width()), corner(cut.y2(), photo.height()));
  }
  auto& texture = static_cast<eim_Image&>(textureE.create(photo.classId()));
  if (region.isEmpty()) {
    // The downscale would read an empty region as the whole photo.
    texture.size(0, 0);
  } else {
    vde_DownscaleImageTrafo(region, downscale).process(photo, egp_SpatialGraph(), texture);
  }
  translate({static_cast<float>(-region.x1()), static_cast<float>(-region.y1()), 0});
  scale(static_cast<float>(1.0 / downscale), nullptr);
  texturePrincipalAltE = principalAltE;
  refArrE = posArrE;
}

namespace {

// The mean grey of the texture pixels that a triangle of texture coordinates covers, 0 for none;
// nothing for a triangle with two equal corners.
template <class Pixel, class Grey>
std::optional<float> meanIntensity(const eim_TmplImage<Pixel>& texture,
                                   const ets_Float3DVec (&q)[3], Grey grey) {
  int64_t sum = 0;
  int64_t count = 0;
  const bool drawn =
      vtp_scanTriangle(q[0].xy(), q[1].xy(), q[2].xy(), texture.width(), texture.height(),
                       [&](int32_t row, float, int32_t first, int32_t end) {
                         const Pixel* pixels = texture.row(row);
                         for (int32_t x = first; x < end; ++x) sum += grey(pixels[x]);
                         count += end - first;
                       });
  if (!drawn) return std::nullopt;
  return count > 0 ? static_cast<float>(static_cast<double>(sum) / count) : 0.0f;
}

}  // namespace

ets_FloatVec vtp_Model::light(bool relative) const {
  constexpr const char* kSignature = "ets_FloatVec vtp_Model::light() const";
  if (textureE.empty()) throw ert_Error("%s:\nmissing texture", kSignature);
  const auto* grey = textureE.as<eim_ByteImage>();
  const auto* colour = textureE.as<eim_RGBByteImage>();
  if (!grey && !colour) throw ert_Error("%s:\ninvalid texture", kSignature);

  ets_DoubleMat normal(4, 4);
  normal.fill(0);
  double rhs[4] = {};
  for (const ets_Int3DVec& t : triagArrE) {
    const ets_Float3DVec q[3] = {refArrE[t.x], refArrE[t.y], refArrE[t.z]};
    ets_Float3DVec n = vtp_normal(q[0], q[1], q[2]);
    n.normalize();
    if (n.z < 0) continue;
    const std::optional<float> mean =
        grey ? meanIntensity(*grey, q, [](uint8_t p) { return int32_t{p}; })
             : meanIntensity(*colour, q,
                             [](const ebs_RGBByte& p) { return vtp_lightGrey(p.r, p.g, p.b); });
    if (!mean) continue;
    const double intensity = *mean;
    const double a[4] = {n.x, n.y, n.z, 1};
    for (int32_t i = 0; i < 4; ++i) {
      rhs[i] += intensity * a[i];
      for (int32_t k = 0; k < 4; ++k) normal[i][k] += a[i] * a[k];
    }
  }

  bool solved = false;
  const ets_DoubleMat inverse = normal.inverse(&solved);
  ets_FloatVec result;
  result.size(4);
  result.fill(0);
  if (!solved) return result;
  for (int32_t i = 0; i < 4; ++i) {
    double sum = 0;
    for (int32_t k = 0; k < 4; ++k) sum += inverse[i][k] * rhs[k];
    result[i] = static_cast<float>(sum);
  }
  if (relative) {
    const ets_Float3DVec direction = vtp_withoutScale(principalAltE.mat).inverse() *
                                     ets_Float3DVec(result[0], result[1], result[2]);
    for (int32_t i = 0; i < 3; ++i) result[i] = direction[i];
  }
  return result;
}

}  // namespace pictor
