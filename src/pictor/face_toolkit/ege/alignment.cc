// Estimating the transform between two clusters. Every transform takes the source's centre to the
// target's, so the estimators only choose a matrix, from sums over the offsets d (of the source's
// points from its centre) and e (of the target's from its).
#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/esm/stream_ref.h"
#include "pictor/face_toolkit/est/eigen/decomposition.h"

namespace pictor {
namespace {

constexpr double kTiny = 1e-20;

bool vanishes(float value) { return std::abs(value) < static_cast<float>(kTiny); }

// The scale that makes one sum of squares the other.
float spreadScale(float source, float target) {
  return std::sqrt(vanishes(source) ? target / kTiny : target / source);
}

// Two clusters of equal size, seen from their centres.
template <class Source, class Target = Source>
struct Offsets {
  Offsets(const Source& sourceA, const Target& targetA)
      : source(sourceA), target(targetA), from(source.center()), to(target.center()) {}

  // Adds up term(d, e).
  template <class Term>
  float sum(Term term) const {
    float total = 0;
    for (int32_t i = 0; i < source.size(); ++i) total += term(source[i] - from, target[i] - to);
    return total;
  }

  // The sums of the products of one coordinate with another.
  float dd(int32_t a, int32_t b) const {
    return sum([=](auto d, auto) { return d[a] * d[b]; });
  }
  float de(int32_t a, int32_t b) const {
    return sum([=](auto d, auto e) { return d[a] * e[b]; });
  }
  float ee(int32_t a, int32_t b) const {
    return sum([=](auto, auto e) { return e[a] * e[b]; });
  }

  float sourceSpread() const {
    return sum([](auto d, auto) { return d * d; });
  }
  float scale() const {
    return spreadScale(sourceSpread(), sum([](auto, auto e) { return e * e; }));
  }

