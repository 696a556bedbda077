// A presolve step: it rewrites a program into a smaller or better-conditioned one, and keeps what
// it needs to turn a solution of that into a solution of the program it received, basis included.
#pragma once

#include <optional>
#include <utility>

#include "pictor/lp/control/time_limit.h"
#include "pictor/lp/data/linear_program.h"
#include "pictor/lp/data/solution_record.h"
#include "pictor/lp/presolve/bound_errors.h"
#include "pictor/lp/presolve/removal_records.h"
#include "pictor/lp/schemas/trelp_parameters.pb.h"

namespace optimization::trelp {

// A step runs once. Null arguments are logged, and nothing is done.
class Preprocessor {
 public:
  virtual ~Preprocessor() = default;

  void SetParameters(const TrelpParameters& parameters) { parameters_.emplace(parameters); }
  // The largest magnitude among the terms of the program that presolve was given (see
  // MagnitudeOfTerms). Bounds that earlier steps rewrote carry rounding errors in proportion to it.
  void SetMagnitudeOfTerms(double magnitude) { magnitude_of_terms_ = magnitude; }
  // By column, the largest magnitude of the costs that earlier steps moved into its cost, which
  // may have cancelled there and left a residue of their rounding; empty when none were moved.
  // Steps that move costs raise them, and steps that delete columns keep them in step.
  void SetMovedCostMagnitudes(DenseVector magnitudes) { moved_costs_ = std::move(magnitudes); }
  DenseVector TakeMovedCostMagnitudes() { return std::move(moved_costs_); }
  // The rounding that earlier steps left in the bounds, entries and costs. Steps that rewrite them
  // add theirs, and steps that delete rows or columns keep them in step.
  void SetBoundErrors(BoundErrors errors) { bound_errors_ = std::move(errors); }
  BoundErrors TakeBoundErrors() { return std::move(bound_errors_); }

  // Keeps integer variables integer. Fatal for the steps that cannot.
  virtual void SetIntegerMode() { integer_mode_ = true; }

  // Takes a clean, valid program. Returns whether it changed it, and so needs Postsolve().
  bool Run(LinearProgram* lp, TimeLimit* time_limit);
  void Postsolve(SolutionRecord* solution);

  // INIT unless the step settled the program's fate. The program then keeps its size, but may be
  // partly rewritten.
  ProblemStatus status() const { return status_; }

 protected:
  virtual bool Reduce(LinearProgram& lp) = 0;
  virtual void Recover(SolutionRecord& solution) = 0;

  // The defaults until SetParameters().
  const TrelpParameters& parameters() const {
    return parameters_ ? *parameters_ : TrelpParameters::default_instance();
  }
  bool integer_mode() const { return integer_mode_; }
  double magnitude_of_terms() const { return magnitude_of_terms_; }
  TimeLimit* time_limit() const { return time_limit_; }

  // Sets the status, and returns false for Reduce() to pass on.
  bool Conclude(ProblemStatus status);
  bool IsUndecided() const { return status_ == ProblemStatus::INIT; }

  // a <= b within the loose tolerance that must be broken to prove infeasibility, and within the
  // tight one that must hold to allow a reduction.
  bool FeasiblyAtMost(double a, double b) const;
  bool NearlyAtMost(double a, double b) const;
  // Whether a exceeds b by no more than the rounding errors of rewritten bounds: that proves no
  // infeasibility, and the reduction that relied on a <= b is left out instead.
  bool ExceedsOnlyByRounding(double a, double b) const;

