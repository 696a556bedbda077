// Seeded linear programs for the solver's tests and benchmarks. All come cleaned up.
#pragma once

#include <vector>

#include "pictor/lp/data/linear_program.h"

namespace optimization::trelp {

struct DenseRow {
  Bounds bounds;
  DenseVector coefficients;
};

// A minimisation, written out.
LinearProgram MakeProgram(const DenseVector& costs, const std::vector<Bounds>& column_bounds,
                          const std::vector<DenseRow>& rows);

// Up to four columns and five rows of small integers, with bounds of every kind and either
// direction. Many are infeasible, unbounded or degenerate.
LinearProgram SmallRandomProgram(int seed);

struct PlantedShape {
  int num_rows;
  int num_cols;
  int max_column_entries = 4;
  // Small integers make exact ties and cancellations.
  bool integers = false;
  // Rows and columns are multiplied by powers of ten up to this far from 0.
  double scale_spread = 0.0;
};

struct PlantedProgram {
  LinearProgram lp;
  double optimum;
};

// A sparse program built round a chosen primal and dual solution, both degenerate. Some rows and
// columns are multiples of others.
PlantedProgram MakePlantedProgram(const PlantedShape& shape, int seed);

// The smoothing of a shaky camera path: four parameters a frame, L1 costs on the first three
// differences of the corrected path, and ranged rows that keep the crop's corners in the frame.
LinearProgram CameraPathProgram(int num_frames, int seed);

}  // namespace optimization::trelp
