// LabelDensifyingCompactor: the labels of each side renumbered densely from 0, so that the narrow
// fields of LowOrderCompactor hold them. Its file data, before the store, is the int32 version 1,
// then the full label of each dense input label and of each dense output label, each table as an
// int64 count and int32 labels.
#pragma once

#include "vocalis/grammar/compact/low_order_compactor.h"

namespace speech {

// Answers the compactor operations of CompactFst as LowOrderCompactor does, over dense labels.
template <class CompactILabel, class CompactOLabel>
class LabelDensifyingCompactor
    : public nlp_fst::StatelessCompactor<LabelDensifyingCompactor<CompactILabel, CompactOLabel>,
                                         /*kRequired=*/0> {
 public:
  using Element = LowOrderElement<CompactILabel, CompactOLabel>;
  using LabelSet = std::set<Label>;

  // Empty tables: such a compactor can store only final weights.
  LabelDensifyingCompactor() = default;

  // Dense label d of a side is the d-th smallest label of its set.
  LabelDensifyingCompactor(const LabelSet& input_labels, const LabelSet& output_labels)
      : input_labels_(input_labels.begin(), input_labels.end()),
        output_labels_(output_labels.begin(), output_labels.end()) {
    Index(input_labels_, &input_label_map_);
    Index(output_labels_, &output_label_map_);
  }

  // Over the labels that occur on each side of `fst`.
  static LabelDensifyingCompactor For(const Fst<StdArc>& fst) {
    LabelSet input_labels;
    LabelSet output_labels;
    for (const StateId s : nlp_fst::States(fst)) {
      for (const StdArc& arc : nlp_fst::Arcs(fst, s)) {
        input_labels.insert(arc.ilabel);
        output_labels.insert(arc.olabel);
      }
    }
    return LabelDensifyingCompactor(input_labels, output_labels);
  }

  static std::string Type() {
    return "low_order_label_densifying_" + WidthCode<CompactILabel, CompactOLabel>();
  }

  // Every label of `arc` must be in the tables, and its dense value must fit the field.
  Element Compact(StateId s, StdArc arc) const {
    if (arc.ilabel != kNoLabel) arc.ilabel = Dense(input_label_map_, arc.ilabel);
    if (arc.olabel != kNoLabel) arc.olabel = Dense(output_label_map_, arc.olabel);
    return low_order_.Compact(s, arc);
  }

  StdArc Expand(StateId s, const Element& element,
                uint32_t /*flags*/ = nlp_fst::kArcValueFlags) const {
    StdArc arc = low_order_.Expand(s, element);
    if (arc.ilabel != kNoLabel) arc.ilabel = input_labels_[arc.ilabel];
    if (arc.olabel != kNoLabel) arc.olabel = output_labels_[arc.olabel];
    return arc;
  }

  // Whether the dense labels of an element from a file lie in the tables.
  bool CanExpand(const Element& element) const {
    if (element.ilabel == std::numeric_limits<CompactILabel>::max()) return true;
    return element.ilabel < input_labels_.size() && element.olabel < output_labels_.size();
  }

  // Null, after a line, for a wrong version, a negative count or tables longer than the stream.
  static std::unique_ptr<LabelDensifyingCompactor> Read(std::istream& stream) {
    int32_t version = 0;
    nlp_fst::ReadValue(stream, &version);
    if (version != kFileVersion) {
      LOG(ERROR) << "LabelDensifyingCompactor::Read: wrong file version: " << version
                 << ", expecting: " << kFileVersion;
      return nullptr;
    }
    auto compactor = std::make_unique<LabelDensifyingCompactor>();
    if (!ReadLabels(stream, &compactor->input_labels_) ||
        !ReadLabels(stream, &compactor->output_labels_)) {
      LOG(ERROR) << "LabelDensifyingCompactor::Read: Read failed";
      return nullptr;
    }
    return compactor;
  }

  void Write(std::ostream& stream) const {
    nlp_fst::WriteValue<int32_t>(stream, kFileVersion);
    WriteLabels(stream, input_labels_);
    WriteLabels(stream, output_labels_);
  }

  const std::vector<Label>& InputLabels() const { return input_labels_; }
  const std::vector<Label>& OutputLabels() const { return output_labels_; }

 private:
  static constexpr int32_t kFileVersion = 1;

  static void Index(const std::vector<Label>& labels, std::unordered_map<Label, Label>* map) {
    map->max_load_factor(1.0);
    for (size_t d = 0; d < labels.size(); ++d) (*map)[labels[d]] = static_cast<Label>(d);
  }

  static Label Dense(const std::unordered_map<Label, Label>& map, Label label) {
    const auto found = map.find(label);
    CHECK_WITH_TEXT(found != map.end(), "label in the densifying table");
    return found->second;
  }

  // A stream that ends before a count gives an empty table and stays failed: the store, read
  // next, reports the short file. A negative count, or more labels than the stream holds, fails
  // here instead of reserving or reading past the data.
  static bool ReadLabels(std::istream& stream, std::vector<Label>* labels) {
    labels->clear();
    int64_t count = 0;
    if (!nlp_fst::ReadValue(stream, &count)) return true;
    if (count < 0) return false;
    const std::optional<uint64_t> remaining = nlp_fst::RemainingBytes(stream);
    if (remaining && static_cast<uint64_t>(count) > *remaining / sizeof(Label)) return false;
    for (int64_t i = 0; i < count; ++i) {
      Label label = 0;
      if (!nlp_fst::ReadValue(stream, &label)) return false;
      labels->push_back(label);
    }
    return true;
  }

  static void WriteLabels(std::ostream& stream, const std::vector<Label>& labels) {
    nlp_fst::WriteValue<int64_t>(stream, static_cast<int64_t>(labels.size()));
    for (const Label label : labels) nlp_fst::WriteValue<int32_t>(stream, label);
  }

  LowOrderCompactor<CompactILabel, CompactOLabel> low_order_;
  std::vector<Label> input_labels_;
  std::vector<Label> output_labels_;
  std::unordered_map<Label, Label> input_label_map_;
  std::unordered_map<Label, Label> output_label_map_;
};

}  // namespace speech
