#include "pictor/export/jpeg/simple_encoder.h"

#include <vector>

#include "pictor/export/jpeg/adaptive_quantization.h"
#include "pictor/export/jpeg/jpeg_writer.h"

namespace pictor::jpeg {
namespace {

struct Method {
  bool adapt_steps;
  bool fit_huffman_tables;
  bool keep_coefficients;
  bool keep_symbols;
};

constexpr Method kMethods[kMethodCount] = {
    {false, false, false, false}, {false, true, false, true}, {false, true, false, false},
    {true, false, true, false},   {true, true, true, true},   {true, true, false, true},
};

// By table: coarser chroma shows sooner than coarser luma.
constexpr int kMaxStepIncrease[kTableCount] = {12, 1};

// Encodes one image in up to three passes: over its coefficients for the steps, over its symbols
// for the Huffman tables, and over its symbols again to write them. A pass reuses what an earlier
// one has kept, and otherwise computes it anew.
class SimpleJPEGEncoder {
 public:
  SimpleJPEGEncoder(const RgbaImage& image, int quality, Method method, Subsampling subsampling)
      : loader_(image, subsampling),
        method_(method),
        header_{image.width,
                image.height,
                loader_.luma_blocks_per_side(),
                {StepsForQuality(0, quality), StepsForQuality(1, quality)},
                StandardHuffmanSpecs()} {}

  std::string Encode() {
    if (method_.adapt_steps) AdaptStepsToImage();
    if (method_.fit_huffman_tables) FitHuffmanTables();
    JpegWriter writer(header_);
    ForEachQuantizedBlock(
        [&](const BlockRecord& block, const AcItem* items) { writer.WriteBlock(block, items); });
    return writer.TakeJpegBuffer();
  }

 private:
  void AdaptStepsToImage() {
    std::vector<CoefficientHistogram> histograms(kTableCount);
    std::vector<Block> kept;
    if (method_.keep_coefficients) kept.reserve(BlockCount());
    ForEachTransformedBlock([&](int component, const Block& coefficients) {
      histograms[TableOf(component)].Add(coefficients);
      if (method_.keep_coefficients) kept.push_back(coefficients);
    });
    coefficients_ = std::move(kept);
    // Each table is fitted from its own histogram alone, so the order of the two does not matter.
    for (int table = 0; table < kTableCount; ++table) {
      AdaptSteps(histograms[table], kMaxStepIncrease[table], &header_.steps[table]);
    }
  }

  void FitHuffmanTables() {
    PerHuffmanTable<SymbolCounts> counts{};
    std::vector<BlockRecord> kept;
    if (method_.keep_symbols) kept.reserve(BlockCount());
    ForEachQuantizedBlock([&](const BlockRecord& block, const AcItem* items) {
      ForEachSymbol(block, items, [&](TableClass type, int symbol, CodedValue) {
        ++counts[block.table][type][symbol];
      });
      if (!method_.keep_symbols) return;
      kept.push_back(block);
      // The kept items grow as a vector does; only the capacity differs from growing in steps of
      // 8192 entries, and nothing reads it.
      items_.insert(items_.end(), items, items + block.item_count);
    });
    records_ = std::move(kept);
    if (method_.keep_symbols) coefficients_ = std::vector<Block>();
    for (int table = 0; table < kTableCount; ++table) {
      for (const TableClass type : {kDc, kAc}) {
        header_.huffman[table][type] = OptimalHuffmanSpec(counts[table][type]);
      }
    }
  }

  // Calls visit(component, coefficients) in coding order.
  template <typename Visit>
  void ForEachTransformedBlock(Visit visit) const {
    const int blocks_per_mcu = loader_.blocks_per_mcu();
    Block fresh[McuLoader::kMaxBlocksPerMcu];
    for (size_t mcu = 0; mcu < loader_.mcu_count(); ++mcu) {
      const Block* blocks = fresh;
      if (coefficients_.empty()) {
        loader_.LoadMcuBlocks(mcu, fresh);
        for (int i = 0; i < blocks_per_mcu; ++i) ForwardDct(&fresh[i]);
      } else {
        blocks = &coefficients_[mcu * blocks_per_mcu];
      }
      for (int i = 0; i < blocks_per_mcu; ++i) visit(loader_.ComponentOfBlock(i), blocks[i]);
    }
  }

  // Calls visit(record, items) in coding order.
  template <typename Visit>
  void ForEachQuantizedBlock(Visit visit) const {
    if (!records_.empty()) {
      const AcItem* items = items_.data();
      for (const BlockRecord& block : records_) {
        visit(block, items);
        items += block.item_count;
      }
      return;
    }
    Quantizer quantizers[kComponentCount] = {
        {0, header_.steps[0]}, {1, header_.steps[1]}, {1, header_.steps[1]}};
    ForEachTransformedBlock([&](int component, const Block& coefficients) {
      AcItem items[kBlockSize - 1];
      visit(quantizers[component].Quantize(coefficients, items), items);
    });
  }

  size_t BlockCount() const {
    return static_cast<size_t>(loader_.mcu_count()) * loader_.blocks_per_mcu();
  }

  const McuLoader loader_;
  const Method method_;
  FrameHeader header_;

  // Those of the whole image, or empty.
  std::vector<Block> coefficients_;
  std::vector<BlockRecord> records_;
  std::vector<AcItem> items_;
};

bool IsValidSide(int side) { return side > 0 && side <= kMaxSide; }

}  // namespace

std::string EncodeSimpleJPEG(const RgbaImage& image, int quality, int method,
                             Subsampling subsampling) {
  if (image.pixels == nullptr || !IsValidSide(image.width) || !IsValidSide(image.height) ||
      image.stride < image.width * RgbaImage::kPixelBytes || method < 0 || method >= kMethodCount) {
    return {};
  }
  return SimpleJPEGEncoder(image, quality, kMethods[method], subsampling).Encode();
}

}  // namespace pictor::jpeg
