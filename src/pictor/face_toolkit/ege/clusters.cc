// All of the clusters but their alignment, which is in alignment.cc, and the ball cluster.
#include "pictor/face_toolkit/ege/clusters.h"

#include "pictor/face_toolkit/ebs/arrays/array_stream.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egr/graphics.h"

namespace pictor {
namespace {

constexpr int32_t kMarkerSize = 2;

const ege_Cluster2D& sourceCluster(const ege_Object2D& source, const char* operation,
                                   const char* frame) {
  if (const auto* cluster = ebs_cast<ege_Cluster2D>(&source)) return *cluster;
  throw ert_Error(
      "ege_Cluster2D::%s( const ege_Object2D& object2DA, const ets_FloatRect& sectionA, int32 "
      "%sWidthA, int32 %sHeightA ): object2DA '%s' is not an ege_Cluster2D ",
      operation, frame, frame, source.className());
}

// The two may be the same cluster.
template <class Target, class Source, class Convert>
void convertPoints(Target& target, const Source& source, Convert convert) {
  target.size(source.size());
  for (int32_t i = 0; i < source.size(); ++i) target[i] = convert(source[i]);
}

template <class Array>
void describeClusterArray(ebs_Schema<Array>& s) {
  s.version(100, ebs_VersionForm::kLabelledValue);
  s.custom([](const Array& self, esm_OutStream& out) { ebs_writeArray(out, self); },
           [](Array& self, esm_InStream& in) { ebs_readArray(in, self); });
  s.tightConvertText();
}

template <class Array>
bool equalClusters(const Array& array, const ebs_Object& object) {
  const auto* other = ebs_cast<Array>(&object);
  return other && array.sameElements(*other);
}

}  // namespace

template <class Object, class Vec, class Map>
int32_t ege_TmplCluster<Object, Vec, Map>::joinedSize(const ege_TmplCluster& other) const {
  const int64_t sum = int64_t{size()} + other.size();
  if (sum > INT32_MAX) ert_throwAllocationError(sum, sizeof(Vec));
  return static_cast<int32_t>(sum);
}

template <class Object, class Vec, class Map>
void ege_TmplCluster<Object, Vec, Map>::append(const ege_TmplCluster& other) {
  // Room for both at once, so that the storage ends at the sum rather than at a doubling.
  this->reserve(joinedSize(other));
  // By index and up to the present size, since the other cluster may be this one.
  for (int32_t i = 0, count = other.size(); i < count; ++i) append(Vec(other[i]));
}

template <class Object, class Vec, class Map>
void ege_TmplCluster<Object, Vec, Map>::setPoint(int32_t index, const ege_TmplCluster& source,
                                                 int32_t sourceIndex) {
  this->at(index) = source.at(sourceIndex);
}

template <class Object, class Vec, class Map>
bool ege_TmplCluster<Object, Vec, Map>::equals(const ebs_Object& other) const {
  return Object::equals(other) && this->sameElements(static_cast<const ege_TmplCluster&>(other));
}

template <class Object, class Vec, class Map>
Vec ege_TmplCluster<Object, Vec, Map>::center() const {
  Vec sum;
  for (const Vec& point : *this) sum += point;
  return this->empty() ? sum : sum * static_cast<float>(1.0 / size());
}

template <class Object, class Vec, class Map>
void ege_TmplCluster<Object, Vec, Map>::paint(egr_Graphics& graphics, int32_t x, int32_t y) const {
  const ebs_ObjectPtr surface = graphics.clone();
  auto& pen = ebs_checkedCast<egr_Graphics>(*surface);
  pen.setColor(0, 255, 0);
  for (int32_t i = 0; i < size(); ++i) {
    const Vec& point = (*this)[i];
    paintPoint(pen, i, ets_Int2DVec().import({point.x, point.y}, ebs_CONV_ROUND) += {x, y});
  }
}

template <class Object, class Vec, class Map>
void ege_TmplCluster<Object, Vec, Map>::paintPoint(egr_Graphics& graphics, int32_t /*index*/,
                                                   const ets_Int2DVec& at) const {
  graphics.drawMarker(at.x, at.y, kMarkerSize);
}

template <class Object, class Vec, class Map>
void ege_TmplCluster<Object, Vec, Map>::translate(const Vec& offset) {
  const Vec fixed = offset;  // It may be one of the points.
  for (Vec& point : *this) point += fixed;
}

template <class Object, class Vec, class Map>
void ege_TmplCluster<Object, Vec, Map>::translateAlong(int32_t axis, float offset) {
  if (offset == 0) return;  // Leaves the points as they are, a -0 among them.
  for (Vec& point : *this) point[axis] += offset;
}

template <class Object, class Vec, class Map>
void ege_TmplCluster<Object, Vec, Map>::scale(float factor, const Vec& center) {
  for (Vec& point : *this) point = center + (point - center) * factor;
}

template <class Object, class Vec, class Map>
void ege_TmplCluster<Object, Vec, Map>::map(const Map& map) {
  for (Vec& point : *this) map.map(point, point);
}

template <class Object, class Vec, class Map>
void ege_TmplCluster<Object, Vec, Map>::writePoints(esm_OutStream& out) const {
  out.field("size = ", size());
  for (const Vec& point : *this) out.field("", point);
}

template <class Object, class Vec, class Map>
void ege_TmplCluster<Object, Vec, Map>::readPoints(esm_InStream& in) {
  size(in.label("size =").readCount(sizeof(Vec)));
  for (Vec& point : *this) in >> point;
}

template class ege_TmplCluster<ege_Object2D, ets_Float2DVec, ets_VectorMap2D>;
template class ege_TmplCluster<ege_Object3D, ets_Float3DVec, ets_VectorMap3D>;

EBS_DEFINE_VALUE_CLASS(ege_Cluster2D);

void ege_Cluster2D::describe(ebs_Schema<Self>& s) {
  // Emptied before the header, so that a refused header or version leaves no points behind.
  s.beforeRead([](Self& self) { self.clear(); });
  s.version(100, ebs_VersionForm::kBareValue);
  s.custom(&Self::writePoints, &Self::readPoints);
  s.assignFrom<ege_Cluster3D>([](Self& self, const ege_Cluster3D& cluster) {
    convertPoints(self, cluster, [](const ets_Float3DVec& point) { return point.xy(); });
  });
  s.tightConvertText();
}

ege_Cluster2D::ege_Cluster2D(const ege_Cluster3D& cluster) { *this = cluster; }

void ege_Cluster2D::grid(float x, float y, int32_t columns, int32_t rows, float xStep,
                         float yStep) {
  clear();
  size(ert_sizeProduct(columns, rows));
  for (int32_t i = 0; i < size(); ++i) {
    (*this)[i] = {x + i % columns * xStep, y + i / columns * yStep};
  }
}

void ege_Cluster2D::grid(int32_t columns, int32_t rows, const ets_FloatRect& span) {
  grid(span.x1(), span.y1(), columns, rows, columns > 1 ? span.width() / (columns - 1) : 0,
       rows > 1 ? span.height() / (rows - 1) : 0);
}

ets_FloatRect ege_Cluster2D::boundingBox() const {
  if (empty()) return {};
  ets_FloatRect box(at(0), at(0));
  for (const ets_Float2DVec& point : *this) box.include(point);
  return box;
}

float ege_Cluster2D::rmsRadius() const {
  if (size() < 2) return 0;
  const ets_Float2DVec middle = center();
  float sum = 0;
  for (const ets_Float2DVec& point : *this) sum += (point - middle) * (point - middle);
  return std::sqrt(sum / size());
}

void ege_Cluster2D::rotate(float angle, const ets_Float2DVec& center) {
  const double cos = std::cos(double{angle});
  const double sin = std::sin(double{angle});
  for (ets_Float2DVec& point : *this) {
    const ets_Double2DVec d(point - center);
    point = ets_Double2DVec(center.x + d.x * cos - d.y * sin, center.y + d.x * sin + d.y * cos);
  }
}

void ege_Cluster2D::rescale(const ege_Object2D& source, const ets_FloatRect& section, float width,
                            float height) {
  const ets_Float2DVec zoom(width / section.width(), height / section.height());
  convertPoints(*this, sourceCluster(source, "rescale", "tgt"), [&](const ets_Float2DVec& p) {
    return ets_Float2DVec((p.x - section.x1()) * zoom.x, (p.y - section.y1()) * zoom.y);
  });
}

void ege_Cluster2D::invRescale(const ege_Object2D& source, const ets_FloatRect& section,
                               float width, float height) {
  const ets_Float2DVec zoom(section.width() / width, section.height() / height);
  convertPoints(*this, sourceCluster(source, "invRescale", "src"), [&](const ets_Float2DVec& p) {
    return ets_Float2DVec(section.x1() + zoom.x * p.x, section.y1() + zoom.y * p.y);
  });
}

EBS_DEFINE_VALUE_CLASS(ege_Cluster3D);

void ege_Cluster3D::describe(ebs_Schema<Self>& s) {
  // Unlike a 2D cluster, a 3D one is not emptied before a read: a refused one keeps its points.
  s.version(100, "version nr. of ege_Cluster3D = ");
  s.custom(&Self::writePoints, &Self::readPoints);
  s.assignFrom<ege_Cluster2D>([](Self& self, const ege_Cluster2D& cluster) {
    convertPoints(self, cluster, [](const ets_Float2DVec& point) { return ets_Float3DVec(point); });
  });
  s.tightConvertText();
}

void ege_Cluster3D::grid(float x, float y, float z, int32_t nx, int32_t ny, int32_t nz, float xStep,
                         float yStep, float zStep) {
  clear();
  size(ert_sizeProduct(ert_sizeProduct(nx, ny), nz));
  for (int32_t i = 0; i < size(); ++i) {
    (*this)[i] = {x + i % nx * xStep, y + i / nx % ny * yStep, z + i / nx / ny * zStep};
  }
}

EBS_DEFINE_VALUE_CLASS(ege_Cluster2DArr);
EBS_DEFINE_VALUE_CLASS(ege_Cluster3DArr);

void ege_Cluster2DArr::describe(ebs_Schema<Self>& s) { describeClusterArray(s); }
void ege_Cluster3DArr::describe(ebs_Schema<Self>& s) { describeClusterArray(s); }

bool ege_Cluster2DArr::equals(const ebs_Object& other) const { return equalClusters(*this, other); }
bool ege_Cluster3DArr::equals(const ebs_Object& other) const { return equalClusters(*this, other); }

}  // namespace pictor