  // Whether the column's cost may be what earlier steps left over from cancelling terms: it is no
  // more than rounding beside the program's largest cost, or beside the costs that were moved into
  // it, too small to tell which way the column would go, so it cannot show that the objective has
  // no bound.
  bool IsNegligibleCost(const LinearProgram& lp, int col) const;
  // Whether a cost that moved costs left on the column is within their rounding (see
  // IsNegligibleCost): what is left of costs that cancelled, not a price.
  bool IsResidueOfMovedCosts(int col, double cost) const;
  // For a column of cost 0 that earlier steps moved costs into: what is left of them may be a cost
  // of either sign below their rounding (1 + 1e47 less 1e47 is 0 in doubles), or below that of the
  // entries they were moved through, along which a ray of the program that presolve leaves would
  // not be one of the given program's, nor its rows' removal keep one from it. Notes a doubtful ray
  // (see BoundErrors::HasDoubtfulRay).
  void DoubtRaysOfCancelledCost(int col);
  // For a cost that the step moves into column `col`'s from column `source`'s (of cost
  // `source_cost` before the step), times `ratio`: `moved` as the step worked it out.
  void NoteMovedCost(int col, double moved, int source, double source_cost, double ratio,
                     const LinearProgram& lp);
  // How far the row's entry on the column may lie from its exact value (see BoundErrors::OfEntry).
  double EntryError(int row, int col) const { return bound_errors_.OfEntry(row, col); }
  // For a vector (a column, whose indices are rows, or a row, whose indices are columns) that the
  // step replaces by what ScaledSum() makes of `target_entries` + multiplier * `source_entries`,
  // the multiplier known to within `multiplier_error`: the errors of its entries, each from those
  // of the two that made it. Call it before the vector is replaced; the entry at `kept_index`
  // stays as it was. Returns, for each entry that ScaledSum() leaves out, how far the errors of
  // the two that made it, and the error that the multiplier's own entries give it
  // (`dropped_multiplier_error`: 0.0 where they are exact, since ScaledSum()'s remainder takes in
  // the rounding of their quotient), may carry it from 0: two entries of -8e250 cancel exactly in
  // doubles where one is truly -8e250 - 8. The step charges that to the row's bounds, as it does
  // the remainder that ScaledSum() reports (see ChargeDroppedEntry).
  enum class Along { kColumn, kRow };
  std::vector<SparseEntry> NoteScaledSum(Along along, int target,
                                         const SparseVector& target_entries, double multiplier,
                                         double multiplier_error, int source,
                                         const SparseVector& source_entries, int kept_index,
                                         double dropped_multiplier_error);
  // The error of entry * cost / pivot, a cost moved from one column to another through two entries
  // of a row, from the errors of the three (see BoundErrors::OfEntry and OfCost): 0.0 where they
  // are exact, as the rounding of the move is IsResidueOfMovedCosts()'s.
  static double ErrorOfMovedCost(double entry, double entry_error, double cost, double cost_error,
                                 double pivot, double pivot_error);
  // The range of the row's term of the column (entry `coefficient`) at the column's bounds, and
  // how far each end may lie outwards of that in the program as given: through the errors of the
  // bounds and of the entry, and the rounding of the product. The two are summed apart, as a
  // slack of 0.19 beside a term of 3.4e15 is lost once added to it. Where the entry's error leaves
  // its sign open, the range is that of every entry within it, and the slack 0. NaN where a
  // product goes past the doubles.
  struct LooseTerm {
    Bounds term;
    BoundError slack;
  };
  LooseTerm LoosestTerm(const LinearProgram& lp, int row, int col, double coefficient) const;
  // For a cost that the step sets on the column, known to within `error` through rounded entries
  // (see BoundErrors::OfCost).
  void NoteCostError(int col, double error) { bound_errors_.SetCost(col, error); }
  // Whether the rounding of the entries that the column's cost was moved through reaches the cost:
  // its sign is then not known, and a ray or an endless column that gains along it proves nothing
  // of the given program.
  bool IsCostOfUnknownSign(int col, double cost) const;
  // Deletes the marked columns, and their moved costs and errors. Returns whether any was marked.
  // Given `deleted_lines`, hands over the deleted columns' entries (see LinearProgram).
  bool DeleteMarkedColumns(const ColumnRemovalRecord& columns, LinearProgram& lp,
                           std::vector<SparseVector>* deleted_lines = nullptr);
  // Deletes the marked rows, and their errors. Returns whether any was marked. Given
  // `deleted_lines`, hands over the deleted rows' entries.
  bool DeleteMarkedRows(const RowRemovalRecord& rows, LinearProgram& lp,
                        std::vector<SparseVector>* deleted_lines = nullptr);

