#include "pictor/face_toolkit/vpi/entropy_coders.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/bytes.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {
namespace {

constexpr const char* kHuffmanEncode =
    "void vpi_huffmanEncode( const ebs_ByteArr& inA, ebs_ByteArr& outA )";
constexpr const char* kHuffmanDecode =
    "void vpi_huffmanDecode( const ebs_ByteArr& inA, ebs_ByteArr& outA )";
constexpr const char* kRlEncode = "void vpi_rlEncode( const ebs_ByteArr& inA, ebs_ByteArr& outA )";
constexpr const char* kRlDecode = "void vpi_rlDecode( const ebs_ByteArr& inA, ebs_ByteArr& outA )";

constexpr int32_t kLengthBytes = 4;
constexpr int32_t kSumBytes = 4;
// The Huffman output is reserved once with this much room beyond the input's length.
constexpr int32_t kHuffmanSlack = 1024;
// A run token E, k, v stands for at most this many bytes.
constexpr int32_t kLongestRun = 256;
constexpr int32_t kRunTokenBytes = 3;

using ByteCounts = std::array<int64_t, 256>;

ByteCounts countBytes(const ebs_ByteArr& in) {
  ByteCounts counts{};
  for (const uint8_t byte : in) ++counts[byte];
  return counts;
}

uint32_t byteSum(const uint8_t* bytes, int32_t count) {
  uint32_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += bytes[i];
  return sum;
}

// Appends to an array whose capacity was reserved by the caller.
class ByteWriter {
 public:
  explicit ByteWriter(ebs_ByteArr& out) : outE(out) {}

  void put(uint8_t byte) { outE.append(byte); }
  void putWord(uint32_t word) {
    for (int32_t i = 0; i < 4; ++i) put(static_cast<uint8_t>(word >> (8 * i)));
  }
  int32_t size() const { return outE.size(); }

 private:
  ebs_ByteArr& outE;
};

// ---- Huffman coder ----

// The code tree over nodes 0 to 2S - 2: the S symbols first, then the internal nodes in the order
// in which they were made, the root last.
struct CodeTree {
  std::vector<uint8_t> symbols;  // the byte value of symbol i, ascending
  std::vector<int32_t> child0;   // per internal node j >= S, at j - S
  std::vector<int32_t> child1;

