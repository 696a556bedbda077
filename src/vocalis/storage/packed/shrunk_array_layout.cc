#include "vocalis/storage/packed/shrunk_array_layout.h"

namespace speech::shrunk_array {
namespace {

// A header field holds its value less `bias` in `width` bits at `shift` of word `word`.
struct Field {
  int word;
  int shift;
  int width;
  int bias = 0;
};

template <typename LayoutType, typename Visitor>
void ForEachField(LayoutType& layout, Visitor visit) {
  visit(layout.raw_widths[3], Field{0, 0, 7});
  visit(layout.sublex_widths[3], Field{0, 7, 6, 1});
  visit(layout.offset_base, Field{0, kOffsetShift, 64 - kOffsetShift});
  for (int profile = 0; profile < kNumLexTables; ++profile) {
    visit(layout.raw_widths[profile], Field{1, 14 * profile, 7});
    visit(layout.lex_widths[profile], Field{1, 14 * profile + 7, 7});
  }
  visit(layout.sublex_widths[0], Field{1, 42, 7});
  visit(layout.sublex_widths[1], Field{1, 49, 6, 1});
  visit(layout.sublex_widths[2], Field{1, 55, 6, 1});
  visit(layout.blocked, Field{1, 63, 1});
}

}  // namespace

Layout Layout::FromHeader(const ShrunkArray::Header& header) {
  Layout layout;
  ForEachField(layout, [&](auto& value, Field field) {
    const uint64_t mask = (uint64_t{1} << field.width) - 1;
    value = ((header[field.word] >> field.shift) & mask) + field.bias;
  });
  return layout;
}

ShrunkArray::Header Layout::ToHeader() const {
  ShrunkArray::Header header = {};
  ForEachField(*this, [&](uint64_t value, Field field) {
    header[field.word] |= (value - field.bias) << field.shift;
  });
  return header;
}

}  // namespace speech::shrunk_array