  BoundErrors& bound_errors() { return bound_errors_; }
  const BoundErrors& bound_errors() const { return bound_errors_; }
  // Whether a bound, known to within `error`, says what the program as given does, to within what
  // an answer may miss a bound by. An infinite one does.
  bool IsKnownDespiteRounding(double bound, double error) const;
  // bound - coefficient * value, of a bound and a value known to within their errors, and the
  // error of that. Where the result is not known despite rounding, because they cancel down to
  // their rounding or because the bound came of an earlier cancellation (a shift of 1e20 that
  // loses a 0.3), it would cut off what the program allows, or allow what it does not: it gives
  // way by its error, down for a lower bound and up for an upper one.
  struct Derived {
    double bound;
    double error;
  };
  Derived DerivedBound(double bound, double bound_error, double coefficient, double value,
                       double value_error, bool is_lower) const;
  // For entries of a row that a step dropped as rounding (see ScaledSum) over a column whose values
  // reach up to `reach` in magnitude: the row's activity may be off by their product, which its
  // bounds' errors take in. Over a column without a bound, the change has no bound (see
  // BoundErrors::HasEndlessChange).
  void ChargeDroppedEntry(int row, double magnitude, double reach);
  // Substitutes the column at this value, known to within `value_error`, into its rows, whose
  // errors take in the rounding (see SubstituteColumn).
  void SubstituteColumnAt(LinearProgram& lp, int col, double value, double value_error);
  // The same at a value that is one of the column's bounds, as its error is, or that is exact.
  void SubstituteColumnAtBound(LinearProgram& lp, int col, double value);
  // Substitutes the column at this bound, and marks it with the value and its status.
  void FixColumn(ColumnRemovalRecord& columns, LinearProgram& lp, int col, double value);
  // Whether a column that can go as far as it likes in the way its cost drives it is left as it
  // is, as its cost is of unknown sign (see IsCostOfUnknownSign) and not negligible: another may
  // still prove the program INFEASIBLE_OR_UNBOUNDED, and where none does, presolve decides
  // nothing (see BoundErrors::HasEndlessColumnOfUnknownCost).
  bool LeavesEndlessColumn(const LinearProgram& lp, int col);
  // For a column with a cost that can go as far as it likes in the way the cost drives it: the
  // program is INFEASIBLE_OR_UNBOUNDED, unless the cost is negligible, which leaves both that and
  // an optimum open: then ABNORMAL, logged. Returns false, as Conclude() does.
  bool ConcludeEndlessColumn(const LinearProgram& lp, int col);
  // For a step that met a number past what doubles hold (see TermOf): it decides nothing, and the
  // program is ABNORMAL, logged. Returns false, as Conclude() does.
  bool ConcludePastDoubles();

 private:
  // Built only by SetParameters(): a step is made for every pass, and building the parameters
  // with their defaults first would cost a small solve as much as copying them.
  std::optional<TrelpParameters> parameters_;
  TimeLimit* time_limit_ = nullptr;
  double magnitude_of_terms_ = 0.0;
  DenseVector moved_costs_;
  BoundErrors bound_errors_;
  ProblemStatus status_ = ProblemStatus::INIT;
  bool integer_mode_ = false;
};

// The largest magnitude of a finite row bound or of a coefficient times a finite bound of its
// column.
double MagnitudeOfTerms(const LinearProgram& lp);

// The largest magnitude of a column's values: infinite without a bound on either side.
double ReachOf(Bounds bounds);

// How far the rounded entries of each row may move its activity: each entry's error times its
// column's reach, without end over a column without a bound, and nothing over a column fixed at 0,
// whatever its entry. Empty where no entry is rounded.
DenseVector RowMovesOfRoundedEntries(const LinearProgram& lp, const BoundErrors& errors);

// A step that works on continuous variables only.
class ContinuousPreprocessor : public Preprocessor {
 public:
  void SetIntegerMode() override;
};

}  // namespace optimization::trelp