  int32_t symbolCount() const { return static_cast<int32_t>(symbols.size()); }
  int32_t root() const { return 2 * symbolCount() - 2; }
  // Table positions count down from the root, so later nodes come first.
  int32_t position(int32_t node) const { return root() - node; }
};

CodeTree buildTree(const ByteCounts& counts) {
  CodeTree tree;
  std::vector<int64_t> weights;
  for (int32_t value = 0; value < 256; ++value) {
    if (counts[value] == 0) continue;
    tree.symbols.push_back(static_cast<uint8_t>(value));
    weights.push_back(counts[value]);
  }
  // A used node stops competing; ties go to the node found first.
  constexpr int64_t kUsed = std::numeric_limits<int32_t>::max();
  const auto lightest = [&](int32_t end, int32_t skip) {
    int32_t best = -1;
    for (int32_t i = 0; i < end; ++i) {
      if (i != skip && (best < 0 || weights[i] < weights[best])) best = i;
    }
    return best;
  };
  for (int32_t node = tree.symbolCount(); node <= tree.root(); ++node) {
    const int32_t first = lightest(node, -1);
    const int32_t second = lightest(node, first);
    tree.child0.push_back(first);
    tree.child1.push_back(second);
    weights.push_back(weights[first] + weights[second]);
    weights[first] = weights[second] = kUsed;
  }
  return tree;
}

// A code word: its bits in the order they are sent, the first in bit 0. A code of d bits takes
// at least F(d + 2) input bytes (F the Fibonacci numbers), so an input that an array can hold has
// codes of at most 44 bits.
struct CodeWord {
  uint64_t bits = 0;
  int32_t length = 0;
};
constexpr int32_t kLongestCode = 64;

// The code word of each byte value, root first.
std::array<CodeWord, 256> codeWords(const CodeTree& tree) {
  const int32_t nodes = tree.root() + 1;
  std::vector<int32_t> parent(nodes, -1);
  std::vector<bool> bitOf(nodes, false);
  for (int32_t node = tree.symbolCount(); node < nodes; ++node) {
    const int32_t k = node - tree.symbolCount();
    parent[tree.child0[k]] = node;
    parent[tree.child1[k]] = node;
    bitOf[tree.child1[k]] = true;
  }
  std::array<CodeWord, 256> words{};
  for (int32_t symbol = 0; symbol < tree.symbolCount(); ++symbol) {
    // Walking up gives the bits last first: each one moves the ones below it up by one.
    CodeWord& word = words[tree.symbols[symbol]];
    for (int32_t node = symbol; parent[node] >= 0; node = parent[node]) {
      if (word.length == kLongestCode) throw ert_Error("%s:\nencoding error", kHuffmanEncode);
      word.bits = (word.bits << 1) | uint64_t{bitOf[node]};
      ++word.length;
    }
  }
  return words;
}

void writeTable(const CodeTree& tree, ByteWriter& out) {
  const int32_t entries = 2 * (tree.symbolCount() - 1);
  std::vector<uint8_t> table(entries);
  std::vector<bool> leaf(entries);
  const auto enter = [&](int32_t entry, int32_t child) {
    leaf[entry] = child < tree.symbolCount();
    table[entry] = static_cast<uint8_t>(leaf[entry] ? tree.symbols[child] : tree.position(child));
  };
  for (int32_t node = tree.symbolCount(); node <= tree.root(); ++node) {
    const int32_t k = node - tree.symbolCount();
    enter(2 * tree.position(node), tree.child0[k]);
    enter(2 * tree.position(node) + 1, tree.child1[k]);
  }
  for (const uint8_t entry : table) out.put(entry);
  for (int32_t i = 0; i < entries; i += 8) {
    uint8_t flags = 0;
    for (int32_t bit = 0; bit < 8 && i + bit < entries; ++bit) flags |= leaf[i + bit] << bit;
    out.put(flags);
  }
}

// Bits into bytes, least significant first, refusing to pass the reserved room.
class BitWriter {
 public:
  BitWriter(ByteWriter& out, int64_t limit) : outE(out), limitE(limit) {}

  // The `length` low bits of `bits`, bit 0 first.
  void put(uint64_t bits, int32_t length) {
    while (length > 0) {
      const int32_t take = std::min(length, 8 - countE);
      pendingE |= static_cast<uint8_t>((bits & ((1u << take) - 1)) << countE);
      bits >>= take;
      length -= take;
      countE += take;
      if (countE == 8) flush();
    }
  }
  void finish() {
    if (countE > 0) flush();
  }

 private:
  void flush() {
    if (outE.size() >= limitE) throw ert_Error("%s:\nencoding error", kHuffmanEncode);
    outE.put(pendingE);
    pendingE = 0;
    countE = 0;
  }

  ByteWriter& outE;
  int64_t limitE;
  uint8_t pendingE = 0;
  int32_t countE = 0;
};

// Bits of the input from a byte on, least significant first.
class BitReader {
 public:
  BitReader(const ebs_ByteArr& in, int32_t start) : inE(in), nextE(start) {}

  bool get() {
    if (countE == 0) {
      if (nextE >= inE.size()) throw ert_Error("%s:\nparse error", kHuffmanDecode);
      currentE = inE[nextE++];
      countE = 8;
    }
    const bool bit = currentE & 1;
    currentE >>= 1;
    --countE;
    return bit;
  }
  // The byte after the last one read.
  int32_t next() const { return nextE; }

 private:
  const ebs_ByteArr& inE;
  int32_t nextE;
  uint8_t currentE = 0;
  int32_t countE = 0;
};

void checkSum(const ebs_ByteArr& in, int32_t at, const ebs_ByteArr& out, const char* signature) {
  if (int64_t{at} + kSumBytes > in.size() ||
      base::LoadLittleEndian<uint32_t>(in.data() + at) != byteSum(out.data(), out.size())) {
    throw ert_Error("%s:\nchecksum error", signature);
  }
}

// The declared length of a stream, refused when no array can hold it.
int32_t declaredLength(const ebs_ByteArr& in, const char* signature, const char* error) {
  const uint32_t length = base::LoadLittleEndian<uint32_t>(in.data());
  if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    throw ert_Error("%s:\n%s", signature, error);
  }
  return static_cast<int32_t>(length);
}

