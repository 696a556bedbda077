// The library's own baseline JPEG encoder, which can fit both its quantisation steps and its
// Huffman tables to the image. Calls share no state.
#pragma once

#include <string>

#include "pictor/export/jpeg/mcu_loader.h"

namespace pictor::jpeg {

// The header holds each side in 16 bits.
inline constexpr int kMaxSide = 65535;

// Methods that differ only in what they keep give the same file, trading memory for time.
//
//   method   steps     Huffman tables   keeps
//   0        quality   standard         nothing
//   1        quality   fitted           symbols
//   2        quality   fitted           nothing
//   3        fitted    standard         coefficients
//   4        fitted    fitted           coefficients and symbols
//   5        fitted    fitted           symbols
inline constexpr int kMethodCount = 6;
inline constexpr int kSmallestAndFastestMethod = 4;

// A JFIF file of the image, at a quality of 0 to 100. Empty when the image has no pixels, a side
// above kMaxSide or too short a stride, or when there is no such method.
//
// The pixels are read in a bitmap's own order, red first, so that a caller need not turn its
// bitmap into blue-first order for the encoder; the file comes back as a string that owns its
// bytes, so there is no buffer for the caller to free and no size to hand back beside it. The
// 4:4:4 layout is a subsampling of the one encoder, not an encoder of its own: the two differ
// only in how an MCU is cut into blocks.
std::string EncodeSimpleJPEG(const RgbaImage& image, int quality, int method,
                             Subsampling subsampling);

}  // namespace pictor::jpeg
