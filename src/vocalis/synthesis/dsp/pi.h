#pragma once

namespace speech::fenra {

inline constexpr double kPi = 3.14159265358979323846;

}  // namespace speech::fenra
