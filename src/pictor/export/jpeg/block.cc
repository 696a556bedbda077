#include "pictor/export/jpeg/block.h"

namespace pictor::jpeg {
namespace {

// Fractions of 2^16.
constexpr int16_t kTan1 = 13036;           // tan(pi / 16)
constexpr int16_t kTan2 = 27146;           // tan(2 pi / 16)
constexpr int16_t kTan3MinusOne = -21746;  // tan(3 pi / 16) - 1
constexpr int16_t kHalfCos4 = 23170;       // cos(4 pi / 16) / 2

// cos(k pi / 16) for k = 1 to 7, times the factor that the column pass leaves out of that row.
constexpr int16_t kRowCosines[kBlockSide][7] = {
    {22725, 21407, 19266, 16384, 12873, 8867, 4520},
    {31521, 29692, 26722, 22725, 17855, 12299, 6270},
    {29692, 27969, 25172, 21407, 16819, 11585, 5906},
    {26722, 25172, 22654, 19266, 15137, 10426, 5315},
    {22725, 21407, 19266, 16384, 12873, 8867, 4520},
    {26722, 25172, 22654, 19266, 15137, 10426, 5315},
    {29692, 27969, 25172, 21407, 16819, 11585, 5906},
    {31521, 29692, 26722, 22725, 17855, 12299, 6270},
};

// All operands of the column pass fit 16 bits, which lets eight columns share one register.
int16_t Times(int16_t fraction, int16_t value) { return fraction * value >> 16; }

void TransformColumns(Block& block) {
  for (int column = 0; column < kBlockSide; ++column) {
    const auto x = [&](int row) -> int16_t& { return block[row * kBlockSide + column]; };
    const int16_t sum07 = x(0) + x(7), difference07 = x(0) - x(7);
    const int16_t sum16 = x(1) + x(6), difference16 = x(1) - x(6);
    const int16_t sum25 = x(2) + x(5), difference25 = x(2) - x(5);
    const int16_t sum34 = x(3) + x(4), difference34 = x(3) - x(4);

    const int16_t a = 8 * (sum07 - sum34), b = 8 * (sum16 - sum25);
    const int16_t c = 8 * (sum07 + sum34), d = 8 * (sum16 + sum25);
    x(0) = c + d;
    x(4) = c - d;
    x(2) = a + Times(kTan2, b);
    x(6) = Times(kTan2, a) - b;

    const int16_t u = Times(kHalfCos4, 16 * (difference16 - difference25));
    const int16_t w = Times(kHalfCos4, 16 * (difference16 + difference25));
    const int16_t p = 8 * difference34 - u, q = 8 * difference34 + u;
    const int16_t r = 8 * difference07 - w, s = 8 * difference07 + w;
    // The ones make up for the products being rounded down.
    x(1) = s + Times(kTan1, q) + 1;
    x(7) = Times(kTan1, s) - q;
    x(3) = r - (p + Times(kTan3MinusOne, p) + 1);
    x(5) = p + r + Times(kTan3MinusOne, r);
  }
}

void TransformRow(const int16_t (&cos)[7], int16_t* x) {
  const int r = x[0] + x[7], u = x[1] + x[6], v = x[2] + x[5], t = x[3] + x[4];
  const int d = x[0] - x[7], e = x[1] - x[6], m = x[2] - x[5], l = x[3] - x[4];
  x[0] = cos[3] * (r + t + u + v) >> 16;
  x[4] = cos[3] * (r + t - u - v) >> 16;
  x[2] = ((u - v) * cos[5] + (r - t) * cos[1]) >> 16;
  x[6] = ((r - t) * cos[5] - (u - v) * cos[1]) >> 16;
  x[1] = (d * cos[0] + e * cos[2] + m * cos[4] + l * cos[6]) >> 16;
  x[3] = (d * cos[2] - e * cos[6] - m * cos[0] - l * cos[4]) >> 16;
  x[5] = (d * cos[4] - e * cos[0] + m * cos[6] + l * cos[2]) >> 16;
  x[7] = (d * cos[6] - e * cos[4] + m * cos[2] - l * cos[0]) >> 16;
}

}  // namespace

void ForwardDct(Block* block) {
  TransformColumns(*block);
  for (int row = 0; row < kBlockSide; ++row) {
    TransformRow(kRowCosines[row], &(*block)[row * kBlockSide]);
  }
}

}  // namespace pictor::jpeg
