#include "pictor/export/jpeg/jpeg_writer.h"

#include <algorithm>

#include "base/bytes.h"

namespace pictor::jpeg {
namespace {

enum Marker : uint8_t {
  kStartOfFrame = 0xC0,
  kHuffmanTable = 0xC4,
  kStartOfImage = 0xD8,
  kEndOfImage = 0xD9,
  kStartOfScan = 0xDA,
  kQuantizationTables = 0xDB,
  kJfifHeader = 0xE0,
};

// 64 codes of at most 27 bits, every byte of them stuffed, and the bits held over.
constexpr size_t kMaxBlockBytes = 512;

// Packs bits from the most significant down. A copy of the writer's state that fits in registers.
struct BitPacker {
  // Takes up to 32 bits.
  void Put(uint32_t value, int length) {
    bits = bits << length | value;
    count += length;
    if (count < 32) return;
    const auto word = static_cast<uint32_t>(bits >> (count - 32));
    const bool has_ff_byte = ((~word - 0x01010101) & word & 0x80808080) != 0;
    if (has_ff_byte) return PutWholeBytes();
    base::StoreLittleEndian(__builtin_bswap32(word), out);
    out += 4;
    count -= 32;
  }

  // A zero after 0xFF tells it from a marker.
  void PutWholeBytes() {
    for (; count >= 8; count -= 8) {
      const auto byte = static_cast<uint8_t>(bits >> (count - 8));
      *out++ = static_cast<char>(byte);
      if (byte == 0xFF) *out++ = 0;
    }
  }

  char* out;
  uint64_t bits;
  int count;
};

uint8_t High(int value) { return value >> 8; }
uint8_t Low(int value) { return value & 0xFF; }

}  // namespace

JpegWriter::JpegWriter(const FrameHeader& header) {
  WriteHeader(header);
  length_ = bytes_.size();
  for (int table = 0; table < kTableCount; ++table) {
    for (const TableClass type : {kDc, kAc}) {
      codes_[table][type] = AssignCodes(header.huffman[table][type]);
    }
  }
  Reserve(static_cast<size_t>(header.width) * header.height / 4);
}

void JpegWriter::WriteHeader(const FrameHeader& header) {
  WriteSegment(kStartOfImage, {});
  // Version 1.01, square pixels of no given size, no thumbnail.
  WriteSegment(kJfifHeader, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});

  std::vector<uint8_t> steps;
  for (int table = 0; table < kTableCount; ++table) {
    steps.push_back(table);
    for (const int position : kZigzag) steps.push_back(header.steps[table][position]);
  }
  WriteSegment(kQuantizationTables, steps);

  const uint8_t luma_sampling = 0x11 * header.luma_blocks_per_side;
  WriteSegment(kStartOfFrame,
               {8, High(header.height), Low(header.height), High(header.width), Low(header.width),
                kComponentCount,      // Then each one's id, sampling and quantisation table.
                1, luma_sampling, 0,  // Y
                2, 0x11, 1,           // Cb
                3, 0x11, 1});         // Cr

  for (int table = 0; table < kTableCount; ++table) {
    for (const TableClass type : {kDc, kAc}) {
      const HuffmanSpec& spec = header.huffman[table][type];
      std::vector<uint8_t> payload = {Low(type << 4 | table)};
      payload.insert(payload.end(), spec.counts.begin(), spec.counts.end());
      payload.insert(payload.end(), spec.symbols.begin(), spec.symbols.end());
      WriteSegment(kHuffmanTable, payload);
    }
  }

  // Each component's id and Huffman tables; then all coefficients, at full precision.
  WriteSegment(kStartOfScan, {kComponentCount, 1, 0x00, 2, 0x11, 3, 0x11, 0, kBlockSize - 1, 0});
}

void JpegWriter::WriteSegment(uint8_t marker, const std::vector<uint8_t>& payload) {
  bytes_ += {'\xFF', static_cast<char>(marker)};
  if (payload.empty()) return;
  const int length = payload.size() + 2;
  bytes_ += {static_cast<char>(High(length)), static_cast<char>(Low(length))};
  bytes_.append(payload.begin(), payload.end());
}

// The room is checked before each block for the most that one block can take, and grows at least
// twice over; how the buffer grows shows only in the memory it takes, never in the bytes written.
void JpegWriter::Reserve(size_t extra_bytes) {
  if (bytes_.size() - length_ >= extra_bytes) return;
  bytes_.resize(std::max(length_ + extra_bytes, 2 * bytes_.size()));
}

void JpegWriter::WriteBlock(const BlockRecord& block, const AcItem* items) {
  Reserve(kMaxBlockBytes);
  BitPacker packer{&bytes_[length_], pending_bits_, pending_count_};
  const auto& codes = codes_[block.table];
  ForEachSymbol(block, items, [&](TableClass type, int symbol, CodedValue value) {
    const HuffmanCode code = codes[type][symbol];
    packer.Put(code.bits << value.size | value.bits, code.length + value.size);
  });
  length_ = packer.out - bytes_.data();
  pending_bits_ = packer.bits;
  pending_count_ = packer.count;
}

std::string JpegWriter::TakeJpegBuffer() {
  Reserve(kMaxBlockBytes);
  BitPacker packer{&bytes_[length_], pending_bits_, pending_count_};
  packer.Put(0x7F, 7);  // Completes the last byte with ones.
  packer.PutWholeBytes();
  bytes_.resize(packer.out - bytes_.data());
  WriteSegment(kEndOfImage, {});
  return std::move(bytes_);
}

}  // namespace pictor::jpeg