// ---- Run-length coder ----

// Calls visit(length, value) for each run of equal bytes, cut after kLongestRun.
template <class Visit>
void forEachRun(const ebs_ByteArr& in, Visit visit) {
  for (int32_t i = 0; i < in.size();) {
    int32_t length = 1;
    while (length < kLongestRun && i + length < in.size() && in[i + length] == in[i]) ++length;
    visit(length, in[i]);
    i += length;
  }
}

}  // namespace

void vpi_huffmanEncode(const ebs_ByteArr& in, ebs_ByteArr& out) {
  const int32_t length = in.size();
  out.size(0);
  const int64_t limit = int64_t{length} + kHuffmanSlack;
  out.reserve(static_cast<int32_t>(std::min<int64_t>(limit, std::numeric_limits<int32_t>::max())));
  ByteWriter writer(out);
  writer.putWord(static_cast<uint32_t>(length));
  if (length == 0) return;

  const ByteCounts counts = countBytes(in);
  const CodeTree tree = buildTree(counts);
  writer.put(static_cast<uint8_t>(tree.symbolCount() - 1));
  if (tree.symbolCount() == 1) {
    if (length > vpi_kMaxUniformHuffmanLength) {
      throw ert_Error("%s:\nencoding error", kHuffmanEncode);
    }
    writer.put(tree.symbols[0]);
    return;
  }
  writeTable(tree, writer);

  const std::array<CodeWord, 256> words = codeWords(tree);
  BitWriter bits(writer, limit);
  for (const uint8_t byte : in) bits.put(words[byte].bits, words[byte].length);
  bits.finish();
  writer.putWord(byteSum(in.data(), length));
}

void vpi_huffmanDecode(const ebs_ByteArr& in, ebs_ByteArr& out) {
  constexpr int32_t kTableStart = 5;
  if (in.size() < kLengthBytes) throw ert_Error("%s:\ninvalid header", kHuffmanDecode);
  const int32_t length = declaredLength(in, kHuffmanDecode, "invalid header");
  if (length > 0 && in.size() < kTableStart + 1) {
    throw ert_Error("%s:\ninvalid header", kHuffmanDecode);
  }
  if (length == 0) {
    out.size(0);
    return;
  }

  const int32_t symbolCount = in[4] + 1;
  if (symbolCount == 1) {
    if (length > vpi_kMaxUniformHuffmanLength) {
      throw ert_Error("%s:\ninvalid header", kHuffmanDecode);
    }
    out.sizeForOverwrite(length);
    out.fill(in[kTableStart]);
    return;
  }

  const int32_t entries = 2 * (symbolCount - 1);
  if (in.size() < entries + kTableStart) throw ert_Error("%s:\ninvalid header", kHuffmanDecode);
  const uint8_t* table = in.data() + kTableStart;
  BitReader flagBits(in, kTableStart + entries);
  std::vector<bool> leaf(entries);
  for (int32_t entry = 0; entry < entries; ++entry) leaf[entry] = flagBits.get();
  // An internal entry names the position of a node, which owns two entries of the table.
  for (int32_t entry = 0; entry < entries; ++entry) {
    if (!leaf[entry] && 2 * table[entry] + 1 >= entries) {
      throw ert_Error("%s:\ninvalid header", kHuffmanDecode);
    }
  }
  // Every byte takes at least one code bit, so the input bounds the length before it sizes the
  // output.
  const int32_t dataStart = flagBits.next();
  if (length > int64_t{in.size() - dataStart} * 8) {
    throw ert_Error("%s:\nparse error", kHuffmanDecode);
  }

  out.sizeForOverwrite(length);
  BitReader bits(in, dataStart);
  for (int32_t i = 0; i < length; ++i) {
    int32_t position = 0;
    for (;;) {
      const int32_t entry = position + bits.get();
      if (leaf[entry]) {
        out[i] = table[entry];
        break;
      }
      position = 2 * table[entry];
    }
  }
  checkSum(in, bits.next(), out, kHuffmanDecode);
}

