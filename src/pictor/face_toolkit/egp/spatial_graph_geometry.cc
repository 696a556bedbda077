// Measuring a spatial graph and moving its nodes.
#include <cmath>
#include <limits>

#include "pictor/face_toolkit/egp/spatial_graph.h"

#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {
namespace {

using Mask = egp_SpatialGraph::Mask;

// Sets each selected node to move(position in the source); returns whether that was every node.
template <class Move>
bool moveSelected(egp_SpatialGraph& graph, const egp_SpatialGraph& source, Mask mask, Move move) {
  bool movedAll = true;
  for (int32_t i = 0; i < graph.nodeCount(); ++i) {
    egp_SpatialNode& node = graph.node(i);
    if (node.isSelectedBy(mask)) {
      node.posE = move(source.node(i).posE);
    } else {
      movedAll = false;
    }
  }
  return movedAll;
}

// Moves the selected nodes by a map whose linear part is `mat`; the others follow the source.
template <class Move>
egp_SpatialGraph& moveAffinely(egp_SpatialGraph& graph, const egp_SpatialGraph& source, Mask mask,
                               const ets_Float3DMat& mat, Move move) {
  for (int32_t i = 0; i < graph.nodeCount(); ++i) graph.node(i).posE = source.node(i).posE;
  if (moveSelected(graph, graph, mask, move)) graph.principalMatE = mat * source.principalMatE;
  return graph;
}

template <class Move>
ets_Float3DMat withMovedColumns(const ets_Float3DMat& mat, Move move) {
  return ets_Float3DMat::fromRows(move(mat.column(0)), move(mat.column(1)), move(mat.column(2)))
      .transposed();
}

int32_t topmostIndex(const ets_Float2DVecArr& points) {
  int32_t top = 0;
  for (int32_t i = points.size() - 1; i > 0; --i) {
    if (points[i].y < points[top].y) top = i;
  }
  return top;
}

// The point that is reached from `current` with the least turn away from `direction`, which becomes
// the direction of that step; -1 when no point lies elsewhere. A point straight behind counts too:
// with the best cosine starting at -1 it would be passed over, and the hull of points on one line
// would end at its first point.
int32_t nextHullIndex(const ets_Float2DVecArr& points, int32_t current, ets_Float2DVec& direction) {
  const ets_Float2DVec previous = direction;
  float bestCosine = std::numeric_limits<float>::lowest();
  int32_t next = -1;
  for (int32_t i = points.size() - 1; i >= 0; --i) {
    ets_Float2DVec step = points[i] - points[current];
    if (step.x == 0 && step.y == 0) continue;
    const float cosine = previous * step.normalize();
    if (cosine > bestCosine) {
      bestCosine = cosine;
      next = i;
      direction = step;
    }
  }
  return next;
}

// The sum and count of the non-zero pixels on the square ring at distance `radius` from (x, y);
// false when the ring lies wholly outside the image.
template <class Pixel>
bool addRing(const eim_TmplImage<Pixel>& image, int32_t x, int32_t y, int32_t radius, float& sum,
             int32_t& count) {
  bool inside = false;
  const auto visit = [&](int32_t px, int32_t py) {
    if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) return;
    inside = true;
    const Pixel value = image.at(px, py);
    if (value == 0) return;
    sum += static_cast<float>(value);
    ++count;
  };
  if (radius == 0) {
    visit(x, y);
    return inside;
  }
  for (int32_t px = x - radius; px <= x + radius; ++px) {
    visit(px, y - radius);
    visit(px, y + radius);
  }
  for (int32_t py = y - radius + 1; py < y + radius; ++py) {
    visit(x - radius, py);
    visit(x + radius, py);
  }
  return inside;
}

template <class Pixel>
void importDepths(egp_SpatialGraph& graph, const eim_TmplImage<Pixel>& image, float factor,
                  int32_t minAveragePixels) {
  for (egp_SpatialNode& node : graph.nodes()) {
    // A node off the picture finds no pixel on its first ring already. A NaN position, or one
    // beyond the integers, counts as off it too, where truncating it would be undefined.
    const float truncatedX = std::trunc(node.posE.x);
    const float truncatedY = std::trunc(node.posE.y);
    if (!(truncatedX >= 0 && truncatedX < static_cast<float>(image.width()) && truncatedY >= 0 &&
          truncatedY < static_cast<float>(image.height()))) {
      node.posE.z = 0;
      continue;
    }
    const auto x = static_cast<int32_t>(truncatedX);
    const auto y = static_cast<int32_t>(truncatedY);
    float sum = 0;
    int32_t count = 0;
    for (int32_t radius = 0; addRing(image, x, y, radius, sum, count); ++radius) {
      if (count >= minAveragePixels) break;
    }
    node.posE.z = count > 0 ? sum / static_cast<float>(count) * factor : 0;
  }
}

}  // namespace

ets_Float3DVec egp_SpatialGraph::center(Mask mask) const {
  ets_Float3DVec sum;
  int32_t count = 0;
  for (const egp_SpatialNode& node : nodes()) {
    if (!node.isSelectedBy(mask)) continue;
    sum += node.posE;
    ++count;
  }
  return count == 0 ? sum : sum * static_cast<float>(1.0 / count);
}

ets_FloatRect egp_SpatialGraph::boundingBox(Mask mask) const {
  return cluster2D(mask).boundingBox();
}

