#include "pictor/pipelines/analysis/white_balance/column_transforms.h"

#include <algorithm>
#include <cmath>

namespace pictor::pipelines {
namespace {

constexpr int kN = kTransformPoints;
constexpr int kMaxLanes = kForwardColumnsPerTask;
constexpr float kSqrtHalf = 0.707106769f;

// One complex value per lane.
struct Lanes {
  float re[kMaxLanes];
  float im[kMaxLanes];
};

// A whole transform's worth of values, point-major.
struct Block {
  Lanes point[kN];
};

// z * (c + i s), each product rounded before the sum.
inline void Rotate(float c, float s, float& re, float& im) {
  const float r = re * c - im * s;
  const float i = re * s + im * c;
  re = r;
  im = i;
}

// The four-point transform of t0..t3 with w4 = direction * i, into out[0], out[step], ...
inline void FourPoint(const float t_re[4], const float t_im[4], float direction, float* out_re,
                      float* out_im, int step) {
  const float c0_re = t_re[0] + t_re[2], c0_im = t_im[0] + t_im[2];
  const float c1_re = t_re[0] - t_re[2], c1_im = t_im[0] - t_im[2];
  const float c2_re = t_re[1] + t_re[3], c2_im = t_im[1] + t_im[3];
  const float c3_re = t_re[1] - t_re[3], c3_im = t_im[1] - t_im[3];
  // direction * i * c3
  const float d_re = -(direction * c3_im);
  const float d_im = direction * c3_re;
  out_re[0] = c0_re + c2_re;
  out_im[0] = c0_im + c2_im;
  out_re[step] = c1_re + d_re;
  out_im[step] = c1_im + d_im;
  out_re[2 * step] = c0_re - c2_re;
  out_im[2 * step] = c0_im - c2_im;
  out_re[3 * step] = c1_re - d_re;
  out_im[3 * step] = c1_im - d_im;
}

// Eight-point transforms over the rows j + 16m: a[j][q] = sum over m of x[j + 16m] w8^(mq).
void RadixEightPass(const Block& in, Block& out, int lanes, float direction) {
  for (int j = 0; j < 16; ++j) {
    for (int l = 0; l < lanes; ++l) {
      float a_re[8], a_im[8];
      for (int m = 0; m < 8; ++m) {
        a_re[m] = in.point[j + 16 * m].re[l];
        a_im[m] = in.point[j + 16 * m].im[l];
      }
      // Even and odd halves, each a four-point transform.
      float e_re[4], e_im[4], o_re[4], o_im[4];
      const float even_re[4] = {a_re[0], a_re[2], a_re[4], a_re[6]};
      const float even_im[4] = {a_im[0], a_im[2], a_im[4], a_im[6]};
      const float odd_re[4] = {a_re[1], a_re[3], a_re[5], a_re[7]};
      const float odd_im[4] = {a_im[1], a_im[3], a_im[5], a_im[7]};
      FourPoint(even_re, even_im, direction, e_re, e_im, 1);
      FourPoint(odd_re, odd_im, direction, o_re, o_im, 1);
      // w8^q * o[q]: 1, sqrt(1/2) (1 + d i), d i, sqrt(1/2) (-1 + d i).
      float w_re[4], w_im[4];
      w_re[0] = o_re[0];
      w_im[0] = o_im[0];
      w_re[1] = kSqrtHalf * (o_re[1] - direction * o_im[1]);
      w_im[1] = kSqrtHalf * (direction * o_re[1] + o_im[1]);
      w_re[2] = -(direction * o_im[2]);
      w_im[2] = direction * o_re[2];
      w_re[3] = kSqrtHalf * (-o_re[3] - direction * o_im[3]);
      w_im[3] = kSqrtHalf * (direction * o_re[3] - o_im[3]);
      for (int q = 0; q < 4; ++q) {
        out.point[8 * j + q].re[l] = e_re[q] + w_re[q];
        out.point[8 * j + q].im[l] = e_im[q] + w_im[q];
        out.point[8 * j + q + 4].re[l] = e_re[q] - w_re[q];
        out.point[8 * j + q + 4].im[l] = e_im[q] - w_im[q];
      }
    }
  }
}

// The 32-point transforms of the rows j1 + 4p: b[j1][r + 8s] = sum over j2 of
// w32^(j2 r) a[j1 + 4 j2][r] w4^(j2 s). A scale rides on the twiddles and on `unit`.
void ThirtyTwoPointPass(const Twiddles& w, const Block& in, Block& out, int lanes) {
  for (int j1 = 0; j1 < 4; ++j1) {
    for (int r = 0; r < 8; ++r) {
      for (int l = 0; l < lanes; ++l) {
        float t_re[4], t_im[4];
        const Lanes& first = in.point[8 * j1 + r];
        t_re[0] = first.re[l] * w.unit;
        t_im[0] = first.im[l] * w.unit;
        for (int j2 = 1; j2 < 4; ++j2) {
          t_re[j2] = in.point[8 * (j1 + 4 * j2) + r].re[l];
          t_im[j2] = in.point[8 * (j1 + 4 * j2) + r].im[l];
          Rotate(w.cos32[j2 * r], w.sin32[j2 * r], t_re[j2], t_im[j2]);
        }
        float o_re[4], o_im[4];
        FourPoint(t_re, t_im, w.direction, o_re, o_im, 1);
        for (int s = 0; s < 4; ++s) {
          out.point[32 * j1 + r + 8 * s].re[l] = o_re[s];
          out.point[32 * j1 + r + 8 * s].im[l] = o_im[s];
        }
      }
    }
  }
}

// The whole transform: x[r + 32s] = sum over j1 of w128^(j1 r) b[j1][r] w4^(j1 s).
void HundredTwentyEightPointPass(const Twiddles& w, const Block& in, Block& out, int lanes) {
  for (int r = 0; r < 32; ++r) {
    for (int l = 0; l < lanes; ++l) {
      float t_re[4], t_im[4];
      t_re[0] = in.point[r].re[l];
      t_im[0] = in.point[r].im[l];
      for (int j1 = 1; j1 < 4; ++j1) {
        t_re[j1] = in.point[32 * j1 + r].re[l];
        t_im[j1] = in.point[32 * j1 + r].im[l];
        Rotate(w.cos128[j1 * r], w.sin128[j1 * r], t_re[j1], t_im[j1]);
      }
      float o_re[4], o_im[4];
      FourPoint(t_re, t_im, w.direction, o_re, o_im, 1);
      for (int s = 0; s < 4; ++s) {
        out.point[r + 32 * s].re[l] = o_re[s];
        out.point[r + 32 * s].im[l] = o_im[s];
      }
    }
  }
}

// Transforms `block` in place; `scratch` is a second buffer.
void TransformBlock(const Twiddles& w, Block& block, Block& scratch, int lanes) {
  RadixEightPass(block, scratch, lanes, w.direction);
  ThirtyTwoPointPass(w, scratch, block, lanes);
  HundredTwentyEightPointPass(w, block, scratch, lanes);
  block = scratch;
}

Twiddles MakeTwiddles(float direction, float scale) {
  Twiddles w;
  for (int i = 0; i < 22; ++i) {
    const double angle = 2.0 * M_PI * i / 32;
    w.cos32[i] = static_cast<float>(std::cos(angle)) * scale;
    w.sin32[i] = static_cast<float>(direction * std::sin(angle)) * scale;
  }
  for (int i = 0; i < 94; ++i) {
    const double angle = 2.0 * M_PI * i / 128;
    w.cos128[i] = static_cast<float>(std::cos(angle));
    w.sin128[i] = static_cast<float>(direction * std::sin(angle));
  }
  w.unit = scale;
  w.direction = direction;
  return w;
}

}  // namespace

Twiddles ForwardTwiddles() { return MakeTwiddles(-1.0f, 1.0f); }

Twiddles InverseTwiddles(float scale) { return MakeTwiddles(1.0f, scale); }

void TransformLanes(const Twiddles& twiddles, float* real, float* imaginary, ptrdiff_t point_stride,
                    ptrdiff_t lane_stride, int lanes) {
  Block block, scratch;
  for (int first = 0; first < lanes; first += kMaxLanes) {
    const int count = std::min(kMaxLanes, lanes - first);
    for (int n = 0; n < kN; ++n) {
      for (int l = 0; l < count; ++l) {
        const ptrdiff_t at = n * point_stride + (first + l) * lane_stride;
        block.point[n].re[l] = real[at];
        block.point[n].im[l] = imaginary[at];
      }
    }
    TransformBlock(twiddles, block, scratch, count);
    for (int n = 0; n < kN; ++n) {
      for (int l = 0; l < count; ++l) {
        const ptrdiff_t at = n * point_stride + (first + l) * lane_stride;
        real[at] = block.point[n].re[l];
        imaginary[at] = block.point[n].im[l];
      }
    }
  }
}

int forward_column_transform_task(void* /*user_context*/, int task, uint8_t* closure) {
  const auto& c = *reinterpret_cast<const ForwardColumnClosure*>(closure);
  const int first = task * kForwardColumnsPerTask;
  Block block, scratch;
  for (int n = 0; n < kN; ++n) {
    for (int l = 0; l < kForwardColumnsPerTask; ++l) {
      block.point[n].re[l] = c.plane[n * c.plane_row_stride + first + l];
      block.point[n].im[l] = 0.0f;
    }
  }
  TransformBlock(*c.twiddles, block, scratch, kForwardColumnsPerTask);
  // Z[k] + conj Z[128 - k] is twice the transform of the real column.
  for (int k = 0; k < kRealSpectrumRows; ++k) {
    const Lanes& bin = block.point[k];
    const Lanes& mirror = block.point[(kN - k) % kN];
    float* real = c.real + k * c.spectrum_row_stride + first;
    float* imaginary = c.imaginary + k * c.spectrum_row_stride + first;
    for (int l = 0; l < kForwardColumnsPerTask; ++l) {
      real[l] = bin.re[l] + mirror.re[l];
      imaginary[l] = bin.im[l] - mirror.im[l];
    }
  }
  return 0;
}

int inverse_column_transform_task(void* /*user_context*/, int task, uint8_t* closure) {
  const auto& c = *reinterpret_cast<const InverseColumnClosure*>(closure);
  const int first = task * kInverseColumnsPerTask;
  Block block, scratch;
  for (int n = 0; n < kN; ++n) {
    for (int l = 0; l < kInverseColumnsPerTask; ++l) {
      block.point[n].re[l] = c.real[n * c.row_stride + first + l];
      block.point[n].im[l] = c.imaginary[n * c.row_stride + first + l];
    }
  }
  TransformBlock(*c.twiddles, block, scratch, kInverseColumnsPerTask);
  for (int n = 0; n < kN; ++n) {
    for (int l = 0; l < kInverseColumnsPerTask; ++l) {
      c.result_real[n * c.result_row_stride + first + l] = block.point[n].re[l];
      c.result_imaginary[n * c.result_row_stride + first + l] = block.point[n].im[l];
    }
  }
  return 0;
}

}  // namespace pictor::pipelines
