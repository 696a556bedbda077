// Diagnostic drawing of a spatial graph.
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/egr/graphics.h"

namespace pictor {
namespace {

struct Colour {
  int32_t red;
  int32_t green;
  int32_t blue;
};

constexpr Colour kEdgeColour = {0, 64, 192};
constexpr Colour kAxisColours[] = {{255, 0, 0}, {0, 255, 0}, {0, 255, 255}};
constexpr float kAxisLengthPixels = 32;

// Boxes up to this width get the smaller dots.
constexpr int32_t kSmallBoxPixels = 64;

Colour colourOf(const egp_SpatialNode& node) {
  if (node.bfE.test(0)) return {255, 0, 0};
  if (node.bfE.test(1)) return {255, 255, 0};
  if (node.bfE.test(30)) return {255, 0, 255};
  return {0, 255, 0};
}

void setColour(const egr_Graphics& graphics, const Colour& colour) {
  graphics.ptr()->setColor(colour.red, colour.green, colour.blue);
}

ets_Int2DVec nearestPixel(double x, double y) {
  return ets_Int2DVec(ets_Double2DVec(std::floor(x + 0.5), std::floor(y + 0.5)));
}

// pixelOf(position) says where a node is drawn.
template <class PixelOf>
void paintEdgesAndNodes(const egp_SpatialGraph& graph, const egr_Graphics& graphics, int32_t radius,
                        PixelOf pixelOf) {
  setColour(graphics, kEdgeColour);
  for (const egp_Edge& edge : graph.edges()) {
    const ets_Int2DVec from = pixelOf(graph.node(edge.index1E).posE);
    const ets_Int2DVec to = pixelOf(graph.node(edge.index2E).posE);
    graphics.drawLine(from.x, from.y, to.x, to.y);
  }
  for (const egp_SpatialNode& node : graph.nodes()) {
    const ets_Int2DVec pixel = pixelOf(node.posE);
    setColour(graphics, colourOf(node));
    graphics.drawDot(pixel.x, pixel.y, radius);
  }
}

}  // namespace

void egp_SpatialGraph::paint(const egr_Graphics& graphics, int32_t x, int32_t y) const {
  // A graph without nodes spaces them by 0 over 1 rather than 0 over 0, whose not-a-number
  // could not be made an integer; it draws nothing either way.
  const double nodeSpacing = std::sqrt(boundingBox().area() / std::max(nodeCount(), 1));
  const int32_t radius = std::clamp(base::SaturatingCast<int32_t>(nodeSpacing * 0.25), 1, 2);
  paintEdgesAndNodes(*this, graphics, radius, [&](const ets_Float3DVec& p) {
    return ets_Int2DVec(x, y) + nearestPixel(p.x, p.y);
  });
}

void egp_SpatialGraph::paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                             int32_t height) const {
  const ets_IntRect bounds(boundingBox());
  if (bounds.width() < 2 || bounds.height() < 2) {
    ert_printMessage(
        "egp_SpatialGraph::paint( const egr_Graphics&, int32, int32, int32, bool ): width (%d) or "
        "height (%d) of bounding box illegal, unable to expand",
        bounds.width(), bounds.height());
    return;
  }
  const double scaleX = (width - 1.0) / (bounds.width() - 1);
  const double scaleY = (height - 1.0) / (bounds.height() - 1);
  const int32_t radius = width <= kSmallBoxPixels ? 1 : 2;
  paintEdgesAndNodes(*this, graphics, radius, [&](const ets_Float3DVec& p) {
    return ets_Int2DVec(x, y) +
           nearestPixel(scaleX * (p.x - bounds.x1()), scaleY * (p.y - bounds.y1()));
  });
}

void egp_SpatialGraph::paintPrincipalAxes(int32_t x, int32_t y,
                                          const egr_Graphics& graphics) const {
  const ets_Float3DVec origin = center();
  const ets_Int2DVec from = ets_Int2DVec(x, y) + nearestPixel(origin.x, origin.y);
  for (int32_t axis = 0; axis < 3; ++axis) {
    const ets_Float3DVec tip = origin + principalMatE.column(axis) * kAxisLengthPixels;
    const ets_Int2DVec to = ets_Int2DVec(x, y) + nearestPixel(tip.x, tip.y);
    setColour(graphics, kAxisColours[axis]);
    graphics.drawLine(from.x, from.y, to.x, to.y);
  }
}

}  // namespace pictor
