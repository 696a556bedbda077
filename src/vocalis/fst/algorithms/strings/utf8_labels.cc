#include "vocalis/fst/algorithms/strings/utf8_labels.h"

#include "base/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "icu-inl"

namespace nlp_fst {
namespace {

constexpr int kMaxContinuations = 5;
constexpr int kBitsPerContinuation = 6;

// Indexed by the number of continuation bytes.
struct SequenceForm {
  uint8_t lead_marker;
  uint8_t lead_mask;  // The bits of the lead byte that belong to the value.
  Label max_label;
};
constexpr SequenceForm kForms[kMaxContinuations + 1] = {
    {0x00, 0x7F, 0x7F},     {0xC0, 0x1F, 0x7FF},     {0xE0, 0x0F, 0xFFFF},
    {0xF0, 0x07, 0x1FFFFF}, {0xF8, 0x03, 0x3FFFFFF}, {0xFC, 0x01, 0x7FFFFFFF},
};

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

bool Malformed(const char* reason) {
  LOG(ERROR) << "UTF8StringToLabels: " << reason;
  return false;
}

}  // namespace

bool UTF8StringToLabels(std::string_view text, std::vector<Label>* labels) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i++]);
    if (IsContinuation(lead)) return Malformed("Continuation byte as lead byte");
    int continuations = kMaxContinuations;
    while (lead < kForms[continuations].lead_marker) --continuations;
    Label label = lead & kForms[continuations].lead_mask;
    for (; continuations > 0; --continuations) {
      if (i == text.size()) return Malformed("Truncated UTF-8 byte sequence");
      const auto byte = static_cast<uint8_t>(text[i++]);
      if (!IsContinuation(byte)) return Malformed("Missing/invalid continuation byte");
      label = (label << kBitsPerContinuation) | (byte & 0x3F);
    }
    labels->push_back(label);
  }
  return true;
}

bool LabelsToUTF8String(const std::vector<Label>& labels, std::string* text) {
  std::string bytes;
  for (const Label label : labels) {
    if (label < 0) {
      LOG(ERROR) << "LabelsToUTF8String: Invalid character found: " << label;
      return false;
    }
    int continuations = 0;
    while (label > kForms[continuations].max_label) ++continuations;
    int shift = kBitsPerContinuation * continuations;
    bytes += static_cast<char>(kForms[continuations].lead_marker | (label >> shift));
    while (shift > 0) {
      shift -= kBitsPerContinuation;
      bytes += static_cast<char>(0x80 | ((label >> shift) & 0x3F));
    }
  }
  *text = std::move(bytes);
  return true;
}

}  // namespace nlp_fst
