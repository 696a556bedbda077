// Maximum-likelihood parameter generation for one stream of an utterance: from every frame's
// means and inverse variances of the static coefficients and their dynamic-window features, the
// static trajectory that the windows make most likely, one banded system per static dimension,
// optionally pulled towards the voice's global variance.
//
// The synthesizer keeps all its streams in one zero-filled float buffer: it sets the sizes below,
// asks each stream for its WorkspaceSize, allocates the sum, binds every stream to its share and
// fills `mean` and `ivar` before generating.
#pragma once

#include <vector>

#include "vocalis/storage/bit_vector.h"
#include "vocalis/synthesis/hmm/streams/dynamic_window_set.h"
#include "vocalis/synthesis/hmm/streams/gv_model.h"

namespace speech::fenra::hmm {

struct MlParameterStream {
  // Set by the caller.
  int vector_length = 0;  // M: values per frame, the static dimensions times the windows used.
  int static_dim = 0;     // D.
  int frames = 0;         // T.
  const DynamicWindowSet* windows = nullptr;  // The first M / D of them are used.
  float gv_weight = 0;    // How far the global-variance result replaces the plain one.
  int gv_iterations = 0;  // Most gradient steps towards the global variance.

  // Sets `band` and returns the floats that BindWorkspace needs; with a GV model, its arrays too.
  int WorkspaceSize(const GvModel* gv);

  // Lays the arrays out in `buffer`, which holds WorkspaceSize() floats, and copies the GV model.
  void BindWorkspace(float* buffer, const GvModel* gv);

  // Fills `par`. GV is applied only when asked for, bound, and to dimension 0 only with
  // `gv_on_dimension0`; it is blended into the frames whose bit is set in `mask` (all without one),
  // and a dimension whose trajectory or target variance leaves nothing to scale keeps its plain
  // result. False, after an ERROR line, when a system is not positive definite (a frame without
  // precision); the dimensions before it keep their values.
  bool GenerateParameters(bool use_gv, bool gv_on_dimension0, const BitVector* mask = nullptr);

  // Frame t, window j, static dimension d.
  float& mean_at(int t, int j, int d) { return mean[t * vector_length + j * static_dim + d]; }
  float& ivar_at(int t, int j, int d) { return ivar[t * vector_length + j * static_dim + d]; }
  float& par_at(int t, int d) { return par[t * static_dim + d]; }

  int band = 0;  // Width of the normal equations, from the diagonal rightwards.
  int work_size = 0;

  // Views into the bound buffer.
  float* mean = nullptr;  // T x M, window-major within a frame.
  float* ivar = nullptr;  // T x M.
  float* wuw = nullptr;   // T x band: row t holds the matrix from the diagonal to the right.
  float* x = nullptr;     // T: the solution, then the GV gradient.
  float* wum = nullptr;   // T.
  float* par = nullptr;   // T x D: the trajectory.
  float* gv_trajectory = nullptr;  // T.
  float* gv_mean = nullptr;        // D target variances.
  float* gv_var = nullptr;         // D weights of the variance error.

  std::vector<std::vector<int>> frame_lists;  // The synthesizer's own.

 private:
  int num_windows() const { return vector_length / static_dim; }
  void BuildNormalEquations(int m);
  bool Factorize();
  void Solve();
  void ApplyGlobalVariance(int m, const BitVector* mask);
  void MoveTowardsGlobalVariance(int m);
};

}  // namespace speech::fenra::hmm
