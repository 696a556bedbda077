// Typed element access to a pipeline's arguments and intermediates.
#pragma once

#include <array>
#include <cstddef>

namespace pictor::pipelines {

inline constexpr int kMaxDimensions = 4;

// Where the elements of an image lie. Unused dimensions have minimum and stride 0.
struct Layout {
  std::array<int, kMaxDimensions> min = {};
  std::array<ptrdiff_t, kMaxDimensions> stride = {};
};

// Addresses elements by absolute coordinates and checks nothing: the frame has made sure that the
// required region is there. Inner loops take a pointer from at() and walk along the row.
template <class T>
class View {
 public:
  View() = default;
  View(T* host, const Layout& layout) : host_(host), layout_(layout) {}

  operator View<const T>() const { return {host_, layout_}; }

  T* at(int x, int y = 0, int c = 0, int w = 0) const {
    return host_ + (Offset(0, x) + Offset(1, y) + Offset(2, c) + Offset(3, w));
  }
  T& operator()(int x, int y = 0, int c = 0, int w = 0) const { return *at(x, y, c, w); }

  ptrdiff_t stride(int dimension) const { return layout_.stride[dimension]; }

  // Channel `c` as a two-dimensional image.
  View Plane(int c) const {
    return {host_ + Offset(2, c),
            {{layout_.min[0], layout_.min[1]}, {layout_.stride[0], layout_.stride[1]}}};
  }

 private:
  ptrdiff_t Offset(int dimension, int coordinate) const {
    return (ptrdiff_t{coordinate} - layout_.min[dimension]) * layout_.stride[dimension];
  }

  T* host_ = nullptr;
  Layout layout_;
};

}  // namespace pictor::pipelines
