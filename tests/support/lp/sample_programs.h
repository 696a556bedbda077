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
  // Entries, values and prices are multiples of 1/4 up to 3, and the row and column factors are
  // the powers of two nearest to the powers of ten: every number of the program is then exact, and
  // scaling by powers of two can undo the spread.
  bool dyadic = false;
  // The chosen solution and its bounds' gaps and prices are drawn without the row and column
  // factors, as a user states such a program: the costs and activities then spread too. The
  // factors then go from 1 up, to twice `scale_spread`.
  bool plain_solution = false;
};

struct PlantedProgram {
  LinearProgram lp;
  double optimum;
};

// A sparse program built round a chosen primal and dual solution, both degenerate. Some rows and
// columns are multiples of others.
PlantedProgram MakePlantedProgram(const PlantedShape& shape, int seed);

// A dyadic planted program whose entries spread over about `spread` (1 or more) from the smallest
// to the largest magnitude: 10 to 200 rows and 1.2 to 2 times as many columns, drawn from the seed,
// unless the numbers of rows and columns are given.
PlantedProgram MakeSpreadPlantedProgram(double spread, int seed, int num_rows = 0,
                                        int num_cols = 0);

// The smoothing of a shaky camera path: four parameters a frame, L1 costs on the first three
// differences of the corrected path, and ranged rows that keep the crop's corners in the frame.
LinearProgram CameraPathProgram(int num_frames, int seed);

}  // namespace optimization::trelp
