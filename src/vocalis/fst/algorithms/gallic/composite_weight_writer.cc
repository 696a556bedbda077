#include "vocalis/fst/algorithms/gallic/composite_weight_writer.h"

#include "vocalis/fst/settings.h"

namespace nlp_fst {

CompositeWeightWriter::CompositeWeightWriter(std::ostream& stream) : stream_(stream) {
  const size_t num_parentheses = Settings().fst_weight_parentheses.size();
  if (Settings().fst_weight_separator.size() != 1) {
    FST_ERROR() << "CompositeWeightWriter: FLAGS_fst_weight_separator.size() is not equal to 1";
    stream.setstate(std::ios::badbit);
  } else if (num_parentheses != 0 && num_parentheses != 2) {
    FST_ERROR() << "CompositeWeightWriter: FLAGS_fst_weight_parentheses.size() is not equal to 2";
    stream.setstate(std::ios::badbit);
  }
  WriteParenthesis(0);
}

CompositeWeightWriter::~CompositeWeightWriter() { WriteParenthesis(1); }

void CompositeWeightWriter::BeginElement() {
  if (num_elements_++ > 0) stream_ << Settings().fst_weight_separator;
}

void CompositeWeightWriter::WriteParenthesis(size_t which) {
  const std::string& parentheses = Settings().fst_weight_parentheses;
  if (which < parentheses.size()) stream_ << parentheses[which];
}

}  // namespace nlp_fst
