// Points, offsets and directions in 2D and 3D: plain values that start as zero.
//
// Text is "( 1, 2 )" and binary the components; there is no class header. Conversions to integers
// truncate and saturate, and integer arithmetic wraps. They have no virtual operations: nothing
// derives from them or reaches them through a base, and arrays of them hold the bare components.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"

namespace pictor {

class ebs_ClassId;
class esm_InStream;
class esm_OutStream;

// Whether two numbers agree to a relative 1e-4. Zero equals only zero, and NaN nothing.
template <class T>
bool ets_approxEqual(T a, T b) {
  if constexpr (std::is_integral_v<T>) {
    return a == b;
  } else {
    constexpr double kTolerance = static_cast<T>(1e-4);
    return std::abs(a - b) <= std::max(std::abs(a), std::abs(b)) * kTolerance;
  }
}

// The angle of a cosine that rounding may have pushed beyond 1 or -1.
inline float ets_safeAcos(float cosine) { return std::acos(std::clamp<double>(cosine, -1, 1)); }

namespace ets_internal {

// Truncates toward zero. A value beyond int32 saturates and NaN gives 0, where a plain
// conversion would be undefined.
template <class T, class From>
constexpr T convert(From value) {
  if constexpr (std::is_integral_v<T> && std::is_floating_point_v<From>) {
    return base::SaturatingCast<T>(value);
  } else {
    return static_cast<T>(value);
  }
}

// The type that sums and products of T are formed in.
template <class T>
using Arithmetic = std::conditional_t<std::is_integral_v<T>, uint32_t, T>;

// The type of a factor.
template <class T>
using Factor = std::conditional_t<std::is_integral_v<T>, double, T>;

}  // namespace ets_internal

template <class T>
struct ets_Tmpl2DVec {
  using Vec = ets_Tmpl2DVec;
  using Number = ets_internal::Arithmetic<T>;
  using Factor = ets_internal::Factor<T>;
  static constexpr int32_t kDimensions = 2;

  constexpr ets_Tmpl2DVec() = default;
  constexpr ets_Tmpl2DVec(T xA, T yA) : x(xA), y(yA) {}

  template <class U>
  constexpr explicit ets_Tmpl2DVec(const ets_Tmpl2DVec<U>& other)
      : x(ets_internal::convert<T>(other.x)), y(ets_internal::convert<T>(other.y)) {}

  template <class U>
  Vec& operator=(const ets_Tmpl2DVec<U>& other) {
    return *this = Vec(other);
  }

  // Rounds as the type says; throws for an unknown type. For ets_Int2DVec only.
  Vec& import(const ets_Tmpl2DVec<float>& source, ebs_FloatConvType type);

  T& operator[](int32_t axis) { return axis == 0 ? x : y; }
  T operator[](int32_t axis) const { return axis == 0 ? x : y; }

  Vec operator+(const Vec& b) const { return Vec(Number(x) + b.x, Number(y) + b.y); }
  Vec operator-(const Vec& b) const { return Vec(Number(x) - b.x, Number(y) - b.y); }
  Vec operator-() const { return Vec(-Number(x), -Number(y)); }
  Vec operator*(Factor f) const { return Vec(ets_Tmpl2DVec<Factor>(x * f, y * f)); }
  friend Vec operator*(Factor f, const Vec& v) { return v * f; }
  Vec& operator+=(const Vec& b) { return *this = *this + b; }
  Vec& operator-=(const Vec& b) { return *this = *this - b; }
  Vec& operator*=(Factor f) { return *this = *this * f; }

  // The dot product.
  T operator*(const Vec& b) const { return Number(x) * b.x + Number(y) * b.y; }

  // Positive when b is turned counter-clockwise from this vector, with y pointing up.
  T cross(const Vec& b) const { return Number(x) * b.y - Number(y) * b.x; }

  // Approximate, but for integers.
  bool operator==(const Vec& b) const { return ets_approxEqual(x, b.x) && ets_approxEqual(y, b.y); }
  bool operator!=(const Vec& b) const { return !(*this == b); }

