// The bounds that a row implies for one of its columns, given the bounds of the others.
#pragma once

#include <cmath>
#include <limits>

#include "pictor/lp/data/bounds.h"
#include "pictor/lp/data/norms.h"

namespace optimization::trelp {

// A sum from which any one term can be taken out again, even an infinite one.
class ActivityBoundSum {
 public:
  // The only infinite value that a term may have.
  explicit ActivityBoundSum(double infinity) : infinity_(infinity) {}

  void Add(double term) {
    if (std::isinf(term)) {
      ++infinite_terms_;
    } else {
      finite_sum_.Add(term);
    }
  }

  // NaN where the finite terms go past the doubles: they bound nothing that a double can say. A
  // term that overflowed on its own counts as an endless one, which bounds nothing either.
  double SumExcept(double term) const {
    if (std::isinf(term)) return infinite_terms_ > 1 ? infinity_ : OrNaN(finite_sum_.value());
    return infinite_terms_ > 0 ? infinity_ : OrNaN(finite_sum_.ValueLess(term));
  }

 private:
  static double OrNaN(double sum) {
    return std::isfinite(sum) ? sum : std::numeric_limits<double>::quiet_NaN();
  }

  double infinity_;
  int infinite_terms_ = 0;
  // Exact to the double-double: a row bound beside a term that dwarfs it (100000 beside 3e20)
  // comes back whole once the term is taken out.
  ExactishSum finite_sum_;
};

// What the row L <= sum of terms <= U leaves for a single term.
class RowRoom {
 public:
  explicit RowRoom(Bounds row) {
    least_.Add(row.lower);
    most_.Add(row.upper);
  }

  void AddTerm(double coefficient, Bounds column) {
    const Bounds negated_term = column.Times(-coefficient);
    least_.Add(negated_term.lower);
    most_.Add(negated_term.upper);
  }

  // Moves the row's bounds outwards by these, within the sum: a bound of 3.4e15 less 0.19 is the
  // same bound in doubles.
  void Widen(double lower_by, double upper_by) {
    least_.Add(-lower_by);
    most_.Add(upper_by);
  }
  // A term of this range.
  void AddTermBounds(Bounds term) {
    least_.Add(-term.upper);
    most_.Add(-term.lower);
  }
  // The range that the row leaves a term that was added with AddTermBounds().
  Bounds TermBoundsExcept(Bounds term) const {
    return {least_.SumExcept(-term.upper), most_.SumExcept(-term.lower)};
  }

  // For a term that was added. Its column's bounds may have tightened since.
  Bounds ImpliedBounds(double coefficient, Bounds column) const {
    const Bounds negated_term = column.Times(-coefficient);
    return Bounds{least_.SumExcept(negated_term.lower), most_.SumExcept(negated_term.upper)}
        .DividedBy(coefficient);
  }

 private:
  ActivityBoundSum least_{-kInfinity};  // L less the largest activity.
  ActivityBoundSum most_{kInfinity};    // U less the smallest activity.
};

}  // namespace optimization::trelp
