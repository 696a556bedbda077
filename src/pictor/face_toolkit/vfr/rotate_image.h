// Turning a picture for finders whose detector scans upright faces only, and placing the windows
// found, and a graph on them, back on the picture.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ets/geometry/affine.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

class eim_ByteImage;
class egp_SpatialGraph;

// The turned pictures' faces are merged where their windows overlap by more than this share.
constexpr float vfr_kTurnedOverlap = 0.25f;

// Angles are converted in double, multiplying before dividing.
constexpr double vfr_kPi = 3.14159265358979323846;
constexpr double vfr_radians(double degrees) { return degrees * vfr_kPi / 180; }
constexpr double vfr_degrees(double radians) { return radians * 180 / vfr_kPi; }

// `target` becomes the picture turned by the angle (radians) about its centre pixel, just large
// enough to hold all of it. Returns the map from picture to target coordinates.
ets_Float2DAlt vfr_rotateImage(const eim_ByteImage& picture, eim_ByteImage& target, float angle);

// One step of a roll scan: `work` becomes the picture turned by the angle (radians), or the picture
// itself below 0.0001 radians. Returns the map from work back to picture coordinates.
ets_Float2DAlt vfr_turnForStep(const eim_ByteImage& picture, eim_ByteImage& work, float angle);

// A window of width x height pixels times its scale, its upper left corner at (x, y) of `uls`,
// moved so that its centre (half sizes rounded down) goes where the map takes it; the window is not
// turned.
ets_Float3DVec vfr_windowBack(const ets_Float2DAlt& toPicture, const ets_Float3DVec& uls,
                              int32_t width, int32_t height);

// The graph, in window coordinates, scaled and moved onto the window and turned by the roll
// (radians) about the window's centre.
void vfr_placeOnWindow(egp_SpatialGraph& graph, const ets_Float3DVec& uls, double roll,
                       int32_t width, int32_t height);

}  // namespace pictor