  double sqrNorm() const { return *this * *this; }
  double norm() const { return std::sqrt(sqrNorm()); }

  // The zero vector stays as it is.
  Vec& normalize() {
    const double length = norm();
    return length != 0 ? *this *= static_cast<Factor>(1 / length) : *this;
  }

  // The angle to b, from -pi to pi and with the sign of cross(); 0 when either is zero.
  float angle(const Vec& b) const {
    const float lengths = std::sqrt(sqrNorm() * b.sqrNorm());
    if (lengths == 0) return 0;
    const float size = ets_safeAcos(*this * b / lengths);
    return cross(b) < 0 ? -size : size;
  }

  static const ebs_ClassId& classId();
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  T x = 0;
  T y = 0;
};

template <class T>
struct ets_Tmpl3DVec {
  using Vec = ets_Tmpl3DVec;
  static constexpr int32_t kDimensions = 3;

  constexpr ets_Tmpl3DVec() = default;
  constexpr ets_Tmpl3DVec(T xA, T yA, T zA) : x(xA), y(yA), z(zA) {}
  constexpr explicit ets_Tmpl3DVec(const ets_Tmpl2DVec<T>& xy) : x(xy.x), y(xy.y) {}

  template <class U>
  constexpr explicit ets_Tmpl3DVec(const ets_Tmpl3DVec<U>& other)
      : x(ets_internal::convert<T>(other.x)),
        y(ets_internal::convert<T>(other.y)),
        z(ets_internal::convert<T>(other.z)) {}

  Vec& operator=(const ets_Tmpl2DVec<T>& xy) { return *this = Vec(xy); }

  template <class U>
  Vec& operator=(const ets_Tmpl3DVec<U>& other) {
    return *this = Vec(other);
  }

  ets_Tmpl2DVec<T> xy() const { return {x, y}; }

  T& operator[](int32_t axis) { return axis == 0 ? x : axis == 1 ? y : z; }
  T operator[](int32_t axis) const { return axis == 0 ? x : axis == 1 ? y : z; }

  // The arithmetic is for floats and doubles; an ets_Int3DVec holds three indices.
  Vec operator+(const Vec& b) const { return {x + b.x, y + b.y, z + b.z}; }
  Vec operator-(const Vec& b) const { return {x - b.x, y - b.y, z - b.z}; }
  Vec operator-() const { return {-x, -y, -z}; }
  Vec operator*(T f) const { return {x * f, y * f, z * f}; }
  friend Vec operator*(T f, const Vec& v) { return v * f; }
  Vec& operator+=(const Vec& b) { return *this = *this + b; }
  Vec& operator-=(const Vec& b) { return *this = *this - b; }
  Vec& operator*=(T f) { return *this = *this * f; }

  // The dot product.
  T operator*(const Vec& b) const { return x * b.x + y * b.y + z * b.z; }

  Vec cross(const Vec& b) const {
    return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
  }

  // Approximate, but for integers.
  bool operator==(const Vec& b) const { return xy() == b.xy() && ets_approxEqual(z, b.z); }
  bool operator!=(const Vec& b) const { return !(*this == b); }

  double sqrNorm() const { return *this * *this; }
  double norm() const { return std::sqrt(sqrNorm()); }

  // The zero vector stays as it is.
  Vec& normalize() {
    const T length = norm();
    return length != 0 ? *this *= 1 / length : *this;
  }

  static const ebs_ClassId& classId();
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  T x = 0;
  T y = 0;
  T z = 0;
};

using ets_Float2DVec = ets_Tmpl2DVec<float>;
using ets_Double2DVec = ets_Tmpl2DVec<double>;
using ets_Int2DVec = ets_Tmpl2DVec<int32_t>;
using ets_Float3DVec = ets_Tmpl3DVec<float>;
using ets_Double3DVec = ets_Tmpl3DVec<double>;
using ets_Int3DVec = ets_Tmpl3DVec<int32_t>;

template <>
ets_Int2DVec& ets_Int2DVec::import(const ets_Float2DVec& source, ebs_FloatConvType type);

}  // namespace pictor
