#include "vocalis/storage/packed/shrunk_array_builder.h"

#include <algorithm>
#include <limits>

#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "util/coding/shrunk-array"

namespace speech {

using namespace shrunk_array;

namespace {

constexpr int kMaxComplexity = 3;
constexpr int64_t kint64max = std::numeric_limits<int64_t>::max();

template <typename T>
void BuildInto(ShrunkArray* holder, const T* values, int64_t count) {
  *holder = ShrunkArray();
  ShrunkArray::Builder(values, count, kMaxComplexity, &holder->header, &holder->words).Run();
  holder->words.shrink_to_fit();
}

}  // namespace

void ShrunkArray::Build(ShrunkArray* holder, const uint8_t* values, int64_t count) {
  BuildInto(holder, values, count);
}

void ShrunkArray::Build(ShrunkArray* holder, const uint16_t* values, int64_t count) {
  BuildInto(holder, values, count);
}

void ShrunkArray::Build(ShrunkArray* holder, const uint32_t* values, int64_t count) {
  BuildInto(holder, values, count);
}

ShrunkArray::Builder::Builder(int64_t count, int complexity, Header* header,
                              std::vector<uint64_t>* out)
    : positions_(count), complexity_(complexity), header_(header), out_(out) {
  CHECK(complexity_ >= 1);
  CHECK(complexity_ <= 3);
  CHECK(positions_ >= 0);
}

// Only the checks that input can fail are made: the count, the complexity and the sizes that a
// header or anchor can hold. The plan's widths, the tables' use of their values and the bit
// buffer's state before the directory hold by how ChooseEncoding builds them, so they are not
// checked again.
void ShrunkArray::Builder::Run() {
  if (positions_ == 0) {
    *header_ = {};
    return;
  }
  Plan();

  // The directory of a blocked array starts on a word boundary.
  const uint64_t best_bits_lex_ = plan_.table_bits;
  if (plan_.layout.blocked) bits_buffered_ = -best_bits_lex_ % 64;
  CHECK(out_->size() <= (kOffsetMax - bits_buffered_ - best_bits_lex_) >> 6)
      << ": ShrunkArray capacity exceeded";
  plan_.layout.offset_base = uint64_t{64} * out_->size() + bits_buffered_ + best_bits_lex_;

  WriteTables();
  if (plan_.layout.blocked) WriteDirectory();
  WritePayload();
  *header_ = plan_.layout.ToHeader();
}

void ShrunkArray::Builder::Plan() {
  const int width_max_ = BitLength(*std::max_element(values_.begin(), values_.end()));
  if (width_max_ > 0) {
    CHECK(positions_ <= kint64max / width_max_) << ": ShrunkArray raw input too big";
  }
  if (complexity_ == 1) {
    plan_ = EncodingPlan::Plain(positions_, width_max_);
    return;
  }
  census_ = ValueCensus(values_);
  plan_ = ChooseEncoding(census_, complexity_ == kMaxComplexity);
}

void ShrunkArray::Builder::WriteTables() {
  const Layout& layout = plan_.layout;
  size_t rank = 0;
  for (int profile = 0; profile < plan_.num_lex_tables; ++profile) {
    rank += size_t{1} << layout.raw_widths[profile];
  }
  if (layout.has_sublex()) WriteSublex(rank);

  // Tables grow downwards, so the stream meets the last entry of the last table first.
  for (int profile = plan_.num_lex_tables - 1; profile >= 0; --profile) {
    for (uint32_t entry = uint32_t{1} << layout.raw_widths[profile]; entry-- > 0;) {
      const uint32_t value = census_.repeated[--rank].value;
      Put(value, layout.lex_widths[profile]);
      table_codes_[value] = {profile, entry};
    }
  }
}

void ShrunkArray::Builder::WriteSublex(size_t first_rank) {
  const bool has_direct_profile = plan_.first_direct_profile() < kSublexProfile;
  const int width_direct_max =
      has_direct_profile ? plan_.layout.raw_widths[kSublexProfile - 1] : -1;

  std::vector<uint32_t> entries;
  for (size_t rank = first_rank; rank < census_.repeated.size(); ++rank) {
    entries.push_back(census_.repeated[rank].value);
  }
  for (const uint32_t value : census_.singles) {
    if (BitLength(value) > width_direct_max) entries.push_back(value);
  }
  std::sort(entries.begin(), entries.end());

  std::array<size_t, kSublexFields> field_starts = {};
  for (int field = 1; field < kSublexFields; ++field) {
    field_starts[field] = field_starts[field - 1] + SublexFieldSize(entries.size(), field - 1);
  }
  for (size_t reference = entries.size(); reference-- > 0;) {
    const size_t field = reference % kSublexFields;
    const uint32_t value = entries[field_starts[field] + reference / kSublexFields];
    Put(value, plan_.layout.sublex_widths[field]);
    table_codes_[value] = {kSublexProfile, static_cast<uint32_t>(reference)};
  }
}

void ShrunkArray::Builder::WriteDirectory() {
  const int64_t padded_count = PaddedCount(positions_);
  uint64_t offset = plan_.layout.offset_base + DirectoryBits(positions_);
  for (int64_t block_start = 0; block_start < padded_count; block_start += kBlockSize) {
    const int size = std::min<int64_t>(kBlockSize, padded_count - block_start);
    std::array<uint64_t, 4> codes = {};
    uint64_t anchors = 0;
    for (int i = 0; i < size; ++i) {
      // Padding counts as copies of the first element.
      const int64_t index = block_start + i < positions_ ? block_start + i : 0;
      const int profile = Encode(values_[index]).profile;
      codes[i / kQuarterSize] |= static_cast<uint64_t>(profile)
                                 << (kProfileBits * (i % kQuarterSize));
      offset += plan_.layout.raw_widths[profile];
      if (i + 1 == kQuarterSize) {
        CHECK(offset <= kOffsetMax) << ": ShrunkArray capacity exceeded";
        anchors = offset << kOffsetShift;
      } else if (i + 1 == 3 * kQuarterSize) {
        anchors |= offset - (anchors >> kOffsetShift);
      }
    }
    for (int quarter = 0; quarter < 4; ++quarter) {
      if (quarter == kAnchorWord) Put(anchors, 64);
      Put(codes[quarter],
          kProfileBits * std::clamp(size - quarter * kQuarterSize, 0, kQuarterSize));
    }
  }
}

void ShrunkArray::Builder::WritePayload() {
  for (const uint32_t value : values_) {
    const Code code = Encode(value);
    Put(code.raw, plan_.layout.raw_widths[code.profile]);
  }
  if (bits_buffered_ > 0) out_->push_back(bit_buffer_);
}

ShrunkArray::Builder::Code ShrunkArray::Builder::Encode(uint32_t value) const {
  if (const auto entry = table_codes_.find(value); entry != table_codes_.end()) {
    return entry->second;
  }
  const int last = plan_.direct_profiles_end() - 1;
  int profile = plan_.first_direct_profile();
  while (profile < last && plan_.layout.raw_widths[profile] < BitLength(value)) ++profile;
  return {profile, value};
}

void ShrunkArray::Builder::Put(uint64_t value, int width) {
  bit_buffer_ |= value << bits_buffered_;
  const int room = 64 - bits_buffered_;
  if (width < room) {
    bits_buffered_ += width;
    return;
  }
  out_->push_back(bit_buffer_);
  bit_buffer_ = room < 64 ? value >> room : 0;
  bits_buffered_ = width - room;
}

}  // namespace speech