void vpi_rlEncode(const ebs_ByteArr& in, ebs_ByteArr& out) {
  const ByteCounts counts = countBytes(in);
  int32_t escape = 0;
  for (int32_t value = 1; value < 256; ++value) {
    if (counts[value] < counts[escape]) escape = value;
  }
  const auto isToken = [escape](int32_t length, uint8_t value) {
    return length >= 3 || value == escape;
  };

  int64_t planned = kLengthBytes + 1 + kSumBytes;
  forEachRun(in, [&](int32_t length, uint8_t value) {
    planned += isToken(length, value) ? kRunTokenBytes : length;
  });
  if (planned > std::numeric_limits<int32_t>::max()) {
    throw ert_Error("%s:\nencoding error (size mismatch)", kRlEncode);
  }

  out.size(0);
  out.reserve(static_cast<int32_t>(planned));
  ByteWriter writer(out);
  writer.putWord(static_cast<uint32_t>(in.size()));
  writer.put(static_cast<uint8_t>(escape));
  forEachRun(in, [&](int32_t length, uint8_t value) {
    if (isToken(length, value)) {
      writer.put(static_cast<uint8_t>(escape));
      writer.put(static_cast<uint8_t>(length - 1));
      writer.put(value);
    } else {
      for (int32_t i = 0; i < length; ++i) writer.put(value);
    }
  });
  writer.putWord(byteSum(in.data(), in.size()));
  if (writer.size() != planned) {
    throw ert_Error("%s:\nencoding error (size mismatch)", kRlEncode);
  }
}

ebs_ByteArr vpi_rlEncode(const ebs_ByteArr& in) {
  ebs_ByteArr out;
  vpi_rlEncode(in, out);
  return out;
}

void vpi_rlDecode(const ebs_ByteArr& in, ebs_ByteArr& out) {
  constexpr const char* kCorrupt = "decoding error (input maybe corrupt)";
  constexpr int32_t kTokenStart = kLengthBytes + 1;
  if (in.size() < kTokenStart) throw ert_Error("%s:\n%s", kRlDecode, kCorrupt);
  const int32_t length = declaredLength(in, kRlDecode, kCorrupt);
  // The token bytes bound what they can stand for, which bounds the length before it sizes the
  // output.
  const int64_t tokenBytes = std::max<int64_t>(0, in.size() - kTokenStart - kSumBytes);
  if (int64_t{length} * kRunTokenBytes > tokenBytes * kLongestRun) {
    throw ert_Error("%s:\n%s", kRlDecode, kCorrupt);
  }
  const uint8_t escape = in[kLengthBytes];

  out.sizeForOverwrite(length);
  int32_t produced = 0;
  int32_t at = kTokenStart;
  const auto next = [&] {
    if (at >= in.size()) throw ert_Error("%s:\n%s", kRlDecode, kCorrupt);
    return in[at++];
  };
  while (produced < length) {
    const uint8_t byte = next();
    if (byte != escape) {
      out[produced++] = byte;
      continue;
    }
    const int32_t extra = next();
    const uint8_t value = next();
    if (produced + extra >= length) throw ert_Error("%s:\n%s", kRlDecode, kCorrupt);
    for (int32_t i = 0; i <= extra; ++i) out[produced++] = value;
  }
  checkSum(in, at, out, kRlDecode);
}

ebs_ByteArr vpi_rlDecode(const ebs_ByteArr& in) {
  ebs_ByteArr out;
  vpi_rlDecode(in, out);
  return out;
}

void vpi_writeBiased32(int32_t value, uint8_t* bytes, int32_t stride) {
  const uint32_t stored = static_cast<uint32_t>(value) - 0x7F7F7F80u;
  for (int32_t i = 0; i < 4; ++i) bytes[i * stride] = static_cast<uint8_t>(stored >> (8 * i));
}

int32_t vpi_readBiased32(const uint8_t* bytes, int32_t stride) {
  uint32_t stored = 0;
  for (int32_t i = 0; i < 4; ++i) stored |= uint32_t{bytes[i * stride]} << (8 * i);
  return static_cast<int32_t>(stored + 0x7F7F7F80u);
}

}  // namespace pictor
