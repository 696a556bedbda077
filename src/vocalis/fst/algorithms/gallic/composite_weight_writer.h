// Prints a weight that is made of several, with the settings fst_weight_separator and
// fst_weight_parentheses. If a setting has the wrong length, the stream is made bad.
#pragma once

#include <ostream>

namespace nlp_fst {

// The parentheses open with the writer and close when it is destroyed.
class CompositeWeightWriter {
 public:
  explicit CompositeWeightWriter(std::ostream& stream);
  CompositeWeightWriter(const CompositeWeightWriter&) = delete;
  CompositeWeightWriter& operator=(const CompositeWeightWriter&) = delete;
  ~CompositeWeightWriter();

  template <class W>
  void WriteElement(const W& element) {
    BeginElement();
    stream_ << element;
  }

 private:
  void BeginElement();
  void WriteParenthesis(size_t which);

  std::ostream& stream_;
  int num_elements_ = 0;
};

}  // namespace nlp_fst
