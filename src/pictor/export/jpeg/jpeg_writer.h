// The bytes of a baseline JFIF file: its marker segments and its one entropy-coded scan.
#pragma once

#include <array>
#include <string>

#include "pictor/export/jpeg/huffman.h"
#include "pictor/export/jpeg/quantizer.h"

namespace pictor::jpeg {

// Calls emit(table class, symbol, value) for each symbol that codes the block, in order.
template <typename Emit>
void ForEachSymbol(const BlockRecord& block, const AcItem* items, Emit emit) {
  emit(kDc, block.dc_difference.size, block.dc_difference);
  for (const AcItem* item = items; item != items + block.item_count; ++item) {
    int run = item->run;
    for (; run >= 16; run -= 16) emit(kAc, kSixteenZeros, CodedValue{});
    emit(kAc, run << 4 | item->value.size, item->value);
  }
  if (block.ends_in_zeros) emit(kAc, kEndOfBlock, CodedValue{});
}

// What a decoder must know before the scan.
struct FrameHeader {
  int width;
  int height;
  int luma_blocks_per_side;  // Of an MCU.
  std::array<QuantSteps, kTableCount> steps;
  PerHuffmanTable<HuffmanSpec> huffman;
};

class JpegWriter {
 public:
  // Writes all that precedes the scan.
  explicit JpegWriter(const FrameHeader& header);

  void WriteBlock(const BlockRecord& block, const AcItem* items);

  // Ends the file and gives it away.
  std::string TakeJpegBuffer();

 private:
  void WriteHeader(const FrameHeader& header);
  void WriteSegment(uint8_t marker, const std::vector<uint8_t>& payload);
  void Reserve(size_t extra_bytes);

  PerHuffmanTable<HuffmanCodes> codes_;
  std::string bytes_;
  size_t length_ = 0;  // The bytes beyond it are free room.
  uint64_t pending_bits_ = 0;
  int pending_count_ = 0;
};

}  // namespace pictor::jpeg
