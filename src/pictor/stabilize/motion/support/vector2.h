// A point or a direction in the plane.
#pragma once

#include <cmath>

namespace video::stabilization {

template <typename T>
struct Vector2 {
  T x = 0;
  T y = 0;

  constexpr T Norm2() const { return x * x + y * y; }
  T Norm() const { return std::sqrt(Norm2()); }

  // The direction at unit length. The zero vector stays zero.
  Vector2 Normalized() const {
    const T norm = Norm();
    return norm != 0 ? *this / norm : *this;
  }

  constexpr Vector2& operator+=(Vector2 other) { return *this = *this + other; }
  constexpr Vector2& operator-=(Vector2 other) { return *this = *this - other; }

  friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
  friend constexpr Vector2 operator*(Vector2 a, T factor) { return {a.x * factor, a.y * factor}; }
  friend constexpr Vector2 operator*(T factor, Vector2 a) { return a * factor; }
  friend constexpr Vector2 operator/(Vector2 a, T factor) { return {a.x / factor, a.y / factor}; }
  friend constexpr bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
  friend constexpr bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }
};

using Vector2f = Vector2<float>;
using Vector2i = Vector2<int>;

}  // namespace video::stabilization
