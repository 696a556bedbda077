// The byte coders of the pre-image library: a Huffman coder that sends its own code tree, and a
// run-length coder with an escape byte. Both end their output with the sum of the uncompressed
// bytes (mod 2^32), which the decoders check. All numbers are little-endian.
//
// Huffman stream: N (uint32); for N > 0 the count S of distinct bytes less 1; for S = 1 the one
// byte value and nothing more; otherwise a table of 2(S - 1) entries (two per internal node of the
// code tree, the root's first, the node at position p owning entries 2p and 2p + 1), one leaf flag
// bit per entry, the code bits of the N bytes, and the sum.
//
// Run-length stream: N (uint32), the escape byte E, tokens (a byte other than E stands for itself,
// E k v for k + 1 copies of v), and the sum.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"

namespace pictor {

// The longest single-valued Huffman stream either side accepts. Such a stream carries nothing but
// its length, so without a bound six bytes could demand gigabytes.
constexpr int32_t vpi_kMaxUniformHuffmanLength = 1 << 24;

// Throws ert_Error "encoding error" for a single-valued input longer than the bound above.
void vpi_huffmanEncode(const ebs_ByteArr& in, ebs_ByteArr& out);
// Throws ert_Error "invalid header", "parse error" or "checksum error"; `out` then holds partial
// data. Lengths are checked against the input before they size anything.
void vpi_huffmanDecode(const ebs_ByteArr& in, ebs_ByteArr& out);

void vpi_rlEncode(const ebs_ByteArr& in, ebs_ByteArr& out);
ebs_ByteArr vpi_rlEncode(const ebs_ByteArr& in);
// Throws ert_Error "decoding error (input maybe corrupt)" or "checksum error".
void vpi_rlDecode(const ebs_ByteArr& in, ebs_ByteArr& out);
ebs_ByteArr vpi_rlDecode(const ebs_ByteArr& in);

// A 32-bit value stored as (value - 0x7F7F7F80) mod 2^32, least significant byte first, at the
// bytes 0, stride, 2 stride and 3 stride: small values become bytes near 0x80.
void vpi_writeBiased32(int32_t value, uint8_t* bytes, int32_t stride);
int32_t vpi_readBiased32(const uint8_t* bytes, int32_t stride);

}  // namespace pictor