// Gift wrapping. The walk ends when it meets itself, which need not be at its start.
ets_FloatPolygon egp_SpatialGraph::convexHull() const {
  ets_FloatPolygon hull;
  const ets_Float2DVecArr points = positionArr();
  if (points.empty()) return hull;

  ebs_IntArr walk;
  ets_Float2DVec direction(1, 0);
  int32_t next = topmostIndex(points);
  while (next >= 0 && !walk.contains(next)) {
    walk.append(next);
    next = nextHullIndex(points, next, direction);
  }
  for (int32_t i = next < 0 ? 0 : walk.index(next); i < walk.size(); ++i) {
    hull.append(points[walk[i]]);
  }
  return hull;
}

float egp_SpatialGraph::principalAngle() const {
  return ets_Float3DMat(principalMatE).normalizeColumns().inPlaneAngle();
}

egp_SpatialGraph& egp_SpatialGraph::translate3D(ets_Float3DVec offset, Mask mask) {
  moveSelected(*this, *this, mask, [&](const ets_Float3DVec& p) { return p + offset; });
  return *this;
}

egp_SpatialGraph& egp_SpatialGraph::translate2D(const ets_Float2DVec& offset, Mask mask) {
  return translate3D(ets_Float3DVec(offset), mask);
}

egp_SpatialGraph& egp_SpatialGraph::transform(const ets_Float3DAlt& alt,
                                              const egp_SpatialGraph& source, Mask mask) {
  if (!hasEqualRawPart(source)) *this = source;
  return moveAffinely(*this, source, mask, alt.mat,
                      [&](const ets_Float3DVec& p) { return alt.apply(p); });
}

egp_SpatialGraph& egp_SpatialGraph::rotate(const ets_Float3DMat& mat, ets_Float3DVec center,
                                           const egp_SpatialGraph& source, Mask mask) {
  return moveAffinely(*this, source, mask, mat,
                      [&](const ets_Float3DVec& p) { return center + mat * (p - center); });
}

egp_SpatialGraph& egp_SpatialGraph::scale(float factor, ets_Float3DVec center,
                                          const egp_SpatialGraph& source, Mask mask) {
  return moveAffinely(*this, source, mask, ets_Float3DMat::scaling(factor),
                      [&](const ets_Float3DVec& p) { return (p - center) * factor + center; });
}

egp_SpatialGraph& egp_SpatialGraph::rotateXY(double angle, ets_Float3DVec center,
                                             const egp_SpatialGraph& source, Mask mask) {
  const double sine = std::sin(angle);
  const double cosine = std::cos(angle);
  const auto turn = [&](const ets_Float3DVec& p) {
    const ets_Double2DVec d = ets_Double2DVec(p.xy()) - ets_Double2DVec(center.xy());
    return ets_Float3DVec(center.x + d.x * cosine - d.y * sine,
                          center.y + d.x * sine + d.y * cosine, p.z);
  };
  if (moveSelected(*this, source, mask, turn)) {
    principalMatE = ets_Float3DMat().setZRotation(angle) * source.principalMatE;
  }
  return *this;
}

egp_SpatialGraph& egp_SpatialGraph::map(const ets_VectorMap3D& pointMap, Mask mask) {
  const auto move = [&](const ets_Float3DVec& p) { return pointMap.apply(p); };
  if (moveSelected(*this, *this, mask, move)) principalMatE = withMovedColumns(principalMatE, move);
  return *this;
}

egp_SpatialGraph& egp_SpatialGraph::mapXY(const ets_VectorMap2D& pointMap, Mask mask) {
  const auto flat = [&](const ets_Float3DVec& p) { return ets_Float3DVec(pointMap.apply(p.xy())); };
  if (moveSelected(*this, *this, mask, flat)) {
    principalMatE = withMovedColumns(principalMatE, [&](const ets_Float3DVec& column) {
      return flat(column) + ets_Float3DVec(0, 0, column.z);
    });
  }
  return *this;
}

egp_SpatialGraph& egp_SpatialGraph::mapRectToSize(const egp_SpatialGraph& source,
                                                  const ets_IntRect& rect, int32_t width,
                                                  int32_t height) {
  if (!hasEqualRawPart(source)) *this = source;
  principalMatE = source.principalMatE;
  const float scaleX = static_cast<float>(width) / rect.width();
  const float scaleY = static_cast<float>(height) / rect.height();
  for (int32_t i = 0; i < nodeCount(); ++i) {
    const ets_Float3DVec p = source.node(i).posE;
    node(i).posE = ets_Float3DVec((p.x - rect.x1()) * scaleX, (p.y - rect.y1()) * scaleY,
                                  p.z * (scaleX + scaleY) * 0.5f);
  }
  return *this;
}

egp_SpatialGraph& egp_SpatialGraph::import(const eim_Image& depths, float factor,
                                           int32_t minAveragePixels) {
  if (minAveragePixels < 1) {
    throw ert_RangeError(
        "egp_SpatialGraph::import( const eim_Image&, float, int32 ): minAveragePixelsA < 1");
  }
  if (const auto* bytes = ebs_cast<eim_ByteImage>(&depths)) {
    importDepths(*this, *bytes, factor, minAveragePixels);
  } else if (const auto* floats = ebs_cast<eim_FloatImage>(&depths)) {
    importDepths(*this, *floats, factor, minAveragePixels);
  } else {
    ebs_String name;
    throw ert_Error(
        "egp_SpatialGraph::import( const eim_Image&, float, int32 ): unhandled image type: %s",
        (name << depths.imageType()).c_str());
  }
  return *this;
}

}  // namespace pictor
