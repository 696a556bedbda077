#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/egr/graphics.h"

namespace pictor {
namespace {

// How much a map stretches lengths on average; 1 when that is not the same everywhere. A mirroring
// map has a negative determinant: its magnitude is taken, since its root would make every radius
// NaN, where a mirror keeps lengths as they are.
float lengthFactorOf(const ets_VectorMap2D& map) {
  const auto* alt = ebs_cast<ets_Float2DAlt>(&map);
  const auto* mat = alt ? &alt->mat : ebs_cast<ets_Float2DMat>(&map);
  return mat ? std::sqrt(std::abs(mat->det())) : 1;
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(ege_BallCluster2D);

void ege_BallCluster2D::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelledValue);
  s.field("radius arr = ", &Self::radiusArrE);
  s.assignFrom<ege_Cluster2D>([](Self& self, const ege_Cluster2D& points) {
    self.size(points.size());
    std::copy(points.begin(), points.end(), self.begin());
  });
  s.tightConvertText();
}

void ege_BallCluster2D::size(int32_t count) {
  const int32_t kept = count > radiusArrE.capacity() ? 0 : std::min(count, radiusArrE.size());
  Base::size(count);
  radiusArrE.size(count);
  std::fill(radiusArrE.begin() + kept, radiusArrE.end(), 0);
}

void ege_BallCluster2D::append(const ets_Float2DVec& point) {
  Base::append(point);
  radiusArrE.append(0.0f);
}

void ege_BallCluster2D::append(const ege_TmplCluster& other) {
  radiusArrE.reserve(joinedSize(other));
  const int32_t start = size();
  Base::append(other);
  for (int32_t i = start; i < size(); ++i) setPoint(i, other, i - start);
}

void ege_BallCluster2D::setPoint(int32_t index, const ege_TmplCluster& source,
                                 int32_t sourceIndex) {
  Base::setPoint(index, source, sourceIndex);
  if (const auto* balls = ebs_cast<Self>(&source)) radius(index, balls->radius(sourceIndex));
}

void ege_BallCluster2D::clear() {
  Base::clear();
  radiusArrE.clear();
}

void ege_BallCluster2D::scale(float factor, const ets_Float2DVec& center) {
  radiusArrE *= factor;
  Base::scale(factor, center);
}

void ege_BallCluster2D::map(const ets_VectorMap2D& map) {
  radiusArrE *= lengthFactorOf(map);
  Base::map(map);
}

void ege_BallCluster2D::rescale(const ege_Object2D& source, const ets_FloatRect& section,
                                float width, float height) {
  // The points first: a source that is no cluster throws there, and leaves the radii as they were.
  Base::rescale(source, section, width, height);
  radiusArrE *= 0.5f * (width / section.width() + height / section.height());
}

void ege_BallCluster2D::invRescale(const ege_Object2D& source, const ets_FloatRect& section,
                                   float width, float height) {
  Base::invRescale(source, section, width, height);  // The points first, as in rescale.
  radiusArrE *= 0.5f * (section.width() / width + section.height() / height);
}

void ege_BallCluster2D::paintPoint(egr_Graphics& graphics, int32_t index,
                                   const ets_Int2DVec& at) const {
  // Truncated; a radius beyond the int32 range (or NaN, made 0) would make the conversion
  // undefined.
  graphics.drawCircle(at.x, at.y, base::SaturatingCast<int32_t>(radius(index)));
}

}  // namespace pictor
