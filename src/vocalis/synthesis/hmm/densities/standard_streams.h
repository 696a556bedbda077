// The density forms of the flexible voice: nested vectors, read and written field by field.
//
// General form: int32 dimension, an int32 PDF count per state, then per state and PDF the
// dimension means and the dimension variances. Durations form (dimension 1): int32 N, the PDF
// count of every state, then per PDF its mean in every state and its variance in every state.
//
// F0, MSD form: int32 dimension, the counts, then per state, PDF and dimension the mean, the
// variance, the voiced and the unvoiced weight. GTD form: int32 dimension 3, the counts, then per
// state and PDF 3 means, 3 variances, the voiced and the unvoiced weight.
#pragma once

#include <vector>

#include "vocalis/synthesis/hmm/densities/density_stream.h"

namespace speech::fenra::hmm {

class StandardPdfPool : public DensityStream {
 public:
  explicit StandardPdfPool(bool durations = false) : durations_(durations) {}

  int dimension() const override { return dimension_; }
  int num_states() const override { return static_cast<int>(pdfs_.size()); }
  int num_pdfs(int state) const override { return static_cast<int>(pdfs_[state].size()); }
  MeanVariance Pair(int state, int index, int d) const override { return pdfs_[state][index][d]; }

  bool Load(tts::FileResource& file, int states) override;
  // False when a durations stream has states of different PDF counts, which its form cannot hold.
  bool Save(tts::FileResource& file) const override;
  bool Equals(const DensityStream& other, float tolerance) const override;

  // Each PDF must have `dimension` pairs.
  void Assign(int dimension, std::vector<std::vector<Pdf>> pdfs) {
    dimension_ = dimension;
    pdfs_ = std::move(pdfs);
  }
  const std::vector<std::vector<Pdf>>& pdfs() const { return pdfs_; }

 private:
  bool durations_;
  int dimension_ = 0;
  std::vector<std::vector<Pdf>> pdfs_;  // [state][pdf][dimension]
};

class MsdPdfPool : public DensityStream {
 public:
  struct F0Pdf {
    Pdf pairs;
    bool voiced = false;
    float voiced_weight = 0;
  };

  // `gtd`: the GTD form, three dimensions and one pair of weights per PDF.
  explicit MsdPdfPool(bool gtd) : gtd_(gtd) {}

  int dimension() const override { return dimension_; }
  int num_states() const override { return static_cast<int>(pdfs_.size()); }
  int num_pdfs(int state) const override { return static_cast<int>(pdfs_[state].size()); }
  MeanVariance Pair(int state, int index, int d) const override {
    return pdfs_[state][index].pairs[d];
  }
  bool Voiced(int state, int index) const override { return pdfs_[state][index].voiced; }
  float VoicedWeight(int state, int index) const override {
    return pdfs_[state][index].voiced_weight;
  }

  // Refuses, after an ERROR line, a GTD block of other than 3 dimensions; and weights that are
  // negative or do not sum to 1 within 0.01.
  bool Load(tts::FileResource& file, int states) override;
  // In the form it was made for, so that it loads back the same.
  bool Save(tts::FileResource& file) const override;
  bool Equals(const DensityStream& other, float tolerance) const override;

  bool gtd() const { return gtd_; }
  void Assign(int dimension, std::vector<std::vector<F0Pdf>> pdfs) {
    dimension_ = dimension;
    pdfs_ = std::move(pdfs);
  }
  const std::vector<std::vector<F0Pdf>>& pdfs() const { return pdfs_; }

 private:
  bool gtd_;
  int dimension_ = 0;
  std::vector<std::vector<F0Pdf>> pdfs_;
};

}  // namespace speech::fenra::hmm
