#include "pictor/face_toolkit/ets/geometry/matrices.h"

#include <functional>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/geometry/tuple_stream.h"

namespace pictor {
namespace {

// Below this tilt, its direction is mostly rounding noise.
constexpr double kMinTiltWithDirection = 0.001;
constexpr float kMinRotationAngle = 1e-20f;

float cosOf(double angle) { return std::cos(angle); }
float sinOf(double angle) { return std::sin(angle); }

template <class T, int kSize, class Equal>
bool allEqual(const T (&a)[kSize][kSize], const T (&b)[kSize][kSize], Equal equal) {
  for (int r = 0; r < kSize; ++r) {
    if (!std::equal(a[r], a[r] + kSize, b[r], equal)) return false;
  }
  return true;
}

template <class Mat>
Mat& scale(Mat& mat, float factor) {
  for (auto& row : mat.m) {
    for (float& element : row) element *= factor;
  }
  return mat;
}

template <int kSize, class Mat>
Mat product(const Mat& a, const Mat& b) {
  Mat result;
  for (int r = 0; r < kSize; ++r) {
    for (int c = 0; c < kSize; ++c) result.m[r][c] = a.row(r) * b.column(c);
  }
  return result;
}

template <int kSize, class Mat>
void describeElements(ebs_Schema<Mat>& s) {
  s.custom([](const Mat& self, esm_OutStream& out) { ets_writeTuple<kSize>(out, self.m); },
           [](Mat& self, esm_InStream& in) { ets_readRows<kSize>(in, self.m, false); });
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(ets_Float2DMat);

void ets_Float2DMat::describe(ebs_Schema<Self>& s) { describeElements<2>(s); }

const ets_VectorMap2D& ets_Float2DMat::map(const ets_Float2DVec& in, ets_Float2DVec& out) const {
  out = *this * in;
  return *this;
}

ets_Float2DMat ets_Float2DMat::operator*(const ets_Float2DMat& other) const {
  return product<2>(*this, other);
}

ets_Float2DMat& ets_Float2DMat::operator*=(float factor) { return scale(*this, factor); }

bool ets_Float2DMat::operator==(const ets_Float2DMat& other) const {
  return allEqual(m, other.m, std::equal_to<float>());
}

ets_Float2DMat& ets_Float2DMat::invert() {
  const float determinant = det();
  if (determinant == 0) return *this = ets_Float2DMat();
  *this = ets_Float2DMat(m[1][1], -m[0][1], -m[1][0], m[0][0]);
  return *this *= 1 / determinant;
}

ets_Float2DMat& ets_Float2DMat::setRotation(float angle) {
  return *this = ets_Float2DMat(cosOf(angle), -sinOf(angle), sinOf(angle), cosOf(angle));
}

EBS_DEFINE_VALUE_CLASS(ets_Float3DMat);

void ets_Float3DMat::describe(ebs_Schema<Self>& s) {
  describeElements<3>(s);
  s.reader([](Self& self, esm_InStream& in) {
    const bool hasHeader = ebs_ClassId::peek(in).isDerivedFrom(ebs_Object::staticClassId());
    hasHeader ? self.readListed(in) : ets_readRows<3>(in, self.m, false);
  });
}

const ets_VectorMap3D& ets_Float3DMat::map(const ets_Float3DVec& in, ets_Float3DVec& out) const {
  out = *this * in;
  return *this;
}

ets_Float3DMat ets_Float3DMat::operator+(const ets_Float3DMat& other) const {
  return fromRows(row(0) + other.row(0), row(1) + other.row(1), row(2) + other.row(2));
}

ets_Float3DMat ets_Float3DMat::operator*(const ets_Float3DMat& other) const {
  return product<3>(*this, other);
}

ets_Float3DMat& ets_Float3DMat::operator*=(float factor) { return scale(*this, factor); }

bool ets_Float3DMat::operator==(const ets_Float3DMat& other) const {
  return allEqual(m, other.m, ets_approxEqual<float>);
}

float ets_Float3DMat::det() const {
  return m[0][1] * m[1][2] * m[2][0] + m[0][0] * m[1][1] * m[2][2] + m[0][2] * m[1][0] * m[2][1] -
         m[0][0] * m[1][2] * m[2][1] - m[0][1] * m[1][0] * m[2][2] - m[0][2] * m[1][1] * m[2][0];
}

ets_Float3DMat ets_Float3DMat::inverse() const {
  const float determinant = det();
  if (determinant == 0) return {};
  const ets_Float3DVec a = column(0), b = column(1), c = column(2);
  return 1 / determinant * fromRows(b.cross(c), c.cross(a), a.cross(b));
}

ets_Float3DMat& ets_Float3DMat::normalizeDeterminant() {
  // Stored models were made with this power, which is not quite minus a third.
  constexpr double kPower = -0.333333333333333;
  const double size = std::abs(det());
  return size != 0 ? *this *= std::exp(std::log(size) * kPower) : *this;
}

ets_Float3DMat& ets_Float3DMat::normalizeColumns() {
  return *this = fromRows(column(0).normalize(), column(1).normalize(), column(2).normalize())
                     .transposed();
}

ets_Float3DMat& ets_Float3DMat::setZRotation(float angle) {
  const float c = cosOf(angle), s = sinOf(angle);
  return *this = fromRows({c, -s, 0}, {s, c, 0}, {0, 0, 1});
}

ets_Float3DMat& ets_Float3DMat::setTiltRotation(float direction, float angle) {
  const float cd = cosOf(direction), sd = sinOf(direction);
  const float ca = cosOf(angle), sa = sinOf(angle);
  const float shear = sd * cd * (ca - 1);
  return *this = fromRows({sd * sd + cd * cd * ca, shear, cd * sa},
                          {shear, cd * cd + sd * sd * ca, sd * sa}, {-cd * sa, -sd * sa, ca});
}

// Rodrigues' formula, with K the matrix of the cross product with the vector.
ets_Float3DMat& ets_Float3DMat::setRotation(const ets_Float3DVec& rotation) {
  const float angle = rotation.norm();
  if (angle < kMinRotationAngle) return *this = identity();
  const auto [x, y, z] = rotation;
  const ets_Float3DMat k = fromRows({0, -z, y}, {z, 0, -x}, {-y, x, 0});
  const float linear = std::sin(double{angle}) / angle;
  const float quadratic = (1 - std::cos(double{angle})) / (angle * angle);
  return *this = identity() + (linear * k + quadratic * (k * k));
}

float ets_Float3DMat::tiltAngle() const { return ets_safeAcos(column(2).normalize().z); }

float ets_Float3DMat::tiltDirection() const {
  if (tiltAngle() < kMinTiltWithDirection) return 0;
  const ets_Float2DVec direction = column(2).xy().normalize();
  const float size = ets_safeAcos(direction.x);
  return direction.y < 0 ? -size : size;
}

float ets_Float3DMat::inPlaneAngle() const {
  const ets_Float3DMat flat =
      ets_Float3DMat().setTiltRotation(tiltDirection(), -tiltAngle()) * *this;
  return ets_Float2DVec(1, 1).angle((flat.column(0) + flat.column(1)).xy());
}

EBS_DEFINE_VALUE_CLASS(ets_Float3DMatArr);

void ets_Float3DMatArr::describe(ebs_Schema<Self>& s) {
  s.custom(
      [](const Self& self, esm_OutStream& out) {
        out.field("size = ", self.size());
        for (const ets_Float3DMat& mat : self) out.field("", mat);
      },
      [](Self& self, esm_InStream& in) {
        self.size(in.label("size =").readCount(sizeof(ets_Float3DMat::m)));
        for (ets_Float3DMat& mat : self) in >> mat;
      });
  s.tightConvertText();
}

const ebs_ClassId& ets_Double2DMat::classId() { return ebs_classId("ets_Double2DMat"); }
void ets_Double2DMat::write(esm_OutStream& out) const { ets_writeTuple<2>(out, m); }
void ets_Double2DMat::read(esm_InStream& in) { ets_readRows<2>(in, m, true); }

bool ets_Double3DMat::operator==(const ets_Double3DMat& other) const {
  return allEqual(m, other.m, ets_approxEqual<double>);
}

const ebs_ClassId& ets_Double3DMat::classId() { return ebs_classId("ets_Double3DMat"); }
void ets_Double3DMat::write(esm_OutStream& out) const { ets_writeTuple<3>(out, m); }
void ets_Double3DMat::read(esm_InStream& in) { ets_readRows<3>(in, m, true); }

}  // namespace pictor