  const Source& source;
  const Target& target;
  typename Source::value_type from;
  typename Target::value_type to;
};

using Offsets2D = Offsets<ege_Cluster2D>;
using Offsets3D = Offsets<ege_Cluster3D>;

std::string altSignature(int32_t dimensions) {
  return ert_format(
      "ets_Float%iDAlt ege_Cluster%iD::alt( const ege_Cluster%iD& clusterA, ets_AltType altTypeA ) "
      "const",
      dimensions, dimensions, dimensions);
}

template <class Cluster>
void requireEqualSizes(const Cluster& source, const Cluster& target) {
  if (source.size() == target.size()) return;
  throw ert_Error("%s: clusterA.size() = '%i' differs from size() = '%i' ",
                  altSignature(Cluster::value_type::kDimensions), target.size(), source.size());
}

[[noreturn]] void throwUnhandled(int32_t dimensions, ets_AltType type) {
  throw ert_Error("%s: altType '%s' is not handled", altSignature(dimensions), ets_string(type));
}

// 2D.

ets_AltType typeForCount2D(ets_AltType type, int32_t count) {
  if (count == 0) return ets_IDENTITY;
  if (count <= 2 && (type == ets_LINEAR || type == ets_RIGID_MIRROR)) type = ets_RIGID;
  return count == 1 && (type == ets_TRANS_SCALE || type == ets_RIGID) ? ets_TRANS : type;
}

// The sizes of the cosine and the sine of the angle whose tangent is rise / run.
std::pair<float, float> unsignedDirection(float rise, float run) {
  if (vanishes(run)) return {0, 1};
  const float tangent = rise / run;
  const float cosine = std::sqrt(1 / (tangent * tangent + 1.0));
  return {cosine, std::sqrt(1 - cosine * cosine)};
}

// The angles are known up to their signs, so the candidates are tried: the first best one wins.
ets_Float2DMat bestOrthogonal(const Offsets2D& offsets, bool mayReflect) {
  const float xx = offsets.de(0, 0), xy = offsets.de(0, 1);
  const float yx = offsets.de(1, 0), yy = offsets.de(1, 1);
  const auto [c, s] = unsignedDirection(xy - yx, xx + yy);
  const auto [cm, sm] = unsignedDirection(-xy - yx, yy - xx);
  const ets_Float2DMat candidates[] = {
      {c, -s, s, c},       {c, s, -s, c},     {-c, -s, s, -c},     {-c, s, -s, -c},
      {-cm, -sm, -sm, cm}, {-cm, sm, sm, cm}, {cm, -sm, -sm, -cm}, {cm, sm, sm, -cm},
  };
  const auto score = [=](const ets_Float2DMat& r) {
    return r.m[0][0] * xx + r.m[0][1] * yx + r.m[1][1] * yy + r.m[1][0] * xy;
  };
  return *std::max_element(candidates, candidates + (mayReflect ? 8 : 4),
                           [&](const auto& a, const auto& b) { return score(a) < score(b); });
}

ets_Float2DAlt rigid2D(const Offsets2D& offsets, bool mayReflect) {
  const float scale = offsets.scale();
  ets_Float2DMat mat = bestOrthogonal(offsets, mayReflect);
  const ets_Float2DVec shift = offsets.to - scale * (mat * offsets.from);
  return {shift, mat *= scale};
}

ets_Float2DMat linear2D(Offsets2D offsets) {
  // The d sum to zero, so the origin of the e changes only the rounding, which results rely on.
  offsets.to = offsets.from;
  const float xx = offsets.dd(0, 0), xy = offsets.dd(0, 1), yy = offsets.dd(1, 1);
  const float det = xx * yy - xy * xy;
  if (vanishes(det)) return ets_Float2DMat::identity();
  ets_Float2DMat mat;
  for (int32_t r = 0; r < 2; ++r) {
    const float withX = offsets.de(0, r), withY = offsets.de(1, r);
    mat.m[r][0] = (withX * yy - withY * xy) / det;
    mat.m[r][1] = (withY * xx - withX * xy) / det;
  }
  return mat;
}

// The scaled rotation (for the sign 1) or reflection (-1) of least squared error.
ets_Float2DAlt similarity2D(const Offsets2D& offsets, float sign) {
  ets_Float2DMat mat = ets_Float2DMat::identity();
  if (const float spread = offsets.sourceSpread(); !vanishes(spread)) {
    const float a = offsets.sum([=](auto d, auto e) { return d.x * e.x + sign * d.y * e.y; });
    const float b = offsets.sum([=](auto d, auto e) { return d.y * e.x - sign * d.x * e.y; });
    mat = ets_Float2DMat(a, b, -sign * b, sign * a) *= 1 / spread;
  }
  return ets_Float2DAlt::taking(offsets.from, offsets.to, mat);
}

float squaredError(const ets_Float2DAlt& alt, const Offsets2D& offsets) {
  float sum = 0;
  for (int32_t i = 0; i < offsets.source.size(); ++i) {
    const ets_Float2DVec miss = alt.apply(offsets.source[i]) - offsets.target[i];
    sum += miss * miss;
  }
  return sum;
}

// 3D.

ets_AltType typeForCount3D(ets_AltType type, int32_t count) {
  if (count == 0) return ets_IDENTITY;
  if (count <= 3 && type == ets_LINEAR) type = ets_RIGID;
  if (count <= 2 && type == ets_RIGID) type = ets_TRANS_SCALE;
  return count == 1 && type == ets_TRANS_SCALE ? ets_TRANS : type;
}

// The 3 x 3 matrix of element(row, column).
template <class Element>
ets_FloatMat tabulate(Element element) {
  ets_FloatMat mat(3, 3);
  for (int32_t i = 0; i < 9; ++i) mat[i / 3][i % 3] = element(i / 3, i % 3);
  return mat;
}

ets_Float3DMat fixedSize(const ets_FloatMat& mat) {
  ets_Float3DMat fixed;
  for (int32_t r = 0; r < 3; ++r) std::copy_n(mat[r].begin(), 3, fixed.m[r]);
  return fixed;
}

ets_FloatMat crossMoments(const Offsets3D& offsets) {
  return tabulate([&](int32_t r, int32_t c) { return offsets.de(c, r); });
}

template <class AnyOffsets>
ets_FloatMat sourceMoments(const AnyOffsets& offsets) {
  return tabulate([&](int32_t r, int32_t c) { return offsets.dd(r, c); });
}

ets_Float3DMat rigid3D(const Offsets3D& offsets) {
  ets_FloatMat u, v;
  ebs_FloatArr singularValues;
  est_svd(crossMoments(offsets), u, singularValues, v);
  return offsets.scale() * fixedSize(u * v.transpose());
}

ets_Float3DMat linear3D(const Offsets3D& offsets) {
  bool invertible;
  const ets_FloatMat inverse = sourceMoments(offsets).inverse(&invertible);
  if (invertible) return fixedSize(crossMoments(offsets) * inverse);
  (esm_stdOutRef << "no success").newLine();
  return ets_Float3DMat::scaling(offsets.scale());
}

ets_Float3DMat matrix3D(const Offsets3D& offsets, ets_AltType type) {
  switch (type) {
    case ets_TRANS:
      return ets_Float3DMat::identity();
    case ets_TRANS_SCALE:
      return ets_Float3DMat::scaling(offsets.scale());
    case ets_TRANS_SCALE_XYZ:
      return fixedSize(tabulate([&](int32_t r, int32_t c) {
        return r == c ? spreadScale(offsets.dd(r, r), offsets.ee(r, r)) : 0;
      }));
    case ets_RIGID:
      return rigid3D(offsets);
    case ets_LINEAR:
      return linear3D(offsets);
    default:
      throwUnhandled(3, type);
  }
}

// From 3D to 2D.

// The least-squares projection, as the first two rows of a matrix.
ets_Float3DMat linearProjection(const Offsets<ege_Cluster3D, ege_Cluster2D>& offsets) {
  constexpr double kFlatness = 1e8;
  ets_Float3DMat moments = fixedSize(sourceMoments(offsets));
  auto& m = moments.m;
  if (m[2][2] * kFlatness < m[0][0] + m[1][1]) {
    // A flat model says nothing about depth, but must stay invertible.
    m[0][2] = m[2][0] = m[1][2] = m[2][1] = 0;
    m[2][2] = 1;
  }
  const auto cross = [&](int32_t r, int32_t c) { return r < 2 ? offsets.de(c, r) : 0; };
  return fixedSize(tabulate(cross)) * moments.inverse();
}

// Moves both by the same amount along their sum.
void makeOrthogonal(ets_Float3DVec& a, ets_Float3DVec& b) {
  ets_Float3DVec shift = a + b;
  if (shift.sqrNorm() < kTiny) return;
  const float overlap = a * b / shift.sqrNorm();
  shift *= 0.5 - std::sqrt(std::max(0.0, 0.25 - overlap));
  a -= shift;
  b -= shift;
}

}  // namespace

ets_Float2DAlt ege_Cluster2D::alt(const ege_Cluster2D& target, ets_AltType type) const {
  requireEqualSizes(*this, target);
  const Offsets2D offsets(*this, target);
  const auto with = [&](const ets_Float2DMat& mat) {
    return ets_Float2DAlt::taking(offsets.from, offsets.to, mat);
  };
  switch (typeForCount2D(type, size())) {
    case ets_IDENTITY:
      return ets_Float2DAlt::identity();
    case ets_TRANS:
      return with(ets_Float2DMat::identity());
    case ets_TRANS_SCALE:
      return with(ets_Float2DMat::scaling(offsets.scale()));
    case ets_RIGID:
      return rigid2D(offsets, /*mayReflect=*/false);
    case ets_RIGID_MIRROR:
      return rigid2D(offsets, /*mayReflect=*/true);
    case ets_LINEAR:
      return with(linear2D(offsets));
    case ets_RIGID_L2:
      return similarity2D(offsets, 1);
    case ets_RIGID_MIRROR_L2: {
      const ets_Float2DAlt turned = similarity2D(offsets, 1);
      const ets_Float2DAlt reflected = similarity2D(offsets, -1);
      return squaredError(turned, offsets) < squaredError(reflected, offsets) ? turned : reflected;
    }
    default:
      throwUnhandled(2, type);
  }
}

ets_Float3DAlt ege_Cluster3D::alt(const ege_Cluster3D& target, ets_AltType type) const {
  requireEqualSizes(*this, target);
  type = typeForCount3D(type, size());
  if (type == ets_IDENTITY) return ets_Float3DAlt::identity();
  const Offsets3D offsets(*this, target);
  return ets_Float3DAlt::taking(offsets.from, offsets.to, matrix3D(offsets, type));
}

ets_Float3DAlt ege_rigidAlt(const ege_Cluster3D& model, const ege_Cluster2D& image) {
  if (model.size() != image.size()) {
    throw ert_Error(
        "%s:\ncluster-sizes differ",
        "ets_Float3DAlt ege_rigidAlt( const ege_Cluster3D& srcA, const ege_Cluster2D& dstA )");
  }
  const Offsets offsets(model, image);
  const ets_Float3DMat projection = linearProjection(offsets);
  ets_Float3DVec right = projection.row(0);
  ets_Float3DVec down = projection.row(1);
  makeOrthogonal(right, down);
  const float scale = std::sqrt((right.sqrNorm() + down.sqrNorm()) * 0.5);
  for (ets_Float3DVec* axis : {&right, &down}) {
    if (axis->sqrNorm() >= kTiny) axis->normalize();
  }
  return ets_Float3DAlt::taking(offsets.from, ets_Float3DVec(offsets.to),
                                scale * ets_Float3DMat::fromRows(right, down, right.cross(down)));
}

}  // namespace pictor
