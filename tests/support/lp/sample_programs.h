// Seeded linear programs for the solver's tests and benchmarks. All come cleaned up.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Up to six columns and five rows whose entries, costs and bounds spread from 1e-8 to 1e8 in
// magnitude, with three significant digits.
LinearProgram SpreadRandomProgram(int seed);

// Small integer entries and costs, with most finite bounds near 1e10 in magnitude: a few units
// apart on a scale where doubles keep about a millionth of a unit.
LinearProgram BigBoundsRandomProgram(int seed);

// Rows of small integers, and copies of some of them times a factor, one entry of a copy off by
// about 1e-11 of itself or its bounds moved in their last digits, narrowed to a range of about
// 1e-11, or moved just past the other row's so that the two exclude each other, as far as the
// entries tell. Both feasible and infeasible ones come out.
LinearProgram NearMultipleRowsProgram(int seed);

// Rows of entries from 0.01 to 9e6 and copies of some of them times a factor, as
// NearMultipleRowsProgram makes them but for 1e-15 to 1e-10 of an entry or a bound, with row bounds
// up to 9e8 whose ends may lie as close, and costs and column bounds from 1e-8 to 9e9.
LinearProgram NearMultipleScaledRowsProgram(int seed);

// The fuzz target's programs: the bytes give the shape (up to 6 columns and 6 rows), the direction
// and the objective's constant; then for each column its cost and bounds, and for each row its
// bounds and coefficients, each a byte that picks from a short table of numbers from 1e-15 to
// 1e300 of either sign, or an infinite bound. Missing bytes read as 0.
LinearProgram ProgramFromBytes(const uint8_t* data, size_t size);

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
