#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pictor/lp/driver/lp_solver.h"
#include "tests/support/lp/claims.h"
#include "tests/support/lp/found_programs.h"
#include "tests/support/lp/program_text.h"
#include "tests/support/lp/sample_programs.h"
#include "tests/support/lp/settings.h"
#ifdef HAVE_GLPK
#include "tests/support/lp_glpk/glpk_program.h"
#endif

namespace optimization::trelp {
namespace {

struct FoundProgram {
  std::string name;
  LinearProgram lp;
  Truth truth;
};

// What each program truly is, by GLPK's simplex in exact rational arithmetic on its numbers as
// written. An optimum past the largest double is infinite here.
const std::map<std::string, Truth>& Truths() {
  static const auto* const truths = new std::map<std::string, Truth>{
      {"long_primal_phase_one", {Truth::kOptimal, -4231216357.6649227}},
      // r3 and r1 hold x0 <= 5e-324 / 1e-310.
      {"optimum_of_minus_4.9e236_called_minus_1e250_where_a_miss_of_1e-300_is_met_only_through_a_"
       "rate_of_1e-600",
       {Truth::kOptimal, -4.9406564584124647e+236}},
      {"optimum_of_minus_5.3e23_called_5e17_where_a_miss_is_met_only_through_rates_below_the_"
       "smallest_double",
       {Truth::kOptimal, -5.2624533518028965e+23}},
      {"optimum_of_minus_1e110_called_minus_1e-50_behind_a_gain_below_the_doubles_toward_a_basis_"
       "that_doubles_cannot_factorise",
       {Truth::kOptimal, -9.9999999999999986e+109}},
      {"optimum_of_minus_1_called_minus_100_on_rows_equal_but_for_an_entry_of_1e-300",
       {Truth::kOptimal, -1.0}},
      // r1 holds x4 = 1e10 + 8e310 x2, and r2 then 8e10 x2 + 2e-290 <= 0: x2 at -2.5e-301.
      {"optimum_of_minus_7.75_called_minus_8_where_a_basis_row_of_an_entry_of_1e-310_had_no_"
       "finite_scale",
       {Truth::kOptimal, -7.7499999999999991}},
      {"optimum_of_minus_1e110_called_minus_1e-50_behind_a_step_to_a_basis_with_a_row_of_entries_"
       "of_1e-320",
       {Truth::kOptimal, -9.9999999999999986e+109}},
      // r0 holds x0 >= 1.25e-13 + 1.25e-16 x3, r5 then x1 <= -1.25e279.
      {"optimum_of_minus_1.25e264_called_8_where_a_miss_of_1.25e287_carried_past_a_wrong_signed_"
       "price_is_met_only_past_a_range_of_1e-12",
       {Truth::kOptimal, -1.2500000000000001e+264}},
      // r1 to r4 hold x2 = x3 = 0, r3 and r5 then x0 = 10 / (8 + 1e-15).
      {"optimum_of_9.25_called_9_where_the_vertex_misses_a_row_by_6.7e-30_that_only_a_rate_of_2.7e-"
       "29_meets_once_the_steps_went_on",
       {Truth::kOptimal, 9.2499999999999982}},
      // x2 = 1, which r0 allows only with x0 within 1e3 of -1e315.
      {"optimum_of_2_called_2e-15_where_a_row_of_a_price_below_the_doubles_gains_over_a_step_that_"
       "a_bound_ends_past_the_largest_double",
       {Truth::kOptimal, 2.0000000000000018}},
      // r1 less r3 holds x3 = 0.
      {"optimum_of_0_called_unbounded_along_a_ray_whose_only_gain_is_a_free_basic_part_that_near_"
       "multiple_rows_hold_at_0",
       {Truth::kOptimal, 0.0}},
      // r1 and r2 hold x0 + x1 + x3 = 1 and x2 = 0; r5 then 1000 x3 = -x3: x3 = 0.
      {"optimum_of_minus_7.5e-8_called_minus_1.25e242_where_its_vertex_misses_a_row_of_minus_8_by_"
       "1.6e-36",
       {Truth::kOptimal, -7.499974999999999e-08}},
      // r2 and r3 hold x2 = 0; r0 then x3 = 0, at the constant alone.
      {"optimum_of_1.25e15_called_1e15_at_prices_that_leave_a_free_basic_column_a_cost_that_their_"
       "plain_sum_rounds_away",
       {Truth::kOptimal, 1250000067499999.8}},
      {"optimum_of_minus_3_called_minus_1e24_where_the_column_that_meets_a_miss_costs_less_than_"
       "the_largest_prices_rounding",
       {Truth::kOptimal, -3.0}},
      {"optimum_of_minus_1e-15_called_minus_3e23_behind_a_step_through_a_copy_of_a_basic_column",
       {Truth::kOptimal, -1.0000000000000001e-15}},
      {"optimum_called_minus_1e15_where_its_vertex_misses_a_row_of_minus_8_by_9e-276",
       {Truth::kOptimal, -999991000000007.88}},
      {"optimum_called_unbounded_on_costs_moved_in_thirds_through_a_free_doubleton_column",
       {Truth::kOptimal, -1340282.125}},
      {"optimum_called_unbounded_on_entries_that_a_free_doubleton_column_rounded",
       {Truth::kOptimal, 15785241596.5625}},
      {"optimum_called_unbounded_on_costs_rounded_through_a_singleton_column",
       {Truth::kOptimal, -2590722410676187}},
      {"optimum_called_unbounded_through_proportional_columns_merged_at_unequal_costs",
       {Truth::kOptimal, 15381636790489.438}},
      {"optimum_called_unbounded_through_proportional_columns_merged_at_entries_that_differ_by_"
       "rounding",
       {Truth::kOptimal, 2.6564286009857321e+18}},
      {"optimum_of_2.9e271_called_minus_1e15_where_a_miss_of_8e-15_is_met_through_a_rate_that_"
       "double-doubles_leave_at_0",
       {Truth::kOptimal, 2.9333333333333452e+271}},
      {"cost_moved_through_a_remainder_of_1e-25_left_of_no_known_sign",
       {Truth::kOptimal, 1.2886723199884171e+19}},
      {"cost_moved_through_a_remainder_of_4.5e-5_left_of_no_known_sign",
       {Truth::kOptimal, -143225334810829.09}},
      {"cost_moved_through_rounded_remainders_beside_an_optimum_of_minus_0.4",
       {Truth::kOptimal, -0.40379999999999994}},
      {"cost_moved_through_rounded_remainders_beside_an_optimum_of_minus_1e12",
       {Truth::kOptimal, -1003979434667.167}},
      {"cost_moved_through_rounded_remainders_beside_an_optimum_of_3e19",
       {Truth::kOptimal, 3.0007494120054518e+19}},
      {"optimum_of_2350_once_called_infeasible_through_rounded_entries",
       {Truth::kOptimal, 2349.9915716212213}},
      {"optimum_behind_a_singleton_row_whose_rounded_bound_met_its_columns_own",
       {Truth::kOptimal, 400000089996000.0}},
      {"optimum_behind_a_range_of_1e21_less_an_error_of_1e21", {Truth::kOptimal, -449099998.875}},
      {"optimum_of_6e7_once_called_infeasible_through_rounded_entries",
       {Truth::kOptimal, 59902459.599642523}},
      {"optimum_of_minus_3.5e6_once_called_infeasible_through_rounded_entries",
       {Truth::kOptimal, -3499999.9999999912}},
      {"optimum_behind_a_column_fixed_by_bounds_of_different_errors",
       {Truth::kOptimal, -399999999.90010697}},
      // r3 holds x1 = -8e15 (1 + x0), r4 and r5 then 5e-16 x1 in [-12, -11.75]: x1 near -2.4e16.
      {"optimum_of_minus_2_once_called_infeasible_on_rows_that_rounded_entries_left_equal",
       {Truth::kOptimal, -2.0}},
      {"optimum_of_minus_1e-6_once_called_infeasible_through_rounded_entries",
       {Truth::kOptimal, -9.9999999999998979e-07}},
      {"optimum_of_0.07_once_called_infeasible_through_rounded_entries",
       {Truth::kOptimal, 0.069999999999999993}},
      {"optimum_of_minus_1e7_once_called_infeasible_through_rounded_entries",
       {Truth::kOptimal, -10050000.6}},
      {"optimum_of_3e7_once_called_infeasible_through_rounded_entries",
       {Truth::kOptimal, 30099998.000005398}},
      {"optimum_of_1e6_once_called_infeasible_through_rounded_entries",
       {Truth::kOptimal, 1000000.0}},
      {"ray_whose_bound_over_a_remainder_of_3.6e-20_seemed_to_pass_its_columns",
       {Truth::kUnbounded}},
      // Its optimum lies where x1 = 1 + 2.7e-38 x0, past what doubles decide.
      {"feasible_only_where_no_double_holds_called_infeasible_by_weights_cancelling_when_scaled",
       {Truth::kOptimal, 1e300}},
      {"optimum_of_1_called_minus_4e235_where_its_vertex_misses_a_row_of_1e300_by_4e-27",
       {Truth::kOptimal, 1.0}},
      {"optimum_called_minus_1e300_behind_a_miss_of_1e-15_met_at_a_price_past_the_doubles",
       {Truth::kOptimal, -64000000000008000.0}},
      {"optimum_called_minus_1e285_behind_a_miss_met_at_a_price_past_the_doubles",
       {Truth::kOptimal, -8000000000000001.0}},
      {"optimum_of_2_called_minus_1e8_where_its_basis_scaled_by_rows_seemed_singular",
       {Truth::kOptimal, 1.9999999999989999}},
      {"optimum_called_2.4e39_where_a_cheap_range_leaves_a_miss_to_a_rate_that_doubles_round_away",
       {Truth::kOptimal, 1.1250000000005156e+38}},
      {"optimum_of_4.7e29_called_1e15_where_each_scaling_of_a_basis_made_it_seem_singular",
       {Truth::kOptimal, 4.6875000000007908e+29}},
      // x0 = 1 meets r0 only within the tolerance: r1, r3 and r4 then hold x1 = x2 = x3 = 0.
      {"optimum_of_4.2e245_called_9_behind_a_step_to_a_basis_whose_rates_overflow",
       {Truth::kOptimal, 4.166666666666667e+245}},
      {"optimum_of_minus_1.6e9_called_minus_0.25_behind_a_rate_of_8e-242_that_a_row_bound_ends",
       {Truth::kOptimal, -1600000008.2498999}},
      // x4 = -1000 lets r0 take x2 down to -2.2e9, which lets r1 take x3 down to about -5.55e5.
      {"optimum_of_5.55_called_minus_0.0015_behind_a_column_with_a_range_that_a_basic_bound_stops",
       {Truth::kOptimal, 5.5530302523901147}},
      // x4 = 3.75e37 x0 and x5 = 8 - x4: the optimum lies at x0 = 1e300, past the doubles.
      {"feasible_at_minus_6.4e38_called_infeasible_where_a_free_basic_column_kept_its_meant_weight",
       {Truth::kOptimal, -kInfinity}},
      // r2 to r5 hold x2 near 1 and x0 = -x1 near 3.75e37, which r0 allows up to 1e250.
      {"optimum_of_3.75e37_called_infeasible_where_the_exact_weights_give_a_row_that_doubles_"
       "leave_unweighted_a_weight_over_its_slack_to_1e250",
       {Truth::kOptimal, 3.7499962500037792e+37}},
      {"optimum_of_800000123.75_called_infeasible_where_the_exact_weights_give_a_row_that_"
       "doubles_leave_unweighted_a_weight_over_its_slack_to_1e300",
       {Truth::kOptimal, 800000123.75}},
      // The optimum needs x0 = -1e515, which no double holds.
      {"optimum_of_minus_2.75e250_called_21.75_behind_a_step_that_a_bound_ends_past_the_doubles",
       {Truth::kOptimal, -2.7499999999999996e+250}},
      // x2 = -1, x0 = 3e53 and x1 = -3e53 gains 1e-12 a unit.
      {"ray_of_3.3e-84_a_unit_of_costs_of_1e-30_that_cancel_called_optimal", {Truth::kUnbounded}},
      // x5 falls without end at 1e-12 a unit; the columns that keep the rows met move by up to
      // 3.3e300 a unit.
      {"ray_gaining_1e-12_a_unit_through_moves_of_3e300_a_unit_called_optimal",
       {Truth::kUnbounded}},
      // x1 = -t, x3 = 1e30 t and x2 = t - x3 gains 2t.
      {"ray_of_2e-30_a_unit_that_only_the_corrected_direction_shows_called_optimal",
       {Truth::kUnbounded}},
      {"ray_of_near_multiple_rows_whose_corrected_direction_shows_a_part_toward_a_bound",
       {Truth::kUnbounded}},
      // r4 and r5 hold x3 = -1.25 x2: x2 = -0.5 gains 0.25, where r2 and r3 then need x1 near
      // 2e299 and an activity of r3 past the largest double.
      {"optimum_of_0.25_called_2e-15_behind_a_row_price_of_1.2e-600_whose_sign_the_scaled_prices_"
       "lose",
       {Truth::kOptimal, 0.25000000000000183}},
      {"optimum_of_minus_10.66_called_minus_0.16_behind_a_rate_of_1.4e-249_over_a_step_of_7e249",
       {Truth::kOptimal, -10.664062325}},
      // Its points need x5 near 1e37, where the entries that eliminating x4 through r1 left in r3
      // differ from -8 by 2.1e-37 a unit.
      {"feasible_program_called_infeasible_where_a_free_column_left_entries_of_minus_8_plus_2e-37_"
       "as_minus_8",
       {Truth::kOptimal, 0.0}},
      {"optimum_of_0_at_a_vertex_of_1e10", {Truth::kOptimal, 0.0}},
      {"optimum_at_a_row_of_0_that_only_the_plain_sum_of_terms_of_1e11_misses",
       {Truth::kOptimal, 8000000000.3999996}},
      {"optimum_off_a_row_bound_of_0_by_the_last_digits_of_values_near_1e10",
       {Truth::kOptimal, -316666666665.66663}},
      // An optimum of 16/9 beside bounds near 1e10, once called 1.7777863, 4.8e-6 off, where the
      // rounding of its prices at those values excused the whole of its duality gap.
      {"optimum_of_16_ninths_called_off_by_its_gap_beside_bounds_near_1e10",
       {Truth::kOptimal, 1.7777777777777777}},
      // Prices of 12/7 and 4/7 leave the basic x5 = -2.5e10 a reduced cost of 4e-16.
      {"optimum_whose_gap_is_the_rounding_of_prices_of_sevenths_at_values_near_1e10",
       {Truth::kOptimal, -8.0}},
      {"optimum_beside_an_endless_face_that_a_direction_of_rounding_seemed_to_price",
       {Truth::kOptimal, 43.0}},
      // x5 = 8/5 x4 exactly: a direction that moves the one against the other costs nothing.
      {"optimum_beside_parallel_columns_priced_through_a_direction_of_rounding",
       {Truth::kOptimal, 9.5}},
      {"optimum_of_values_near_1e10_whose_residual_is_only_rounding",
       {Truth::kOptimal, 619200000006.31995}},
      {"optimum_behind_a_feasibility_phase_that_rounding_takes_round_two_bases",
       {Truth::kOptimal, 3345000050.1046042}},
      {"infeasible_behind_a_dual_simplex_that_stalls_with_its_costs_perturbed",
       {Truth::kInfeasible}},
      {"optimum_behind_dual_loops_that_stall_pass_after_pass_until_the_budget",
       {Truth::kOptimal, 32.658435664037803}},
      {"optimum_behind_dual_loops_whose_stalls_perturbed_costs_end_pass_after_pass",
       {Truth::kOptimal, -113510.01504624999}},
      {"infeasible_behind_a_dual_feasibility_phase_that_rounding_takes_round_two_bases",
       {Truth::kInfeasible}},
      // r1 and r2 are multiples of each other but for 4e-11 of x2's entry: both hold only where
      // x2 <= 0, and the optimum's basis, on both, is of a condition near 1e12.
      {"optimum_behind_a_dual_step_that_fresh_factors_of_the_basis_it_enters_undo",
       {Truth::kOptimal, 12.675722695576724}},
      {"optimum_near_5e10_whose_basic_values_the_solve_leaves_off_rows_of_small_terms",
       {Truth::kOptimal, 49999999823.462273}},
      {"infeasible_row_without_terms_behind_columns_that_leave_bounds_near_1e10_at_once",
       {Truth::kInfeasible}},
      {"optimum_behind_columns_that_leave_bounds_near_1e10_at_once",
       {Truth::kOptimal, -321934477380.50543}},
      {"ray_behind_columns_that_leave_bounds_near_1e10_at_once", {Truth::kUnbounded}},
      {"optimum_near_1e10_whose_row_of_bound_minus_1_the_basis_solves_miss_by_their_rounding",
       {Truth::kOptimal, 312499999992.125}},
      {"optimum_of_ninths_near_1e10_whose_row_of_bound_minus_1_the_basis_solves_miss_by_their_"
       "rounding",
       {Truth::kOptimal, 194444444437.2222}},
      {"optimum_near_1e10_whose_row_of_bound_1_only_points_a_whole_step_off_their_vertex_meet",
       {Truth::kOptimal, 483999999992.84998}},
      {"endless_objective_near_1e10_whose_point_the_basis_solves_leave_off_a_row_of_bound_minus_3",
       {Truth::kUnbounded}},
      {"optimum_off", {Truth::kOptimal, -1345386388.2768788}},
      {"F1_mpsolver_default_hang", {Truth::kUnbounded}},
      {"F2_no_presolve_dual_perturbed_hang", {Truth::kInfeasible}},
      {"F3_mpsolver_unbounded_on_infeasible", {Truth::kInfeasible}},
      {"F4_mpsolver_unbounded_on_bounded", {Truth::kOptimal, 13888877.5}},
      {"F5_mpsolver_infeasible_on_feasible", {Truth::kOptimal, -16.0}},
      {"F6_unbounded_through_1e-5_coefficient", {Truth::kOptimal, -4800003.0}},
      {"F7_optimal_on_unbounded_1e-12", {Truth::kUnbounded}},
      {"F8_overflowing_activity_infeasible", {Truth::kOptimal, 1999999998.0}},
      {"F9_3e38_no_presolve_infeasible", {Truth::kOptimal, 2.7000000000000004e+77}},
      {"F10_camera_setting_hang", {Truth::kOptimal, -kInfinity}},
      {"F1b_mpsolver_default_hang", {Truth::kOptimal, -4.9999999999999996e+250}},
      {"F2b_no_presolve_dantzig_hang", {Truth::kUnbounded}},
      {"overflowing_shift_of_a_free_row", {Truth::kUnbounded}},
      {"costly_column_in_its_equality_row", {Truth::kOptimal, 1.0000000001191225e+243}},
      {"tiny_gain_of_a_wide_column", {Truth::kOptimal, 9.9999999999999989e+242}},
      {"tiny_cost_of_a_free_column", {Truth::kUnbounded}},
      {"tiny_gain_over_a_long_range", {Truth::kOptimal, 0.999}},
      {"costly_column_a_hair_past_its_bound", {Truth::kOptimal, 1e9}},
      {"costly_row_a_hair_past_its_bound", {Truth::kOptimal, 2.0}},
      {"unbounded_claimed_at_an_infeasible_point", {Truth::kInfeasible}},
      {"proportional_columns_of_overflowing_supply", {Truth::kOptimal, kInfinity}},
      {"tiny_pivot_beside_a_huge_rate", {Truth::kOptimal, -8e16}},
      {"overflowing_activity_of_a_free_row", {Truth::kOptimal, 2.9999999999999993e+255}},
      // Feasible only where rows of terms of 3e38 must be met to 1e-3, through weights of 1e-23 and
      // less that a proof of infeasibility once took for rounding.
      {"infeasible_by_a_weight_taken_for_zero", {Truth::kUnbounded}},
      {"dual_ray_through_a_weight_taken_for_zero", {Truth::kUnbounded}},
      // About 3e638.
      {"row_relaxed_past_the_doubles_by_a_singleton_column", {Truth::kOptimal, kInfinity}},
      {"bound_of_1e300_as_a_cost_of_the_dual", {Truth::kOptimal, 204003.99959998799}},
      {"bound_of_1e208_as_a_cost_of_the_dual", {Truth::kOptimal, -12.0}},
      // Costs of 1e30 that cancel, moved from column to column, leave a cost of 3e10 on a column of
      // endless range: a residue, though nothing larger is left beside it.
      {"residue_of_moved_costs_on_an_endless_column", {Truth::kOptimal, -3.3333355555481483e+200}},
      // x0 + x1 >= -1e315, which the row of the class with the larger entries cannot hold.
      {"row_bound_carried_past_the_doubles_to_a_proportional_row", {Truth::kOptimal, -kInfinity}},
      // x1's cost of 1e-10, moved out into its row and back beside costs of 4, is no residue.
      {"true_cost_taken_for_a_residue_of_moved_costs", {Truth::kOptimal, 1.0000000000000001e+290}},
      // Freeing x0 substitutes it at -3e38, and r2's bounds of -1e12 and -4 less 9e38 round to one.
      {"row_bounds_rounded_away_by_freeing_a_column_at_3e38",
       {Truth::kOptimal, -0.75000000049999993}},
      // Bounded, with optima past 1e19, where a ray's rates of 1e-15 and less leave a bound.
      {"unbounded_claimed_on_a_ray_that_meets_a_bound", {Truth::kOptimal, 1.6000640025020637e+19}},
      {"infeasible_prices_claimed_without_a_ray", {Truth::kOptimal, 1.3e+27}},
      // Infeasible, and no direction within the bounds' recession cone gains: some prices meet the
      // costs. The dual simplex's feasibility phase stops short of them, where its only way on is
      // a pivot of 8e-10, below the ratio tests' skip threshold.
      {"infeasible_prices_claimed_of_an_infeasible_program_whose_prices_are_feasible",
       {Truth::kInfeasible, 0.0, 0.0, /*prices_feasible=*/true}},
      // Infeasible, with feasible prices: x1 and x2 = 1e4 x1 cancel in r0 and r1, but r2's entry of
      // 0.2 is 1.1e-17 above a fifth, so that their direction moves that equality. The dual
      // simplex's feasibility phase ended on it, as on a ray that rounding alone stops.
      {"infeasible_prices_claimed_along_a_ray_that_only_the_rounding_of_a_fifth_keeps_off_an_"
       "equality",
       {Truth::kInfeasible, 0.0, 0.0, /*prices_feasible=*/true}},
      // Optima past the largest double, reached through weights and rates of 1e-65 to 1e-272 that
      // are no rounding: they are made of terms as small.
      {"infeasible_by_a_weight_of_tiny_terms", {Truth::kOptimal, kInfinity}},
      {"unbounded_claimed_on_a_ray_of_tiny_rates", {Truth::kOptimal, kInfinity}},
      {"tiny_row_missed_by_seven_times_its_bound", {Truth::kOptimal, 9.0}},
      {"costly_column_kept_off_a_tiny_bound", {Truth::kOptimal, -9.9999999982629238e+284}},
      {"step_that_meets_a_bound_past_the_doubles", {Truth::kOptimal, 1e300}},
      {"bound_that_scaling_carries_past_the_doubles", {Truth::kOptimal, kInfinity}},
      // The leaving row's own column, weighed 1 in the row of the inverse, was taken for zero
      // beside an entry of 1e300 in a row of no weight.
      {"infeasible_by_a_basic_weight_taken_for_zero", {Truth::kOptimal, -149999988.0}},
      // A free column's weight of -4, left exactly of terms of 1e18 that cancel, is no rounding.
      {"infeasible_by_a_true_weight_of_cancelling_terms", {Truth::kUnbounded}},
      // A free column's weight of 2e-37 that rounding hides: a point through it lies past the
      // doubles (its cost is 1e300), and so does the optimum.
      {"infeasible_through_a_weight_too_small_to_tell", {Truth::kOptimal, -kInfinity}},
      // Feasible only at x0 of about 4e431 (its cost is 1e200): in the scaled program the free
      // basic column's weight is made of products near 1e-435, which no double holds.
      {"infeasible_by_a_free_basic_weight_lost_below_the_doubles", {Truth::kOptimal, kInfinity}},
      // Feasible at x0 = -3e193, x4 = -7.5e192. A point that makes up the proof's gap through x4,
      // whose weight was taken for zero, holds 1e300 times x4 in r0: past the doubles in the
      // program's own units, though not in the scaled program's.
      {"infeasible_through_a_point_that_scaling_keeps_within_the_doubles",
       {Truth::kOptimal, 7.499999999999999e+192}},
      // An optimum below -1.8e308. The direction of the dual simplex's improving columns moves r3
      // by about 1e-99 for each unit, a product that in the scaled program falls below the
      // smallest double, and so once passed for a ray.
      {"infeasible_prices_claimed_on_a_direction_lost_below_the_doubles",
       {Truth::kOptimal, -kInfinity}},
      // Each met only at a point past the doubles, through a free column whose weight in a proof
      // of infeasible rows cancels exactly in the scaled program, which rounded its entries: x1
      // near -2e555 in the first, unbounded as x2 falls; the second's optimum is about -1e15.
      {"infeasible_rows_claimed_of_an_unbounded_program_through_a_weight_that_scaling_rounds",
       {Truth::kUnbounded}},
      {"infeasible_rows_claimed_of_a_feasible_program_through_a_weight_that_scaling_rounds",
       {Truth::kOptimal, -999999999956158.62}},
      // The dual simplex proves it where its values reach 1e10 and the rows' activities lose their
      // digits.
      {"infeasible_at_a_point_past_what_doubles_decide", {Truth::kInfeasible}},
      // r1 and x1's bounds alone: x1 >= -1e-13 and x1 <= -0.01.
      {"infeasible_beside_products_below_the_normal_doubles", {Truth::kInfeasible}},
      // r0 alone: no entries and r0 <= -1e8.
      {"infeasible_by_an_empty_row_beside_values_that_postsolve_left", {Truth::kInfeasible}},
      // x1 <= -3.9e-5 makes r4 lift x3 above 7193, where r1's activity falls below -4.9e11
      // whatever x0, x1 and x2 are.
      {"infeasible_where_phase_one_stops_on_a_reduced_cost_below_the_tolerance",
       {Truth::kInfeasible}},
      // r1 with x5 <= -0.00067 holds x0 below -2790, where r0 cannot be met: x4, at -540 or
      // below, only lifts the least x0 that r0 allows.
      {"infeasible_program_whose_row_the_dual_simplex_cannot_repair", {Truth::kInfeasible}},
      // r2 alone: no entries and r2 <= -1800, which presolve takes for the rounding of terms of
      // 2e13.
      {"infeasible_by_an_empty_row_that_presolve_takes_for_rounding", {Truth::kInfeasible}},
      // r1 alone: x0 <= -0.015 makes -360000 x0 at least 5400, which x2 lowers by 0.011 at most,
      // far past r1's upper bound of 0.42.
      {"infeasible_beside_a_slack_of_far_bounds_whose_row_has_no_weight", {Truth::kInfeasible}},
      // r3 alone: x2 >= 2 puts 2e300 into r3, which x0 and x1 within their bounds lower by 1e235
      // at most, far past its upper bound of 1e-12.
      {"infeasible_where_scaling_carries_a_bound_past_the_doubles", {Truth::kInfeasible}},
      // r5 alone: no entries and r5 >= 1e15, beside x0 fixed at -1e18 at a cost of 1e9.
      {"infeasible_by_an_empty_row_of_bound_1e15_beside_terms_of_1e27", {Truth::kInfeasible}},
      // r1 alone: no entries and r1 <= -7.8e-7.
      {"infeasible_by_an_empty_row_that_misses_its_bound_within_the_tolerance",
       {Truth::kInfeasible}},
      // r2 is r1 over 100, and r3 is r1 times -3, but for parts of 4e-9 and 2e-14 of some
      // entries, beside a column without an upper bound: GLPK's exact simplex finds no point.
      // Infeasible only by the rounding of two-place decimals and thirds in r3, a combination of
      // the other rows: widened by the tolerance, the optimum is -9.7e10, by half of it -4.8e10.
      {"points_within_half_the_tolerance_of_rows_whose_doubles_have_none", {Truth::kInfeasible}},
      {"infeasible_on_rows_near_multiples_of_each_other_whose_proof_seems_rounding",
       {Truth::kInfeasible}},
      // r1 is -r0 but for 1e-13 of x5's entry, so x5 >= 4e5, which r3 and x0's bound deny; x4 and
      // x5 are free.
      {"infeasible_where_the_weights_leave_a_free_column_an_entry_of_their_rounding",
       {Truth::kInfeasible}},
      // r2 is r0, r3 is -r0 but for 5.3e-11 of x0's entry, r1 is r0 over 10 but for 1.8e-14 of
      // x1's, over two free columns: only all three rows together have no point.
      {"infeasible_where_free_columns_cancel_only_through_a_row_without_weight",
       {Truth::kInfeasible}},
      // Two free columns of equal entries, 1 + 1e-12 to 1 + 6e-12, in three rows.
      {"infeasible_where_two_free_columns_meet_rows_that_differ_by_rounding", {Truth::kInfeasible}},
      // r1 is 3 r0 but for 9e-16 of x2's entry, x2 fixed, and the bounds leave 3 r0 - r1 no room
      // of that size: presolve merges the rows, whose miss the simplex takes for rounding.
      {"infeasible_on_rows_three_times_each_other_but_for_9e-16_of_a_fixed_column",
       {Truth::kInfeasible}},
      // r1 is -r0, whose bounds leave it no point by 1.1e-14.
      {"infeasible_on_a_row_and_its_negation_whose_bounds_miss_by_1e-14", {Truth::kInfeasible}},
      // r0 and r2 are the same, r3 is -7 r0, and r1 is r0 over 1000 but for 1e-11 of x4's entry;
      // x3 and x4 are free.
      {"infeasible_on_a_row_a_thousandth_of_another_but_for_1e-11_of_a_free_column",
       {Truth::kInfeasible}},
      // r0 is empty, of upper bound -1e-15: no point meets it, beside a bound of -1e300.
      {"infeasible_by_an_empty_row_that_misses_its_bound_by_1e-15_beside_a_bound_of_1e300",
       {Truth::kInfeasible}},
      // Feasible only where x1 = 1 - 1e250 and the columns that meet r0 and r1 run far past the
      // doubles (x0's weight in a proof of infeasibility is 2.5e-243); the optimum overflows.
      {"infeasible_beside_a_weight_far_below_what_the_rows_resolve", {Truth::kOptimal, kInfinity}},
      // Feasible, with an optimum that overflows: every feasible point lies past the doubles.
      {"infeasible_where_every_feasible_point_lies_past_the_doubles",
       {Truth::kOptimal, -kInfinity}},
      {"tiny_gain_within_rounding_over_a_long_step", {Truth::kOptimal, 10003.25}},
      {"free_column_left_at_its_cost", {Truth::kUnbounded}},
      // A ray whose basic part would need a rate of 3e-338 to meet its rows: x0 reaches 1e314.
      {"unbounded_through_a_rate_below_the_smallest_double", {Truth::kOptimal, kInfinity}},
      // A row of the inverse whose weights, corrected to meet their basis, no longer prove it.
      {"dual_ray_whose_weights_miss_their_basis", {Truth::kOptimal, 9.9999999999999976e+256}},
      // Feasible only at x0 <= -8e315; the free basic column's weight of 3e-295 is a residue that
      // the solves with the basis drop.
      {"dual_ray_whose_basis_correction_is_lost", {Truth::kOptimal, -kInfinity}},
      {"constant_cancelling_the_objective_beside_a_long_gain",
       {Truth::kOptimal, -1.0000000000002623e+293}},
      {"basic_column_a_tiny_bound_away", {Truth::kOptimal, -7.9959999999995235}},
      {"tiny_cost_of_a_free_column_beside_a_priced_row", {Truth::kUnbounded}},
      {"infeasible_by_weights_the_correction_alone_brings_in", {Truth::kInfeasible}},
      {"dual_ray_through_weights_the_correction_alone_brings_in", {Truth::kUnbounded}},
      {"ray_through_parts_the_correction_alone_brings_in", {Truth::kUnbounded}},
      // x1 and x6 basic at -1e-16 below their bounds of 0; the only step that meets them has a rate
      // of 1.4e-17 that is nothing but the rounding of its terms.
      {"degenerate_optimum_priced_through_a_rate_of_rounding", {Truth::kOptimal, 67.0 / 34}},
      // Bounded by x1 <= 1e300 only through x0 = 1e315, past the doubles.
      {"doubleton_free_column_past_the_doubles", {Truth::kOptimal, 1e300}},
      // Two equal free columns of cost 1e-15 beside entries of 1e300: their costs cancel exactly.
      {"proportional_free_columns_of_tiny_cost", {Truth::kOptimal, 2.0}},
      // An optimum past the doubles; scaling takes a bound of 1e-9 to 7.5e-310, whose digits are
      // lost, and the scaled program's ray is no ray of this one.
      {"bound_that_scaling_carries_below_the_normal_doubles", {Truth::kOptimal, kInfinity}},
      // A row bound of 1e16 + 2 less a term of 1e16 leaves exactly 2, which is no rounding.
      {"true_remainder_of_a_bound_beside_a_term_of_1e16", {Truth::kOptimal, 2.0}},
      // Feasible only at x0 of about 5e39: the free column's weight of 1.46e-39, which the weights'
      // correction brings in where its terms of 2 cancel exactly, is a true one.
      {"infeasible_by_a_weight_far_below_its_cancelling_terms",
       {Truth::kOptimal, -4.9371428725714274e+40}},
      // x1 >= 0 must hold exactly: a miss of 1e-21 through its entry of -1e18 meets r1's 0.001,
      // which otherwise costs x0 = 1/3000 at 1000 each.
      {"column_a_tiny_miss_from_its_bound_that_alone_meets_a_row",
       {Truth::kOptimal, -0.33333333333333331}},
      // The same, where x2 >= 0 holds only through r2 and r8: a miss of it shows in r2 as 2e-21
      // beside -2, below the rounding of its activity.
      {"derived_bound_missed_below_the_rounding_of_the_given_rows",
       {Truth::kOptimal, -0.33333333333333331}},
      // Feasible at x0 = 1e-5, x1 = 3e38, where the bounds and rows that presolve derives are
      // differences of terms of 6e38 whose rounding is 2^76.
      {"bound_left_of_the_rounding_of_terms_of_6e38", {Truth::kOptimal, -9.999999999999998e+244}},
      {"ray_within_the_tolerance_of_the_dual", {Truth::kUnbounded}},
      // x2 reaches -1.7e9, x0 6e8, x4 -2e15 and x5 -5500 at these optima.
      {"long_gain_through_a_price_moved_to_its_bound", {Truth::kOptimal, 5.0}},
      {"long_gain_of_a_column_at_its_bound", {Truth::kOptimal, -133995.99999759955}},
      {"long_gain_of_a_free_basic_column", {Truth::kOptimal, -10.0}},
      {"gain_of_free_basic_columns_past_the_allowance", {Truth::kOptimal, -12.004903240024445}},
      {"miss_of_6e-15_that_costs_9e9_to_repair", {Truth::kOptimal, -59998797.060909308}},
      {"bound_missed_by_1e-7_at_a_rate_of_2e9", {Truth::kOptimal, 499.99800021921209}},
      // x4 = 2 and x5 = -2 through x0 = -2e257, which r0 needs to hold x4 at 2.
      {"optimum_of_minus_5.5_called_minus_2.5e-256_where_a_rate_lost_beside_parts_of_1_stops_at_"
       "once",
       {Truth::kOptimal, -5.5}},
      // x1 falls without end, x3 rising by 4e-300 a unit of it, x0 rising to keep r4 met and x2
      // falling to keep r1.
      {"ray_of_1.3e-312_a_unit_called_optimal_where_a_part_of_1.3e-305_ends_its_edge_past_the_"
       "doubles",
       {Truth::kUnbounded}},
      {"optimum_of_1e-12_called_unbounded_on_a_ray_whose_basic_part_the_solve_makes_exactly_0",
       {Truth::kOptimal, 9.9999999999999998e-13}},
      // With x3 falling, r0 and r2 hold x0 near 1 and x1 near -3.3e211 a unit, and r1 then moves
      // x2 by -1.6e-362 a unit, which meets x2's bound of -1 only past the largest double, where
      // the objective lies far below -1e308.
      {"optimum_past_minus_1e308_called_unbounded_where_a_basic_part_of_minus_1.6e-362_rounds_to_0",
       {Truth::kOptimal, -kInfinity}},
      {"optimum_past_minus_1e308_called_unbounded_where_a_basic_part_rounds_to_0_beside_negative_"
       "row_bounds",
       {Truth::kOptimal, -kInfinity}},
      // As those two, but for a row that gives way without end: x3 falling moves it instead of x2.
      {"unbounded_program_whose_ray_as_solved_meets_a_bound_only_past_the_doubles_beside_a_row_"
       "without_a_lower_bound",
       {Truth::kUnbounded}},
      {"unbounded_program_whose_ray_as_solved_meets_a_bound_only_past_the_doubles_beside_a_row_"
       "without_an_upper_bound",
       {Truth::kUnbounded}},
      // At x3 = 0, x2 = x4 = x5 = 0 and r1 and r4 hold x0 = 1; x0 = 4 needs x3 = 8e-329, past its
      // bound of 0.
      {"optimum_of_7.75_called_7_where_its_vertex_misses_a_bound_by_8e-329",
       {Truth::kOptimal, 7.75}},
      // r1, r2 and r5 hold x2 = x3 = 0; then x0 + x1 = 1 at x1's bound of 0.25.
      {"optimum_of_0.0625_called_minus_1.25e242_where_a_step_meets_one_of_two_near_multiple_rows",
       {Truth::kOptimal, 0.062500000000749997}},
      // r5 is r2 over 10 but for x5's entry, and r1 is 1e-8 r0 but for x2's.
      {"optimum_of_3.1e7_called_1.1e8_behind_a_step_for_nothing_through_a_rate_in_doubt",
       {Truth::kOptimal, 31274246.639985681}},
      // r4 is 1e-5 r1 but for 1e-14 of x4's entry, and r5 is 8e7 r0 but for 4e-14 of x3's.
      {"optimum_of_minus_8.9_called_700_behind_a_step_through_a_rate_in_doubt",
       {Truth::kOptimal, -8.8786718998297598}},
      // r2 is 700 r1 but for 2e-9 of x4's entry, and r3 is -1e4 r1 but for 4e-14 of it.
      {"optimum_of_minus_0.072_called_minus_0.087_behind_a_step_through_a_rate_in_doubt",
       {Truth::kOptimal, -0.071907648308180389}},
      // r0 and r1 hold x2 = 0 and x0 + x1 = 1, and r4 then x0 <= -1: x1 = 2 at the best.
      {"optimum_of_minus_6e38_called_7.5e37_where_a_carried_miss_is_met_through_a_rate_of_1_beside_"
       "a_doubt_of_2e19",
       {Truth::kOptimal, -5.9999999999999995e+38}},
      // r0 and r1 hold x2 = 0, and r4 then x0 = 2e-8: x1 = 1 - 2e-8.
      {"optimum_of_minus_3e38_called_3e33_where_a_vertex_miss_of_1e-292_is_met_through_a_rate_of_"
       "2e-292",
       {Truth::kOptimal, -2.99999994e+38}},
      // r2 and r3 hold x3 = -1.25e8 x0, so x0 stays at its bound of 1e-15.
      {"optimum_of_minus_1.25e8_called_minus_8e6_where_the_vertex_puts_x0_below_its_bound_by_"
       "9.4e-16",
       {Truth::kOptimal, -125000000.25}},
      // r1 and r3 hold x2 = 0; r2, r3 and r4 then x0 = 1 + 1.4e-13 and x1 = -1.125 x0.
      {"optimum_of_minus_1.125e8_called_minus_1.2e-7_where_the_vertex_misses_a_row_of_minus_8_by_"
       "6.4e-299",
       {Truth::kOptimal, -112499996.00001581}},
      // r1 and r2 hold x4 = 0.
      {"optimum_of_minus_9.99991e14_called_minus_1e15_where_the_vertex_misses_a_row_of_minus_8_by_"
       "2.5e-271",
       {Truth::kOptimal, -999991000000008.0}},
      // r1 and r2 hold x1 = 0.
      {"optimum_of_8.508e9_called_8.531e9_where_the_vertex_misses_a_row_of_minus_8_by_2e-29",
       {Truth::kOptimal, 8507812492.0}},
      // r0 and r1 leave x0 + x1 = 1 + x2 / 4 for any x2, and r3 and r5 bound x0 from above only.
      {"ray_of_2.5e-16_a_unit_called_optimal_where_a_row_priced_far_beyond_rounding_is_rounding_"
       "alone",
       {Truth::kUnbounded}},
      // Each of these is a degenerate vertex whose exact pivots lead on to the optimum.
      {"optimum_of_1.62e12_called_1.48e12_behind_steps_of_length_0_that_only_exact_pivots_follow",
       {Truth::kOptimal, 1620934313457.7175}},
      {"optimum_of_minus_26.4_called_minus_37_behind_a_step_of_length_0_into_a_basis_that_doubles_"
       "call_singular",
       {Truth::kOptimal, -26.431877038255678}},
      {"optimum_of_minus_3.7e12_called_minus_3.33e12_behind_steps_of_length_0_that_only_exact_"
       "pivots_follow",
       {Truth::kOptimal, -3699949029649.5903}},
      {"optimum_of_minus_12.04_called_minus_14_at_a_vertex_that_misses_fixed_rows_near_multiples_"
       "of_each_other_by_1e-14",
       {Truth::kOptimal, -12.043517555386876}},
      // r1 and r3 hold x3 = 1.25e-16 x5, and r0 then leaves x0 free to rise with x5 falling.
      {"ray_of_2.1e-22_a_unit_called_optimal_where_the_basis_that_must_price_it_is_singular_in_"
       "doubles",
       {Truth::kUnbounded}},
      // r1 is 1e-8 r0 but for 1e-9 of x4's entry.
      {"optimum_of_minus_6.1e15_called_minus_2.4e18_at_a_point_that_misses_a_row_held_at_its_bound_"
       "within_the_rounding_of_its_terms",
       {Truth::kOptimal, -6143231648395987}},
      // r1 is -1e4 r0 but for 2e-14 of x4's entry.
      {"optimum_of_0.028_called_1.4e9_at_a_point_that_misses_a_row_held_at_its_bound_within_the_"
       "rounding_of_its_terms",
       {Truth::kOptimal, 0.028054273477661255}},
      // r2 is -100 r1 but for 3e-9 of x0's entry.
      {"optimum_of_minus_5e12_called_minus_1e18_at_a_point_that_misses_a_row_held_at_its_bound_"
       "within_the_rounding_of_its_terms",
       {Truth::kOptimal, -4958684673758.0723}},
      // r3 and r4 hold x0 at 6e7, where 0.004 as a double leaves r0 room for x1 = 5e-9.
      {"optimum_of_0.05_called_0_at_a_point_whose_rounded_values_lose_the_gain_of_its_vertex",
       {Truth::kOptimal, 0.049960036108132037}},
      // r1 holds x1 at 10000 over 0.01 as a double, 2e-11 below 1e6, which r0 turns into x2.
      {"optimum_of_89.98981_called_89.99_at_a_point_whose_rounded_values_lose_the_gain_of_its_"
       "vertex",
       {Truth::kOptimal, 89.989812549864581}},
      {"optimum_of_minus_260010681_called_minus_260009766_at_a_point_whose_rounded_values_lose_"
       "the_gain_of_its_vertex",
       {Truth::kOptimal, -260010681.15233347}},
      {"optimum_of_minus_5.43_called_0_at_a_point_whose_rounded_values_lose_the_gain_of_its_vertex",
       {Truth::kOptimal, -5.430226580893649}},
      // r0 holds x2 at 0 exactly; r2 holds x1 at 4000 over 0.01 as a double, 8e-12 below 4e5, which
      // r1 turns into x0 = -8.3e-7.
      {"optimum_of_minus_0.0083_called_0_at_a_point_whose_rounded_values_lose_the_gain_of_a_"
       "vertex_on_a_bound_within_its_doubt",
       {Truth::kOptimal, -0.0083266726846886723}},
      // r1 is -r0 but for 1.5e-11 of x1's entry: x1 runs to -9.45e7 along both.
      {"optimum_of_minus_20991_called_minus_20963_at_a_point_whose_basic_values_lie_far_from_"
       "their_bounds",
       {Truth::kOptimal, -20991.070181819181}},
      // x2 rises by t and x0 falls by 1e300 t / 3 for ever, at a gain of 1e-12 t; r0 stops x2 alone
      // at once.
      {"unbounded_behind_a_row_at_its_bound_and_a_rate_of_1e300", {Truth::kUnbounded}},
      // x0 falls by t and x2 rises by t + 9 for ever; x2 alone gains only 1e-12 before r0 stops it.
      {"unbounded_behind_a_gain_too_small_to_count", {Truth::kUnbounded}},
      // x0's gain of 3.75e-13 beside an entry of 1e8, over a step of 1e191, opens an endless one
      // for x6.
      {"unbounded_behind_a_gain_its_prices_cannot_tell_from_rounding", {Truth::kUnbounded}},
      // By hand: r3 holds x3 at x1 - 2 x2 / 3, with x1 at -1e-15 and x2 at about -5e-300, so the
      // cost of -1e18 on x3 comes to 1000. GLPK reads 1e-15 a billionth off, which leaves it
      // unsure of this by 1e9.
      {"gap_excused_by_a_costly_column_of_tiny_value", {Truth::kOptimal, 1000.0}},
      // r4 holds x3 at 0, and then r3 holds x1 at 0; meeting r3 only to 3e-8 lets x1 fall to -3.
      {"tolerated_miss_that_only_a_costly_column_can_mend", {Truth::kOptimal, 0.0}},
      // By hand: r1 with x2 at -7e37 needs x0 + 1e-15 x1 >= 0, so x1 at 1e8 lets x0 fall to -1e-7.
      {"gap_lost_beside_cancelling_terms_of_7e52", {Truth::kOptimal, -1e8}},
      // Infeasible, but met within the tolerance where x0 = -8.3e-198 misses r2's bound of 1e-9.
      {"feasible_within_the_tolerance_of_a_row_of_bound_1e-9", {Truth::kInfeasible}},
      // r0 needs x1 >= -1; x0 at 0 cannot lower r0, and x1 does so only at 1e15 per unit of r0.
      {"row_missed_where_only_a_costly_column_can_meet_it", {Truth::kOptimal, -2.0}},
      // Feasible at x2 of about -2e17, where r0's bounds of 1e5 beside a term of 3e20 in its room
      // leave x2 a range of its own that rounding once made empty.
      {"room_of_a_row_lost_in_the_rounding_of_a_term_of_3e20",
       {Truth::kOptimal, -19960129740530620.0}},
      // Feasible, though a row that presolve derives reaches its lower bound within the tolerance:
      // its slack of 3e-15 over x0's entry of 1e-15 still leaves x0 its whole range.
      {"row_forcing_a_column_of_a_tiny_entry_within_its_slack",
       {Truth::kOptimal, 0.74999999900000014}},
      // r1 needs x6 >= 0, since x4 <= 3: the answer's x6 of -2.5e-6 misses r1 by 2.5e-13, which x4,
      // basic of cost 0 but resting on its bound 3, cannot take up; x6 can, at its cost of 3e38.
      {"row_missed_beside_a_basic_column_resting_on_its_bound",
       {Truth::kOptimal, -100400002.00966363}},
      // r0 at its bound -3 holds x0 at 1; leaving it, x0 falls to -5e8, where r1 stops it, at
      // 1e-7 per unit, while r0's price of -3.3e-8 says nothing beyond the tolerance of 1e-3.
      {"long_gain_of_a_row_at_its_bound", {Truth::kOptimal, -49.999999999998117}},
      // r0 needs x1 >= -1e-3 at 1e300 each; x0, at 1e-5 each, meets only 1e-20 of it within its
      // bounds.
      {"row_missed_by_more_than_a_cheap_column_can_meet_within_its_bounds",
       {Truth::kOptimal, 9.9999999970716979e+296}},
      // x0 + x1 = 1 at the optimum; with x1 at 1e18, x0 = 1 - 1e18 rounds to -1e18 and loses it.
      {"free_column_worked_out_beside_one_left_at_1e18", {Truth::kOptimal, -100000001.0}},
      // x1 = -1/15 and x2 = 0.2 meet r0 exactly.
      {"bound_that_a_shift_left_within_its_rounding_relaxed_by_a_column", {Truth::kOptimal, -0.1}},
      // r2 keeps x0 above -9e32 (-5.3e29), r0 below 2.4e21 less x3: the optimum, 3e15 less 0.75,
      // is a difference of terms of 6e20, which a row bound rounded by 5e16 moves by 1.2e16.
      {"row_bound_rounded_by_a_shift_of_9e32", {Truth::kOptimal, 3e15}},
      {"row_bound_rounded_by_a_shift_of_5e29", {Truth::kOptimal, 3e15}},
      // Feasible at x = (2, 0, 2.5, 5, 4.5, 1).
      {"room_of_rows_of_thirds_and_ninths", {Truth::kOptimal, 0.0}},
      // r1 is -0.06 r0 but for x0's entry, 1.8e-9 where -0.06 x -3.0000000000000004e-8 is
      // 1.8000000000000002e-9: far out along x0 both rows hold, and x0 falling with x2 rising
      // raises the objective without end (by elimination in rationals).
      {"entries_that_cancel_within_rounding_over_free_columns", {Truth::kUnbounded}},
      // The dual's costs are bounds that presolve's shifts and substitutions rounded (3/8 as
      // 0.37500000000000089): a ray along a face of the dual's optima gains 9e-16 a unit on them,
      // and nothing on the program as written.
      {"ray_of_optima_that_the_dual_takes_for_an_endless_one", {Truth::kOptimal, -49.0}},
      {"optimum_whose_substituted_bounds_tilt_the_dual", {Truth::kOptimal, -7.0}},
      {"optimum_of_spread_costs_whose_dual_takes_a_ray", {Truth::kOptimal, -1908.0}},
      // Infeasible by rounding only: its rows as written are missed by 3.6e-10 at least, beside
      // bounds of 5e13; within the tolerance its optimum is 3499999999897259.5.
      {"optimum_called_dual_unbounded_on_the_rounded_costs_of_its_dual", {Truth::kInfeasible}},
      {"optimum_of_eight_rows_called_dual_unbounded_on_rounded_costs",
       {Truth::kOptimal, 331995000000000.0}},
      {"optimum_of_eleven_rows_called_dual_unbounded_on_rounded_costs",
       {Truth::kOptimal, -4900000000161.1553}},
      {"infeasible_program_whose_dual_proves_it_on_widened_bounds", {Truth::kInfeasible}},
      {"infeasible_program_of_nine_rows_whose_dual_proves_it_on_widened_bounds",
       {Truth::kInfeasible}},
      // At x0 = 1e15 the optimum needs x2 of 1 + 2.5e-16 or more: 1 + 2^-52 misses r0 by 0.028.
      {"lower_bound_of_a_ranged_row_missed_beneath_its_rounding",
       {Truth::kOptimal, 9.9999999999999992e+22}},
      {"lower_bound_of_a_ranged_row_missed_beside_terms_of_2e18",
       {Truth::kOptimal, -1.9999999999999995e+283}},
      {"lower_bound_of_a_ranged_row_missed_beside_terms_of_1e17",
       {Truth::kOptimal, -3.0000000000000001e+38}},
      // x0 = -3e38 - 1, which no double holds; at x0 = -3e38, r0's slack of 1 at its price of 1
      // is the gap.
      {"optimum_of_1_beside_terms_of_3e38", {Truth::kOptimal, 1.0}},
      // The objective is r0's activity; at x0 = -1e250 the point of doubles leaves it at 0.
      {"optimum_of_8_beside_terms_of_8e250", {Truth::kOptimal, 8.0}},
      // x0 = -1/1e-15 lies 0.047 above the double -999999999999999.875.
      {"optimum_of_8e-2_beside_a_constant_of_1e15", {Truth::kOptimal, 0.077705399876661072}},
      // r0 holds x1 at 0 or more; at x1 = -8 its activity, 3e38 + 64, rounds onto its bound.
      {"miss_of_64_beside_3e38_at_a_price_of_4e37", {Truth::kOptimal, -3.9999999999989999}},
      // r0 holds x1 at 0 or less; at x1 = 1e-5 its activity, -8 + 1e-20, rounds onto its bound.
      {"miss_of_1e-20_beside_8_at_a_price_of_1e23", {Truth::kOptimal, -16.0}},
      {"vertex_that_misses_a_row_of_0.01_by_2e-19_where_its_rounded_values_meet_it",
       {Truth::kOptimal, -41.759765889245202}},
      {"row_of_1e18_missed_by_9e-7_only_by_the_rounding_of_values_whose_vertex_meets_it",
       {Truth::kOptimal, 2.6999962500000007e+44}},
      {"optimum_32_past_a_degenerate_vertex_whose_gain_of_2e-13_a_basic_bound_cuts_short",
       {Truth::kOptimal, 1000381.9346122572}},
      // x1 rising from 0 to 2 lowers x0 from 4e7 to -2e16 through r0; r1's price of 2e-284 is
      // all that says so, and prices that lose it leave x1 a reduced cost of 2e16.
      {"basic_column_left_a_reduced_cost_by_a_price_lost_beside_1e300",
       {Truth::kOptimal, 39999999920000000.0}},
      // r0 >= -3 bounds the objective, 3e38 x0 + 2 x1 less 0.25, at -3.25, where x1 = -1e8.
      {"row_at_a_bound_that_its_activity_lies_3_from", {Truth::kOptimal, -3.25}},
      // x1 within its bounds adds at most 1e235 to r0, so x0 is at most 3e24 + 1, x2 at 1e9.
      {"miss_of_a_bound_made_up_by_a_cheap_column_of_short_range", {Truth::kOptimal, -3e39}},
      // x0 <= -1e-12 leaves r1 at -1e-3 at best.
      {"row_missed_by_its_allowance_to_the_last_bit", {Truth::kInfeasible}},
      // x1 = 1e-300 meets r0 at x0 = 0; fixing x1 at its bound -1e-5 takes r0 to -1e295.
      {"row_forcing_a_column_whose_tolerated_move_is_all_that_meets_a_row_of_1e300",
       {Truth::kOptimal, -9.9999999999999998e-13}},
      // x0 = 0 meets r1; fixing it at its bound -1e-15 takes r1 to -1e285.
      {"row_forcing_a_column_whose_tolerated_move_meets_a_row_of_1e300_by_default",
       {Truth::kOptimal, -1.0}},
      // x1 = 4e-15 meets r3 with x0 = -5e-16, where r0 holds too.
      {"price_of_the_wrong_sign_standing_for_a_reduced_cost_of_8e250",
       {Truth::kOptimal, -3.9999999999999996e+235}},
      // x1 = 0 leaves r0 to x0 = 1.5; the answer's x1 of -1e-282 meets it alone.
      {"row_pushed_past_one_bound_by_a_column_put_back_while_it_misses_the_other",
       {Truth::kOptimal, 3.0}},
      {"row_remainder_of_64_below_the_last_digit_of_cancelling_products_of_2e39",
       {Truth::kOptimal, 2.3999999999999998e+39}},
      {"row_remainder_of_3_below_the_last_digit_of_cancelling_terms_of_1e301",
       {Truth::kOptimal, -1.15e+301}},
      // x1 falls by t at a gain of 4e-7 t, which r1 stops at once (t = 1e-11) until x3, free and
      // of no cost, follows it: then r0 stops them only at t = 7500.
      {"gain_of_a_column_stopped_at_once_by_a_row_of_a_free_column",
       {Truth::kOptimal, -0.0030000000800000036}},
      // x1 rises at a gain of 1e-12 a unit, with x3 falling by 3e-8 a unit to hold r1, which r0,
      // degenerate, stops at once until x0 follows by 3e-308 a unit, up to r2's 4e-12: the optimum
      // lies at x1 = 1.3e296, whose products run past the doubles.
      {"gain_behind_a_degenerate_row_past_the_doubles", {Truth::kOptimal, 1.3333332934921636e+284}},
      // x0 gains 1e-8 a unit over an endless range, but r0 stops it at 1.5e-5 until x2, at 3e-7 a
      // unit, follows it by a fiftieth: then r1 stops them only at x0 = 1.2e9. The dual's optimum
      // leaves x0 at 0.
      {"gain_of_the_dual_optimum_behind_a_degenerate_row", {Truth::kOptimal, -4.9000000000000021}},
      // x0 falls at a gain of 3e-7 a unit for as long as x2 can rise by 3.3e-15 a unit to hold r0:
      // a reduced cost that the price of 500 on r2, which x0 does not meet, passed for rounding
      // beside x0's entry of 4e7 in r1, whose price is 0.
      {"gain_of_the_dual_optimum_hidden_by_the_largest_price",
       {Truth::kOptimal, -17999.95987222793}},
      // The dual's optimum prices r0, at its bound, at 0 and leaves x1, basic, a reduced cost of
      // 5e-7: the basis's own prices let r0 leave its bound for x1 to fall, with x3 following
      // through r1, for a gain of 0.0018.
      {"gain_at_a_bound_that_the_dual_optimum_prices_hide", {Truth::kOptimal, -200.30185231851851}},
      // The dual's optimum puts x1 at 2e-9, where basic r2 misses its bound of 0 by 2e-13: r1, of
      // price 1e-16, makes up half of that before it meets its other bound, and x3 the rest at
      // 1e8 a unit, which takes the objective from 1e7 down to -9999.
      // The dual simplex's feasibility phase dropped a price of 2.5e-39 that no column could move
      // and went on to call the prices infeasible.
      {"true_price_through_3e38_taken_for_rounding_by_the_dual_feasibility_phase",
       {Truth::kOptimal, 9.9999999999999981e+241}},
      // r1 and r2 fix x0 at 1 and x1 at 0; x1 at its bound of 1e-15 misses r2 by less than the
      // rounding of its terms, and was called optimal at 1e235.
      {"basic_row_missed_by_a_costly_column_within_the_rounding_of_its_terms",
       {Truth::kOptimal, -8}},
      {"basic_row_miss_that_a_cheap_row_of_short_range_makes_up_in_part",
       {Truth::kOptimal, -9998.9900000010002}},
      // Called optimal at 9950025.0025049988 without presolve, and at 1e8 by the defaults, where
      // the same long step of the dual simplex shows the optimum far off.
      {"miss_made_up_in_part_by_a_short_range_under_no_presolve",
       {Truth::kOptimal, 9950499.9949999936}},
      {"miss_made_up_in_part_by_a_short_range_beside_3e38",
       {Truth::kOptimal, -3.0000000299999896e+22}},
      // r4 pins x0 to 1 and r3 then x1 to 0. Without presolve the optimum takes x1 = 1e-15, which
      // misses r3 by 9e-15 for a gain of 1000: only x1 can repair it, and its entry of 3e38 on r0,
      // a basic row, once counted as rounding of its rate, as if the inverse were not 0 there.
      {"miss_whose_only_repair_meets_3e38_on_a_basic_row",
       {Truth::kOptimal, -1.0000000099999999e-07}},
      // No point has x1 at its bound of -5000: r0 and r2 are nearly parallel over x1 and x2,
      // which are multiples of each other to within 1e-14.
      {"column_sent_to_its_bound_by_a_near_multiple_that_its_rows_need_off_it",
       {Truth::kOptimal, -0.00026236216402481042}},
      // x1 rises without end at a gain of 1e-12 a unit, which r2 and r4 let it.
      {"prices_called_feasible_by_a_second_solve_of_an_unbounded_program", {Truth::kUnbounded}},
      // Presolve fixes x3 and x4 and leaves 0 <= 6.0000005723e-14 x0 <= 0.006 over x0 in
      // [-10000, -9998]: 6e-10 short of a lower bound of 0 that its shifts know to within 1e-9.
      {"proof_on_presolved_bounds_whose_gap_of_6e-10_lies_within_their_error_of_1e-9",
       {Truth::kOptimal, 901195600.25492406}},
      // Rows near multiples of each other, whose bounds presolve's shifts rounded by up to 6e-4:
      // with each moved outwards by its error, the program that presolve leaves is feasible.
      {"dual_ray_on_presolved_bounds_that_their_errors_leave_feasible",
       {Truth::kOptimal, -99590.000829071301}},
      // Feasible only at x0 = x1 = 0: forcing x1 to 5e-7 by r2 takes r0 to -0.0035.
      {"row_left_out_of_reach_by_a_column_that_another_row_forced", {Truth::kOptimal, 0.0}},
      // About -1.3e426, at x1 = -4e201.
      {"free_row_whose_room_lost_its_endless_bound_to_an_overflowing_term",
       {Truth::kOptimal, -kInfinity}},
      // x3 = -2 exactly; shifting it by -1.99975 leaves -0.00025000000000008349, which r3 turns
      // into a bound of 2.5e-11 where the truth is 0, and r2 into x1 >= 3.1e-5 where x1 = 0 is
      // the only way to meet r1.
      {"feasible_point_cut_off_by_a_shift_rounded_by_1e-16", {Truth::kOptimal, -16.0}},
      // Feasible at x0 = 0, x1 = -25000000, x2 = 0 alone, where r0, r1 and r2 hold at a bound.
      {"dual_ray_on_rounded_costs_where_presolve_decides_nothing", {Truth::kOptimal, 0.0}},
      // Feasible at x0 = 0, x1 = 2 alone. x1 <= 1.0000000015 in the dual's singleton column moves
      // costs of 5 (U - 1) and -50000 (U - 1) into columns that one ray takes in the ratio 1e4 to
      // 1: it gains only their rounding, 2.6e-16.
      {"dual_ray_that_gains_only_the_rounding_of_costs_the_dual_moved", {Truth::kOptimal, -0.008}},
      // r0's range of terms of 1e293 rounds onto its bound, but x1 at its bound exceeds it by
      // 8e276, which leaves x3 free to fall to -8e276 and x2 to make up r2; the optimum overflows.
      {"forcing_row_whose_range_of_terms_of_1e293_rounds_onto_its_bound",
       {Truth::kOptimal, -kInfinity}},
      // x1 and x2 falling together gain, but move r0 through x2's entry of -2e26, which its
      // slack, at its bound of 0, stops at once: 2.7e-39 a unit once scaled, beside a correction
      // of the ray of 1e-16 on r2. The optimum is 3e82, at x3 = -2e10.
      {"prices_called_infeasible_along_a_ray_that_a_slack_of_1e-39_stops",
       {Truth::kOptimal, 2.9999999999999996e+82}},
      // Presolve leaves x1 >= 8.05e250, known only to within 8.8e248, and solved without presolve
      // the program decides nothing: the proof on that bound proves nothing of the program.
      {"proof_on_a_bound_of_8e250_that_gives_way_by_9e248",
       {Truth::kOptimal, -8.3938299961198381e+252}},
      // Every feasible point has x0 above 2e310.
      {"dual_ray_through_a_basic_weight_of_an_entry_of_1e-129", {Truth::kUnbounded}},
      // Feasible at x3 = 2, x1 = -4, x0 = 0; r3 leaves x0 a room of 2 that r2 hides in 4.9e9.
      {"row_forcing_columns_whose_room_the_rounded_sum_of_4.9e9_and_2e-8_hides",
       {Truth::kOptimal, -3.4059796760743662e-16}},
      // r1 leaves x0 all of [-4, 0] at x1 = -3.
      {"row_forcing_a_column_of_entry_1e-15_whose_room_of_4e-15_rounding_hides",
       {Truth::kOptimal, -5.9999999999999991}},
      {"forced_column_whose_room_moves_another_row_by_1_within_its_tolerance",
       {Truth::kOptimal, -6.2857142857142856}},
      {"proportional_rows_whose_bounds_cross_within_the_errors_of_their_doubleton_substitutions",
       {Truth::kOptimal, -1199999994.3999999, 2.38419e-07}},
      // r0 and r1 are one row, which cannot be both -5 and at least -2.
      {"row_priced_by_rounding_in_the_dual_feasibility_phase", {Truth::kInfeasible}},
      // x1 rises by t and x2 by 1.2 t for ever. r0 and r1 are nearly one row: the basis solves
      // coarsely, and a correction of x0's part of 7.5e-16, all rounding, once left 1e-30 of it
      // against its bound of 0.
      {"ray_along_nearly_dependent_rows", {Truth::kUnbounded}},
      {"infeasible_prices_along_nearly_dependent_rows", {Truth::kUnbounded}},
      // r1 and r2 hold x0 + x1 >= -6, and x0 <= -4 through r0: along x0 + x1 = -6 without end, the
      // costs of x0 and x1 cancel, though r0's slack is priced at a gain of -1.3e-15.
      {"endless_face_of_optima_priced_by_rounding", {Truth::kOptimal, 18.0}},
      {"infeasible_rows_weighed_by_a_basis_of_nearly_dependent_rows", {Truth::kInfeasible}},
      // Presolve's substitutions leave rounded thirds and sixths: the free x0 then weighs 2.8e-17
      // in the proof on the simplified program, a weight that it has on none of the rows as given.
      {"infeasible_rows_whose_simplified_entries_are_thirds", {Truth::kInfeasible}},
      // x2 rises without end, with x0 and x1 following: presolve drops a remainder of 1e-16 over a
      // free column, and so decides nothing.
      {"unbounded_beside_an_entry_that_presolve_drops_as_rounding", {Truth::kUnbounded}},
      // r2 holds x2 >= -2/3, r1 then x3 >= -11/24, and r3 needs x3 <= -7/24 - 1 at x1 = -4.
      {"infeasible_where_the_dual_simplex_tells_no_ray_from_no_point", {Truth::kInfeasible}},
      // x3 falls by t for ever at a gain of 1e-5 t, with x4 rising by 3.3e-6 t to hold r3 and x0
      // far faster to hold r2; the answer's basis stops x3 at once at a row's bound.
      {"ray_behind_a_row_that_stops_a_gain_of_1e-5_under_the_camera_path_setting",
       {Truth::kUnbounded}},
      // x0 rises by t and x1 falls by t for ever, at a gain of 1e-12 t.
      {"ray_of_a_free_column_off_the_basis_hidden_by_prices_of_1e14", {Truth::kUnbounded}},
      // x5 rises by t and x0 falls by t / 2 for ever, at a gain of 1e-12 t, with r1 falling.
      {"ray_of_a_basic_column_that_postsolve_leaves_a_reduced_cost_of_1e-12", {Truth::kUnbounded}},
      {"ray_of_a_rate_of_1e-312_under_the_defaults", {Truth::kUnbounded}},
      {"ray_of_a_rate_of_1e-315_under_the_defaults", {Truth::kUnbounded}},
      {"ray_of_a_rate_of_1e-312_without_presolve_or_scaling", {Truth::kUnbounded}},
      // A ray that one correction of its basic parts proves, and that a second, lost below 1e-46
      // on a row of x3 alone, once left unproven.
      {"ray_whose_second_correction_is_lost", {Truth::kUnbounded}},
      // x2 falls and x0 rises without end, 2 x0 + 3 x2 held and r1 three times r0: the dual
      // simplex's feasibility phase once met a price of 1e-16 there that no column moves.
      {"price_that_the_solve_leaves_where_every_product_is_zero", {Truth::kUnbounded}},
      // x0 rises without end at a gain of 1e-15, which presolve cannot tell from rounding beside
      // the cost of 1e300: it decides nothing, and the program as given must not be solved in its
      // place by a simplex that takes the gain for none.
      {"endless_column_of_a_cost_within_rounding_of_zero", {Truth::kUnbounded}},
      // x1 holds at its bound of -1e-15, where r0 lets x0 rise to 1.25.
      {"row_made_tight_where_a_costly_column_passes_its_bound_by_5e-15",
       {Truth::kOptimal, -0.6875}},
      {"column_freed_where_its_cost_drives_it_past_its_bound_by_5e-15", {Truth::kOptimal, -0.6875}},
      // x0 and x1 are multiples of each other but for parts of 1e-14 of their entries: the ray
      // that presolve took them for moves r1 and r2 by those parts, and their bounds stop it.
      {"near_multiple_columns_whose_rows_stop_their_ray", {Truth::kOptimal, -216077660.51289865}},
      // r1 is r0 over 1e8 but for 2e-20 of x4's entry, and for what 0.8, 6e-10 and 1e-7 are in
      // binary: the two hold x0 far above its bound of -1e10, where x3 would reach 8e16.
      {"optimum_of_minus_6.1e15_called_minus_2.4e24_on_a_basis_of_near_multiple_rows_whose_prices_"
       "are_3e23",
       {Truth::kOptimal, -6143231648395987.0}},
      // x2 is 400 times x0 but for 1.6e-6 of its entry in r1: merged into x0, free, it moves r1
      // by up to 12640 over its range, and the program left has no point where the given one has.
      {"near_multiple_column_of_a_range_of_7.9e9_merged_into_a_free_one_moving_a_row_by_12640",
       {Truth::kOptimal, 0.040399999999999998}},
      // x4 is -1 times x2 but for 4e-8 of its entry in r4, whose bounds lie 6e-11 apart.
      {"near_multiple_column_of_a_range_of_5_whose_merge_moves_a_row_of_width_6e-11_by_2e-7",
       {Truth::kOptimal, 1.9999999999599398}},
      // Two eliminations of free columns leave two columns multiples of each other but for a
      // drift in a row that the rounding of their rewritten entries leaves of either sign.
      {"optimum_of_1.8e29_called_infeasible_or_unbounded_on_columns_that_drift_within_their_"
       "rounding_away_from_a_bound",
       {Truth::kOptimal, 1.7708874310762939e+29}},
      {"optimum_of_1.8e29_called_infeasible_or_unbounded_on_columns_that_drift_within_their_"
       "rounding_away_from_a_bound_beside_a_cost_of_1e250",
       {Truth::kOptimal, 1.7708874310745231e+29}},
      {"optimum_of_1.8e29_called_infeasible_or_unbounded_on_columns_that_drift_within_their_"
       "rounding_away_from_a_bound_through_an_entry_of_minus_9",
       {Truth::kOptimal, 1.7708874310745231e+29}},
      // x0 = x1 rises to its bound, the largest double.
      {"optimum_at_the_largest_double_through_a_free_column_equal_to_it",
       {Truth::kOptimal, std::numeric_limits<double>::max()}},
      // r0 fixes x0 at -4.5e307, and r1 lets x1 rise to its bound: 3 x0 + x1 is 4.5e307.
      {"optimum_of_4.5e307_where_a_column_rises_to_the_largest_double",
       {Truth::kOptimal, 4.4942328371557898e+307}},
      // -3 x0 - x1 - 2 x2 at x0 = 3, x1 = 1.8e308, x2 = 2: the largest double and 13 more.
      {"optimum_13_past_the_largest_double_whose_objective_rounds_onto_it",
       {Truth::kOptimal, -kInfinity}},
      // r2 caps x1 at half of the largest double and x0 / 4: -x0 + 2 x1 is 0.5 past it at x0 = -1.
      {"optimum_half_a_unit_past_the_largest_double_beside_a_point_just_short_of_it",
       {Truth::kOptimal, kInfinity}},
      // r0 holds x1 at most x2 + 9e307, and x2 at most -1.8e308.
      {"optimum_of_9e307_beside_a_column_at_minus_the_largest_double",
       {Truth::kOptimal, 8.9884656743115785e+307}},
      {"free_column_made_a_multiple_of_another_where_a_doubleton_row_drops_0.0007_of_5e13",
       {Truth::kOptimal, 8999989982.9899979}},
      {"column_made_a_multiple_of_another_where_a_free_column_drops_1.4e-7_of_6e10",
       {Truth::kOptimal, -9.9999992023136564e+22}},
      // x1 at its bound of 3e38 at a cost of -1e15; r3 holds x3 above 1e265 x0, whose cost then
      // keeps x0 from rising.
      {"column_bounded_only_by_rows_of_a_free_column_whose_cost_of_1_cancelled_beside_1e47",
       {Truth::kOptimal, -3e+53}},
      // r1 is 10000 times r0 but for 0.002792 on x1's entry: x0 falls and x1 rises holding r0,
      // where r1 rises by 2.8e-3 of each unit of x1 until it meets its bound of 0.
      {"near_multiple_rows_merged_over_a_free_direction", {Truth::kOptimal, -5010380736.5266323}},
      // r2 is 3e-8 times r1, and 0.1 x1, but for 4e-17 of x0's entry: with x0 at its bound of
      // 1e8 and r1 at its own, the vertex misses r2's lower bound by 8e-13, which only a fall of
      // x0 meets, through a rate of 8e-21 that doubles round to 0, at 7e9 a unit of x0. The
      // vertex of 7e17 is no optimum.
      {"optimum_of_near_multiple_rows_whose_vertex_misses_a_row_by_8e-13",
       {Truth::kOptimal, 1548019069869.407}},
      // At x0 = -2/3 and x1 = 1/3, each rounded, r2 = -2 x0 - x1 misses its bound of 1 by 6e-17,
      // which its vertex, where r2 = -r3, meets exactly: no step could make it up.
      // r2 and r3 are rows of equal bounds, multiples of r1 but for parts of 1e-9 of x1's and
      // x4's entries: at the vertex of 1.0e14 the point misses one of them on one side within
      // rounding and the vertex on the other, which only steps through rates of 1e-25 to 1e-30
      // meet, at 1e28 a unit and more. Without scaling, the point misses r2 by 3e-15 and r3 by
      // 3e-18: the step that meets r2 carries r3 across to 9.6e-26 below, which x4's range of
      // 8e-4 meets only in part, and x0 for the rest, through a rate of 9.6e-33 that doubles
      // round to 0, at 1e39 a unit.
      {"optimum_off_the_far_side_of_rows_of_equal_bounds_from_its_point",
       {Truth::kOptimal, 77432402965.90799}},
      {"optimum_at_thirds_whose_rounded_point_misses_a_row_that_its_vertex_meets",
       {Truth::kOptimal, 0.66666666666666663}},
      // The exact simplex's optima.
      {"optimum_that_the_dual_simplex_without_presolve_misses_by_1.3",
       {Truth::kOptimal, 4.2239999997450841}},
      {"optimum_of_0_called_negative_without_presolve", {Truth::kOptimal, 0.0}},
      // Presolve's answer misses basic bounds that cost 1.7e9 to meet through its basis, and is
      // left imprecise; without presolve the same checks pass -28200.
      {"optimum_behind_costly_misses_that_the_settings_without_presolve_miss",
       {Truth::kOptimal, 139416480.84201917}},
      // r0 needs x0 >= 1e-23, which r2 lets be only where 8 x1 >= 1e277: the objective rises
      // past 1e576.
      {"optimum_past_the_doubles_called_minus_1e285_unscaled", {Truth::kOptimal, kInfinity}},
      // x4 rises at a gain of 3 a unit, held only by its entry of -1e-270 on r0, which x1 makes up
      // through its entry of 1e200 while r2 holds x1: the optimum lies past the largest double.
      {"entry_of_1e-470_lost_over_a_column_without_a_bound", {Truth::kOptimal, -kInfinity}},
      // x1 at or below -1e300 takes 3e300 off r0, which only x2 makes up, at 3e400 through its
      // entry of 1e-100: feasible past the doubles, and x0 at -1e200 costs -1e470.
      {"entry_of_1e-100_that_scaling_carried_below_the_doubles_off_a_free_column",
       {Truth::kOptimal, -kInfinity}},
      // x1 at 1e300 or more takes 1e450 off r0, which only x3 makes up, at 1e720 through its
      // entry of 1e-270; x0 then falls without end. Solved unscaled, a proof weighs r0 by 1e-150,
      // which leaves x3 a weight of 1e-420 that no double holds.
      {"row_weight_of_1e-150_on_an_entry_of_1e-270_off_an_endless_column_unscaled",
       {Truth::kUnbounded}},
      // x0 - x1 >= -0.01 at a cost of 1e15 a unit: x1 rises 0.01 off its bound of -1e9.
      {"optimum_whose_misses_a_narrower_tolerance_leaves_too_small_to_price",
       {Truth::kOptimal, -12.571874500677451}},
      {"optimum_that_a_narrower_tolerance_without_presolve_passes_for_9001000_too_low",
       {Truth::kOptimal, -0.040000009999999996}},
      {"costly_column_put_back_on_its_bound_where_the_basis_meets_it_for_nothing",
       {Truth::kOptimal, 990000000000000.0, 0.125}},
      // x0 falls to -4001, where r0 lets x1 reach its bound of -1e-12.
      {"costly_column_put_back_on_its_bound_past_a_step_through_a_rate_of_1e-16",
       {Truth::kOptimal, -998999.74999999988}},
      // x2 rises and x0 with it, 4e15 times as fast, at a gain of 4 - 4e15 x c0 = -3.1e-16 a unit.
      {"ray_through_an_entry_of_1e15_gaining_within_the_rounding_of_its_prices",
       {Truth::kUnbounded}},
      {"ray_of_a_bounded_row_gaining_within_the_rounding_of_its_prices", {Truth::kUnbounded}},
      // x1 rises, x4 falls 0.45 as fast and x0 rises, x3 stays: a gain of 2.2e-13 a unit.
      {"ray_of_two_free_columns_that_gain_together_behind_a_basic_bound", {Truth::kUnbounded}},
      // x1 rises and x0 rises 1.0000000000000002 times as fast, x2 stays: a gain of 2.2e-16 a
      // unit, and of 1e-14 where x0 rises 1.00000000000001 times as fast.
      {"ray_of_free_columns_whose_unit_costs_differ_by_2e-16", {Truth::kUnbounded}},
      {"ray_of_free_columns_whose_unit_costs_differ_by_1e-14", {Truth::kUnbounded}},
      // x5 rises and x4 falls as fast, at a gain of 1e-15 a unit.
      {"ray_of_a_free_column_at_0_priced_within_the_tolerance_beyond_its_rounding",
       {Truth::kUnbounded}},
      // x1 rises, x5 and x7 with it, at a gain of 1.1e-10 a unit.
      {"ray_behind_a_column_of_no_priced_terms_beside_prices_not_the_basis_own",
       {Truth::kUnbounded}},
      // x6 rises and x4 falls 0.75 as fast, a gain of 6.7e-20 a unit; the answer's basis moves x3
      // with them, by 2.4e-21 a unit, to its bound 4e21 units on.
      {"ray_behind_a_step_of_4e21_that_a_part_of_2e-21_ends", {Truth::kUnbounded}},
      {"optimum_beside_a_row_priced_at_0_by_prices_not_the_basis_own",
       {Truth::kOptimal, 2.6488585355138135}},
      {"optimum_of_5.5e12_beside_near_multiple_rows_whose_corrected_direction_is_rounding",
       {Truth::kOptimal, 5497627190886.3682}},
      {"ray_behind_a_step_on_a_part_of_9e-14_that_parts_of_550_cancel_to", {Truth::kUnbounded}},
      {"ray_behind_steps_that_go_back_and_forth_between_two_degenerate_bases", {Truth::kUnbounded}},
      {"ray_beside_near_multiple_rows_whose_corrected_direction_meets_a_bound",
       {Truth::kUnbounded}},
      {"ray_of_a_maximum_beside_near_multiple_rows_whose_corrected_direction_meets_a_bound",
       {Truth::kUnbounded}},
      {"ray_of_a_maximum_gaining_within_the_rounding_of_its_prices", {Truth::kUnbounded}},
      {"ray_of_a_rate_of_6e-517_through_a_chain_of_entries_of_1e250", {Truth::kUnbounded}},
      {"gain_of_1e235_a_unit_within_the_rounding_of_prices_of_1e250",
       {Truth::kOptimal, 5.652545872056626e+220}},
      {"gain_within_the_rounding_of_prices_over_a_range_of_1e250",
       {Truth::kOptimal, -8.0645161290322563e+228}},
      // x1 rises without end at a gain of 1e-100 a unit, r0 with it; the basis that holds x1 at
      // r0's bound prices r0 at 1e-100 / 1e300, which no double holds.
      {"ray_of_a_free_basic_column_whose_row_price_of_1e-400_underflows", {Truth::kUnbounded}},
      {"gain_along_a_direction_whose_residual_overflows", {Truth::kOptimal, 0.0037499999999990002}},
      // r4 holds x0 at -3.3e-39 or more, so r3 needs x2 <= -1e-10: x0, cheap, meets the miss of
      // 1e-15 only by taking r4 to 3e28.
      // r4 is missed by 9e-11; x4 meets it, carrying x1 past 0, which only x0 falling by 0.42
      // meets.
      {"optimum_behind_a_chain_of_near_multiple_rows_that_only_refined_rates_follow",
       {Truth::kOptimal, 17138509.294483125}},
      {"ray_of_4e-30_a_unit_that_every_solve_called_optimal_along_directions_that_each_meet_a_"
       "bound_alone",
       {Truth::kUnbounded}},
      {"ray_of_2e-19_a_unit_along_directions_that_the_optimum_prices_within_rounding_and_that_"
       "each_meet_a_bound_alone",
       {Truth::kUnbounded}},
      {"ray_that_nine_solves_called_optimal_along_directions_of_which_one_has_a_reduced_cost_"
       "clearly_not_0_at_the_answers_basis",
       {Truth::kUnbounded}},
      {"ray_that_thirteen_solves_called_optimal_along_directions_that_each_meet_a_bound_alone_"
       "beside_one_of_a_reduced_cost_clearly_not_0",
       {Truth::kUnbounded}},
      {"ray_of_3e-18_a_unit_past_a_step_to_a_basis_that_doubles_call_singular",
       {Truth::kUnbounded}},
      {"ray_of_2e-15_a_unit_that_thirteen_solves_called_optimal_past_a_step_to_a_basis_that_"
       "doubles_call_singular",
       {Truth::kUnbounded}},
      {"optimum_below_a_vertex_that_only_a_rate_of_3.5e-18_brings_onto_a_row_of_near_multiples",
       {Truth::kOptimal, 28.291295824933229}},
      {"ray_beside_a_vertex_that_only_a_rate_that_doubles_round_away_brings_onto_its_bounds",
       {Truth::kUnbounded}},
      {"optimum_above_a_vertex_that_only_a_rate_that_doubles_round_away_brings_onto_its_bounds",
       {Truth::kOptimal, 2353293619195559.5}},
      // r1 rising for nothing meets r0's miss of 1.8e-10 and carries r3 past -5.874e17 by 12.
      {"optimum_behind_a_step_for_nothing_that_carries_a_row_of_6e17_past_its_bound_by_12",
       {Truth::kOptimal, -733510319444.85815}},
      // x3 rising by 8e-15 meets r2's miss and carries r1 8e-16 past 1e9, which only x0 meets.
      {"optimum_behind_a_repair_that_carries_a_row_of_1e9_past_its_bound_by_8e-16",
       {Truth::kOptimal, 100.00004}},
      // r2 is missed by 7.7e-7; x3 meets it at 2e7 a unit, through a rate of 4e-10 that carries r0
      // 1.9e10 past its bound of -5600.7, into a basis whose rows r1 and r2 are multiples of each
      // other but for 4e-10 of an entry of 1e4, which doubles cannot factorise.
      {"optimum_behind_a_step_that_carries_a_row_1.9e10_past_its_bound_into_a_basis_that_doubles_"
       "cannot_factorise",
       {Truth::kOptimal, -26249999868.110882}},
      // x0 is priced 1e-6 the wrong way, within the tolerance, and has no bound the way that
      // meeting r1's miss of 3e-11 moves it: past that step no price bounds the optimum, and
      // meeting what it carries costs 24.
      {"optimum_behind_a_free_column_priced_1e-6_the_wrong_way_that_meets_a_miss_of_3e-11",
       {Truth::kOptimal, -11989.998065555783}},
      {"miss_of_1e-15_whose_repair_carries_a_row_of_3e38_past_its_bound",
       {Truth::kOptimal, 9.9999999999999983e+239}},
      // r0 needs x1 <= -1.25e-16, and r2 then x4 <= -4.2e283.
      {"miss_of_9e-15_whose_repair_carries_a_row_by_1e300_times_itself",
       {Truth::kOptimal, -4.1666667083333333e+276}},
      // r0 needs x0 >= 2.5e-13, beyond which r3 runs past its bound of 2 unless x1 rises to 7.5e17.
      {"miss_of_1e-12_whose_repair_runs_past_its_range_to_a_rate_of_5e-30",
       {Truth::kOptimal, -6e18}},
      // r2 needs x1 >= 1e-20, and r1 then x3 <= -9e-5.
      {"miss_of_9e-13_whose_repair_carries_a_row_of_an_entry_of_1e9_past_its_bound",
       {Truth::kOptimal, -2.2500002250000145e-05}},
      // x3's miss of 7e-15 is met for nothing by r0, whose range makes up only 2.5e-28 of it; x0
      // makes up the rest at 4e265 a unit.
      {"miss_of_7e-15_whose_free_step_runs_past_a_range_of_1e-5",
       {Truth::kOptimal, -3.5999999999998992e+251}},
      // x1 <= 0 leaves r1 to hold x2 at -4, and r0 then needs x0 >= 1.225e8: r0's range of 1e18
      // over x1's entry of 1e300 makes up the miss of 1e-282 but for 1.2e-299.
      {"miss_of_1e-282_whose_repair_leaves_to_rounding_what_costs_1e307_a_unit",
       {Truth::kOptimal, 122500000.0000004}},
      // r0 needs x1 >= 0, and r1 then x2 >= 1e-7: r1's range makes up the miss of 3.3e-9 but for
      // 3.4e-34.
      {"miss_of_3e-9_whose_repair_leaves_to_rounding_what_costs_3e278_a_unit",
       {Truth::kOptimal, -9.999999999999997e+242}},
      // x2 rises to 1e257 along r0 at a gain of 1e250 a unit.
      {"optimum_past_the_doubles_whose_duality_gap_overflows", {Truth::kOptimal, -kInfinity}},
      // x0 = 3e241 meets r0 beside x4's term of -3e250.
      {"feasible_program_whose_free_basic_column_keeps_a_weight_of_1e-191",
       {Truth::kOptimal, 9.999999999999999e+299}},
      {"unbounded_program_that_presolve_gives_up_on_called_optimal_without_it",
       {Truth::kUnbounded}},
      {"optimum_that_the_primal_simplex_misses_after_the_dual_simplex_gives_up",
       {Truth::kOptimal, 79789.976970310978}},
      {"ray_of_near_multiple_rows_that_presolve_merges_called_optimal_without_presolve",
       {Truth::kUnbounded}},
      // r0 holds x1 >= 2.5e-16, and r1 then x0 >= 1.875e22 at a cost of 1e-5 a unit.
      {"miss_of_1e-15_that_a_free_range_of_3_meets_only_in_part",
       {Truth::kOptimal, -1.8749999750000003e+17}},
      {"miss_of_2e-15_that_a_free_row_meets_only_in_part", {Truth::kOptimal, -9.9999999999999982}},
      // r2 holds x1 >= 0, and r0 then x0 <= -4.
      {"miss_of_9e-242_whose_only_step_has_a_rate_of_3e-243", {Truth::kOptimal, 0.0}},
      // r0 holds x2 >= 1.25e-6 at x1 = -1, x0 = 0.25.
      {"optimum_whose_duality_gap_overflows", {Truth::kOptimal, -1.2500000000000001e+294}},
      // r1 holds x0 >= -5e-16, and r0 then x1 <= -1.24e-6 at a gain of 3e38 a unit.
      {"cheap_step_that_pushes_a_row_that_only_a_costly_column_meets",
       {Truth::kOptimal, -3.7312499999999999e+32}},
      // r2 and r3 between them need x1 <= 0: at x1 = 6.7e-39 r3's activity, -1e-7 + 5.3e-38,
      // rounds onto its bound, and only x1's cost of 1e250 meets the miss.
      {"miss_of_5e-38_beside_a_bound_of_1e-7_that_no_double_of_the_activity_holds",
       {Truth::kOptimal, -2.5e17}},
      // x1 and x2 would run for ever but for r0, which x0 meets only up to its bound of 1e250: x2
      // ends near 1e557. The basis's ray moves x0 by 1e-307 of what it moves x2.
      {"ray_stopped_by_a_part_that_the_correction_cancels_below_a_bound_of_1e250",
       {Truth::kOptimal, kInfinity}},
      {"ray_stopped_by_a_part_whose_rounding_has_the_wrong_sign", {Truth::kOptimal, kInfinity}},
      {"ray_stopped_at_a_row_bound_by_a_part_that_the_correction_cancels",
       {Truth::kOptimal, 1.6666666666666667e+270}},
      {"ray_on_near_multiple_rows_stopped_by_a_part_that_the_solve_makes_exactly_0",
       {Truth::kOptimal, -2.767011358407086e+37}},
      {"infeasible_dual_claimed_through_a_weight_taken_for_zero_on_near_multiple_rows",
       {Truth::kOptimal, 2.0420870672759646e+40}},
      // r1 and r3 between them hold x0 >= 0: at x0 = -1e-4, r1 misses its bound by 7e-11, and
      // its cheap repair through r3 carries r3 5e-9 past its own, within the tolerance.
      {"row_carried_5e-9_past_its_bound_of_0_that_only_a_column_of_cost_0.57_meets",
       {Truth::kOptimal, 0.0}},
      {"rows_carried_past_their_bounds_within_the_tolerance_by_repairs_that_end_1.6e-3_off",
       {Truth::kOptimal, 0.0}},
      {"repair_within_the_tolerance_that_ends_at_a_column_of_cost_1e5_20_past_the_optimum",
       {Truth::kOptimal, 73.999999999391335}},
      {"repair_of_a_row_of_entries_of_1e-7_whose_column_of_cost_7_it_carries_past_its_bound",
       {Truth::kOptimal, 0.0}},
      // r2 holds x0 = 1 + x1 / 3, r1 then x1 <= 0 and r0 x1 >= 0.
      {"repair_that_carries_a_row_1e-15_past_its_bound_beside_a_column_of_cost_1e250",
       {Truth::kOptimal, -8.0}},
      // r3 holds x1 <= -7.6e-4 x0; r1 then needs x3 <= -0.01 x0, and r2 x3 >= -5.9e-7 x0: only
      // x0 = 0 meets both.
      {"repair_through_a_price_of_the_wrong_sign_that_pushes_a_row_0.1_past_its_bound",
       {Truth::kOptimal, 0.0}},
      // r1 holds x1 near -2e323: feasible only past the largest double.
      {"feasible_program_called_infeasible_where_scaling_a_row_by_4_takes_its_entries_of_"
       "5e-324_to_0",
       {Truth::kOptimal, 1.0000000000000002e-300}},
      // r1 less r0 needs 5e-324 x2 <= -1/3: x2 lies past the largest double.
      {"optimum_past_the_doubles_called_unbounded_along_a_ray_that_moves_a_row_by_5e-342_which_"
       "underflows",
       {Truth::kOptimal, -kInfinity}},
      // x3 makes up r0 at a value near 7e340.
      {"feasible_program_called_infeasible_through_a_free_column_whose_weight_of_5e-324_times_"
       "9e-18_underflows",
       {Truth::kOptimal, -6.3999999999999985e+251}},
      {"ray_called_optimal_where_scaling_takes_a_cost_of_5e-324_to_0", {Truth::kUnbounded}},
      // r2 holds x0 = 0.
      {"optimum_of_0_called_1.5e38_where_a_miss_of_2.5e-324_rounds_to_0", {Truth::kOptimal, 0.0}},
      // r1 less r0 holds x1 = 0; x2 at -1, x0 and x3 make up r0 and r2.
      {"optimum_of_minus_3_called_infeasible_or_unbounded_where_a_row_scaled_by_5e-324_over_3e38_"
       "underflows",
       {Truth::kOptimal, -3.0}},
      // x2 at 0.5, the free x0 making up r0.
      {"optimum_of_5e17_called_infeasible_or_unbounded_where_a_cost_moved_onto_an_entry_of_1e-300_"
       "underflows",
       {Truth::kOptimal, 5e17}},
      // x1 between r0's 1e-320 x0 / -3e38 and r1's: x0 no lower than about -3.
      {"optimum_of_minus_0.75_called_minus_2_where_a_miss_of_8e-324_is_met_only_through_a_rate_"
       "of_1.6e-324",
       {Truth::kOptimal, -0.74999999999990441}},
      // r0 less twice r1 is 1e-323 x1 = 1e300: x1 lies near 1e623.
      {"feasible_program_past_the_doubles_called_infeasible_where_near_multiple_rows_part_by_less_"
       "than_the_smallest_double",
       {Truth::kOptimal, -kInfinity}},
      // Once x0 is taken out through r0, r2 less 1e10 r1 leaves entries below 1e-370.
      {"optimum_past_the_doubles_called_infeasible_or_unbounded_where_an_entry_error_of_5e-324_"
       "times_1e-320_underflows",
       {Truth::kOptimal, -kInfinity}},
      // r4 needs x3 below -6e572, r0 near 1e-250.
      {"infeasible_program_called_unbounded_along_a_ray_whose_residual_of_6e-317_loses_its_"
       "correction",
       {Truth::kInfeasible}},
      // x8 goes to -1e300, and x2 makes up its rows at a cost 4e-7 a unit lower.
      {"optimum_of_minus_4e293_called_infeasible_or_unbounded_where_presolve_lost_a_cost_moved_"
       "through_a_product_of_2e-487",
       {Truth::kOptimal, -3.9999999978945768e+293}},
      // r1 + 10000 r0 leaves 2e-14 x2 = 0; r0 then holds x0 = 9 x1 - 1, which x0 >= -1 and
      // x1 <= 0 meet only at x0 = -1, x1 = 0.
      // r1 is 1e5 r0 but for 1e-5 x3, and its upper bound is 1e5 times r0's lower one: x3 = 0.
      {"optimum_of_minus_70_called_minus_1070_where_nothing_meets_what_a_repair_carries_2.55_past_"
       "its_bound",
       {Truth::kOptimal, -70.000099999999989}},
      {"optimum_of_minus_9e7_called_8_where_nothing_meets_what_a_repair_carries_5.15_past_its_"
       "bound",
       {Truth::kOptimal, -89680209.255768821}},
      // r0 + r2 is 2.1e-17 x0, and r2 is fixed at minus r0's upper bound: x0 <= 0.
      {"optimum_of_2.0141e12_called_2.0143e12_where_its_vertex_misses_a_row_of_1e14_by_2.1e-20",
       {Truth::kOptimal, 2014143876429.8728}},
      {"ray_of_near_multiple_rows_that_the_program_as_it_is_proves_only_without_presolve",
       {Truth::kUnbounded}},
      {"optimum_of_10_called_infeasible_through_remainders_of_terms_of_1e6_known_to_1e-10",
       {Truth::kOptimal, 10.0}},
      {"optimum_called_infeasible_where_the_program_that_presolve_leaves_widened_decides_nothing",
       {Truth::kOptimal, -189901.08000006704}},
      {"optimum_of_9.6e18_that_the_dual_of_near_multiple_rows_called_unbounded",
       {Truth::kOptimal, 9.6102909879589294e+18}},
      {"optimum_of_4.4e7_that_the_dual_of_near_multiple_rows_called_unbounded",
       {Truth::kOptimal, 43749998.855040126}},
      {"optimum_of_1.8e29_that_the_dual_of_near_multiple_rows_called_unbounded",
       {Truth::kOptimal, 1.7708874310745231e+29}},
      // r3 holds the sum of the columns to 1.25e7, which r4 lets x0 reach only where x3 reaches
      // 6.25e256, and r2 then holds x1 near -x3.
      {"optimum_of_1.25e-5_called_1e-12_where_a_part_that_doubles_cancel_to_0_ends_the_gain",
       {Truth::kOptimal, 1.2499999999999999e-05}},
      {"optimum_of_2.5e14_called_3.1e7_where_a_part_that_doubles_cancel_to_0_ends_the_gain",
       {Truth::kOptimal, 249999999999999.72}},
      {"optimum_of_1.25e-5_called_1e-12_where_a_part_that_doubles_cancel_to_0_ends_a_range",
       {Truth::kOptimal, 1.2499999999999999e-05}},
      {"optimum_of_1.25e-5_called_1e-5_where_a_part_that_doubles_cancel_ends_a_range_2.5e-6_off",
       {Truth::kOptimal, 1.2499999999999999e-05}},
      // x1 falls without end and x0 rises a little faster: x0 + x1 gains 2.5e-248 a unit.
      {"ray_of_2.5e-260_a_unit_that_a_corrected_part_of_rounding_seems_to_stop_called_optimal",
       {Truth::kUnbounded}},
      // The optimum needs x2 near 1e515, which no double holds.
      {"optimum_of_minus_2.2e258_called_minus_1.75e250_behind_a_step_that_ends_past_the_doubles",
       {Truth::kOptimal, -2.1875000449999997e+258}},
      // x1 = 3e38 needs x0 near 3e350, through r1's entry of 1e-12 and r2's of -1e-15.
      {"optimum_of_3e288_called_1e265_behind_a_step_that_ends_past_the_doubles",
       {Truth::kOptimal, 2.9999999999999998e+288}},
      // The optimum needs x0 + x2 + x3 near 1.25e599, past the doubles.
      {"optimum_of_minus_2.5e299_called_0.5_behind_a_rate_below_the_smallest_double",
       {Truth::kOptimal, -2.4999999999999998e+299}},
      // r2 holds x0 >= 4e300; r0 and r1 hold x1 = 10 x3 / (1e8 - 8) and x2 = 1 - x0 - x1 - x3,
      // whose cost of 1e-15 puts the optimum near -4e285 at x3 = 3.
      {"feasible_at_minus_4e285_called_infeasible_on_a_weight_that_only_the_change_makes",
       {Truth::kOptimal, -4.0000000000000004e+285}},
      // Feasible only where 1e10 r1 - r3 leaves x4's entries -1e-295 * 1e10 and -1e-285 a
      // remainder, which puts the points past the doubles.
      {"feasible_past_the_doubles_called_infeasible_on_a_free_weight_of_products_near_the_"
       "subnormals",
       {Truth::kOptimal, -kInfinity}},
      // The same rows, where x3's entry of 1.8e308 beside -3e38 once had scaling divide its column
      // by the power of two above it, which is infinite, and leave it all zeros.
      {"feasible_past_the_doubles_called_infeasible_where_scaling_took_a_free_column_of_an_entry_"
       "of_1.8e308_to_0",
       {Truth::kOptimal, -kInfinity}},
      {"optimum_of_5e284_behind_a_rate_below_the_smallest_double_that_gains_too_little",
       {Truth::kOptimal, 5.0000000000000006e+284}},
      // x1 between r0's 1e-320 x0 / -3e38 and r1's: x0 no lower than about -3.
      {"optimum_of_minus_0.75_called_minus_2_where_a_step_of_1e-300_carries_a_row_8e-324_past_its_"
       "bound_that_only_the_vertex_shows",
       {Truth::kOptimal, -0.74999999999990441}},
      {"optimum_of_minus_0.75_called_minus_2e250_where_a_step_carries_a_row_8e-324_past_its_bound_"
       "that_only_the_vertex_shows",
       {Truth::kOptimal, -0.74999999999990441}},
      {"optimum_of_minus_0.75_called_minus_2.5e9_where_a_step_of_1e-308_carries_a_row_8e-324_past_"
       "its_bound_that_only_the_vertex_shows",
       {Truth::kOptimal, -0.74999999999990441}},
      // r1 holds x1 near 4.5e306 x2, r0 then x0 near 1.5e606 x2: x2 = 1, past the doubles.
      {"optimum_of_minus_1e100_called_minus_0.3_where_scaling_a_basis_row_for_its_entry_of_3e38_"
       "takes_one_of_3e-308_to_0",
       {Truth::kOptimal, -1e100}},
      // r0 less r3 over 6 leaves -1e-323 x1 <= 0: x1 = 0.
      {"optimum_of_0_called_3_where_a_basis_row_of_6e-320_scaled_past_the_doubles_hid_a_vertex_"
       "miss_of_1e-323",
       {Truth::kOptimal, 0.0}},
      // Each optimum's basis is the exact optimum's: r1 and r3 of the first hold x1 near 9.98e11
      // and x2 near -1.25e11, r0 and r1 of the second x2 near -2.73e9, r1 and r2 of the third x1
      // near -1.67e16, r2 and r3 of the fourth x1 near -2.5e15, with the other columns at their
      // bounds.
      {"optimum_of_minus_4.7427e12_called_minus_4.7424e12_at_a_point_whose_vertex_only_exact_"
       "signs_prove_below_it",
       {Truth::kOptimal, -4742733905050.1328}},
      {"optimum_of_minus_3.8229e10_called_minus_3.7891e10_at_a_point_whose_vertex_only_exact_"
       "signs_prove_below_it",
       {Truth::kOptimal, -38229258877.280838}},
      {"optimum_of_111511864.8_called_111510444.2_at_a_point_whose_vertex_only_exact_signs_prove_"
       "below_it",
       {Truth::kOptimal, 111511864.81666215}},
      {"optimum_of_minus_2.50010e18_called_minus_2.49999e18_at_a_point_whose_vertex_only_exact_"
       "signs_prove_below_it",
       {Truth::kOptimal, -2.5000973828766239e+18}},
      // r0 and r2 hold 1e-15 x1 = 0; x3 = -6010 then meets r1.
      {"optimum_of_60.09_called_minus_60_where_the_basis_that_must_price_its_misses_is_singular",
       {Truth::kOptimal, 60.089999999999897}},
      // Each is feasible: the weights of its proof, exactly, leave the combination an endless side
      // or a margin of 0.
      {"unbounded_program_called_infeasible_where_a_basis_of_a_condition_near_1e20_solved_the_"
       "weights_of_its_proof",
       {Truth::kUnbounded}},
      {"optimum_of_minus_103356667_called_infeasible_where_a_weight_known_to_0.016_met_a_bound_"
       "of_minus_7000",
       {Truth::kOptimal, -103356667.33350708}},
      {"optimum_of_5e-13_called_infeasible_where_a_weight_in_doubt_met_the_finite_bound_of_a_"
       "half_endless_column",
       {Truth::kOptimal, 4.9999999999999999e-13}},
      {"optimum_of_6.25e254_called_infeasible_where_a_weight_in_doubt_met_the_finite_bound_of_a_"
       "half_endless_column",
       {Truth::kOptimal, 6.2500005000000393e+254}},
      {"optimum_of_1.25e-5_called_infeasible_where_a_weight_in_doubt_met_the_finite_bound_of_a_"
       "half_endless_column",
       {Truth::kOptimal, 1.2499999999999999e-05}},
      {"optimum_of_2e-20_called_infeasible_where_a_weight_in_doubt_met_the_finite_bound_of_a_"
       "half_endless_column",
       {Truth::kOptimal, 1.9999999999999918e-20}},
      // Each is feasible only at points past the largest double: the rows say 1e-15 x3 >= 1e300.
      {"optimum_of_minus_1e308_called_infeasible_where_rows_merged_over_a_free_column_"
       "had_lost_1e-15_of_an_entry_of_1e305",
       {Truth::kOptimal, -9.9999998999999981e+307}},
      {"unbounded_program_called_infeasible_where_rows_merged_over_a_free_column_had_"
       "lost_1e-15_of_an_entry_of_1e305",
       {Truth::kUnbounded}},
      {"optimum_of_minus_1e308_called_infeasible_where_rows_merged_over_a_free_column_"
       "had_lost_1e-15_of_an_entry_of_1e305_beside_a_bound_of_minus_1e18",
       {Truth::kOptimal, -9.9999998999999981e+307}},
      {"unbounded_program_called_infeasible_where_rows_merged_over_a_free_column_had_"
       "lost_1e-15_of_an_entry_of_1e300",
       {Truth::kUnbounded}},
      {"unbounded_program_called_infeasible_where_rows_merged_over_a_free_column_had_"
       "lost_1e-15_of_an_entry_of_1e305_beside_a_bound_of_1",
       {Truth::kUnbounded}},
      // A row of -1e300 x2 within [-1e10, 1] (or of 4 x2) stops x2.
      {"optimum_of_minus_1e-315_called_infeasible_or_unbounded_where_a_singleton_column_"
       "left_its_row_a_bound_known_to_within_no_bound",
       {Truth::kOptimal, -9.9999999848168381e-316}},
      {"optimum_of_minus_3e-323_called_infeasible_or_unbounded_where_a_singleton_column_"
       "left_its_row_a_bound_known_to_within_no_bound",
       {Truth::kOptimal, -2.9643938750474793e-323}},
      {"optimum_of_minus_2.5e-6_called_infeasible_or_unbounded_where_a_singleton_column_"
       "left_its_row_a_bound_known_to_within_no_bound",
       {Truth::kOptimal, -2.4999999999999998e-06}},
      // r0 and r3 hold x2 = 0; r1 and r2 stop x0 and x3 only through the last digits of their
      // entries, far out.
      {"optimum_of_1.77e29_called_infeasible_or_unbounded_where_presolve_read_the_sign_of_an_"
       "entry_of_minus_1.71e-19_known_to_1.72e-19",
       {Truth::kOptimal, 1.7708874310745231e+29}},
      {"optimum_of_2.1e282_where_a_singleton_row_of_an_entry_of_minus_1.71e-19_known_to_1.72e-19_"
       "may_stop_its_column",
       {Truth::kOptimal, 2.1250649172894274e+282}},
      // r1 fixes x2 at 0.5; then r3 wants 3 x0 <= -5e10 - 2.5 and r5 holds x0 within
      // [8.33, 10.33].
      {"infeasible_where_a_row_fixed_at_a_value_kept_its_bound_beside_a_multiple_over_rounded_"
       "entries",
       {Truth::kInfeasible}},
      // r3 and r4 put x5 near -6e19 and x6 near 2e27 for x4 within [5, 9], and 2048 x6 then
      // lifts r6 above 3e30, far past its upper bound of 1e-12, which x0 <= 0 only lifts more.
      {"infeasible_on_bounds_that_give_way_past_the_tolerance_where_the_widened_program_has_no_"
       "point",
       {Truth::kInfeasible}},
      // r1 and r2 hold x1 near 8.0004e12, x0 near -9.0004e6, with x2 at its lower bound.
      {"optimum_of_minus_8.00035e16_called_minus_8.00029e16_where_only_the_exact_vertex_of_a_"
       "basis_that_doubles_cannot_factorise_lies_below_it",
       {Truth::kOptimal, -80003477437157744.0}},
      // r1 and r4 hold x2 near 3.74950e11, x3 near -7.5010e19.
      {"optimum_of_3.74950e13_called_3.74850e13_on_a_basis_that_postsolve_left_exactly_"
       "singular",
       {Truth::kOptimal, 37494996887517.25}},
      {"optimum_of_111511864.8_called_111510444.2_on_prices_that_leave_a_basic_column_at_1.1e10_"
       "a_reduced_cost_within_the_tolerance",
       {Truth::kOptimal, 111511864.81666881}},
      {"optimum_of_111511864.8_called_111510444.2_on_prices_that_leave_a_basic_column_at_1.1e10_"
       "a_reduced_cost_within_the_tolerance_beside_an_entry_of_a_third",
       {Truth::kOptimal, 111511864.63666216}},
      {"optimum_of_111511864.8_called_111510444.2_on_prices_that_leave_a_basic_column_at_1.1e10_"
       "a_reduced_cost_within_the_tolerance_beside_entries_of_1e-12_and_a_third",
       {Truth::kOptimal, 111511864.63666882}},
  };
  return *truths;
}

// The found programs whose optimum, far out, only the rounding of their rows keeps from an endless
// ray that gains beyond the tolerance of every setting: the ray, or that the program has no
// optimum, is an answer within it. GLPK's exact search for such a ray decides that; built without
// GLPK (as the ARM build is), the tests take the answer from this list, and built with it, they
// check every answer of the search against the list, so that both judge each claim alike.
bool OptimumOnlyRoundingKeepsFromARay(const std::string& name) {
  static const auto* const programs = new std::set<std::string>{
      "optimum_of_1.8e29_called_infeasible_or_unbounded_on_columns_that_drift_within_their_"
      "rounding_away_from_a_bound",
      "optimum_of_1.8e29_called_infeasible_or_unbounded_on_columns_that_drift_within_their_"
      "rounding_away_from_a_bound_through_an_entry_of_minus_9",
      "column_made_a_multiple_of_another_where_a_free_column_drops_1.4e-7_of_6e10",
      "optimum_of_1.8e29_that_the_dual_of_near_multiple_rows_called_unbounded",
      "optimum_of_1.77e29_called_infeasible_or_unbounded_where_presolve_read_the_sign_of_an_"
      "entry_of_minus_1.71e-19_known_to_1.72e-19",
      "optimum_of_2.1e282_where_a_singleton_row_of_an_entry_of_minus_1.71e-19_known_to_1.72e-19_"
      "may_stop_its_column",
  };
  return programs->count(name) > 0;
}

std::vector<FoundProgram> FoundPrograms() {
  std::vector<FoundProgram> programs;
  const auto add = [&](const std::string& name, const LinearProgram& lp) {
    programs.push_back({name, lp, Truths().at(name)});
    const bool listed = OptimumOnlyRoundingKeepsFromARay(name);
#ifdef HAVE_GLPK
    auto program = std::make_shared<LinearProgram>();
    program->CopyFrom(lp);
    programs.back().truth.gains_along_a_ray_within = [program, name, listed](double tolerance) {
      const bool gains = GainsAlongARayWithinTheTolerance(*program, tolerance);
      EXPECT_EQ(gains, listed) << name << ": whether a ray gains within " << tolerance;
      return gains;
    };
#else
    if (listed) programs.back().truth.gains_along_a_ray_within = [](double) { return true; };
#endif
  };
  add("long_primal_phase_one", ReadFreeMps(kLongPrimalPhaseOneMps));
  add("optimum_off", ReadFreeMps(kOptimumOffMps));
  for (const char* text : {kSmallFaultyPrograms,
                           kSmallProgramsFoundByFuzzing,
                           kSmallProgramsOfWidelySpreadEntries,
                           kProgramsWhoseDualsRestOnRoundedCosts,
                           kOptimaMissingTheLowerBoundOfARangedRow,
                           kSmallProgramsFoundUnderTheCameraPathSetting,
                           kOptimaBetweenPointsOfDoubles,
                           kFeasibleProgramsOnceCalledInfeasible,
                           kSmallProgramsOfGainsBehindBasicBounds,
                           kOptimaBehindMissesThatRoundingHides,
                           kOptimaThatOnlyTheRoundingOfTheirValuesSeemsToMiss,
                           kRaysOfRatesBelowTheNormalDoubles,
                           kProgramsThatPresolveRightlyLeavesUndecided,
                           kRowsMadeTightBeyondAColumnsBound,
                           kProgramsOfNearMultiples,
                           kOptimaThatTheSettingsWithoutPresolveMiss,
                           kEntriesThatUnderflow,
                           kOptimaPutBackOnTheirBoundsPastTheirBasis,
                           kRaysGainingWithinTheRoundingOfTheirPrices,
                           kOptimaBehindRepairsThatCarryRowsPastTheirBounds,
                           kGainsWithinRoundingOverARange,
                           kWrongClaimsOnceTakenFromASecondSolve,
                           kOptimaShortOfBoundsThatOnlyCostlyStepsMeet,
                           kOptimaThatANarrowerToleranceStopsAtAgain,
                           kRaysStoppedByPartsThatRoundingCancels,
                           kGainsOfRoundedPricesBehindBasicBounds,
                           kBoundsAtTheLargestDouble,
                           kCostlyMissesThatUnderflowOrOverflowHid,
                           kOptimaPastTheLargestDouble,
                           kOptimaOfValuesPastTheSplitOfDoubles,
                           kOptimaNear1e10ThatTheBasisSolvesMiss,
                           kColumnsMadeMultiplesByRounding,
                           kCostsThatCancelBelowTheirRounding,
                           kProgramsWhoseLoopsMakeNoProgress,
                           kOptimaBehindChainsOfNearMultipleRows,
                           kOptimaOfVerticesMetOnlyThroughRatesThatDoublesRoundAway,
                           kGainsBelowTheRoundingOfTheirPrices,
                           kCostsMovedThroughRoundedEntries,
                           kFeasibleProgramsOfRoundedBoundsAndEntries,
                           kOptimaOfVerticesThatMissABoundBelowTheirDoubt,
                           kRaysBehindStepsPastTheLargestDouble,
                           kRaysOfRoundedCostsAndEntries,
                           kGainsBehindShortStepsOfColumnsWithARange,
                           kMissesMetAtCostsBelowTheRoundingOfTheLargestPrice,
                           kPricesOffTheirBasisBeyondTheTolerance,
                           kRaysPastStepsToBasesThatDoublesCallSingular,
                           kProofsThroughProductsBelowTheNormalDoubles,
                           kOptimaThatTheDualCalledRays,
                           kLongStepsThatOnlyExactPartsEnd,
                           kRaysAsSolvedThatTheCorrectedDirectionSeemsToStop,
                           kGainsBelowTheSmallestDoubleOverStepsPastTheDoubles,
                           kFeasibleProgramsOfWeightsThatOnlyTheChangeMakes,
                           kOptimaBehindRatesBelowTheSmallestDouble,
                           kRaysOfSeveralDirectionsThatPricesCannotTellFromAFace,
                           kDualsRaysThatOnlyTheProgramWithoutPresolveConfirms,
                           kGainsThatOnlyExactSignsDecide,
                           kRaysThroughBasicPartsThatTheSolveMakesZero,
                           kRaysStoppedPastTheDoublesThatAnEndlessColumnBends,
                           kOptimaOfVerticesThatMissABoundBelowTheDoubles,
                           kOptimaBehindStepsThatLeaveAMissBelowTheRefinedValues,
                           kPresolveStepsThroughNumbersBelowTheNormalDoubles,
                           kOptimaMetOnlyThroughRatesBelowTheSmallestDouble,
                           kOptimaBehindStepsThroughRatesInDoubtToSingularBases,
                           kRaysThatNeedADirectionOfAReducedCostClearlyNotZero,
                           kCarriedMissesMetThroughRatesFarBelowTheirDoubt,
                           kVertexValuesPastABoundThatTheirRefinementDoesNotSettle,
                           kVerticesThatMissARowFarBelowTheLastPlaceOfItsValue,
                           kOptimaAtPointsOffTheirVertexThatHeldRowsMissWithinRounding,
                           kOptimaOfBasesWithRowsOfSubnormalEntries,
                           kVertexMissesOfBasesOfEntriesBelowTheNormalDoubles,
                           kOptimaWhoseVertexPastAStepMissesWhatItsDoublesCarriedNot,
                           kRaysBehindPricesThatTheConditionOfTheirBasisLeavesInDoubt,
                           kOptimaBehindStepsThatOnlyExactPivotsFollow,
                           kRaysThatGainOnlyThroughAFreeBasicPartOfRounding,
                           kMissesMetOnlyFarAlongStepsOfRatesThatDoublesLose,
                           kRaysBehindBasesThatDoublesCannotFactorise,
                           kOptimaOfBasesThatScalingSolvesToNaN,
                           kOptimaAtVerticesThatTheAnswersRoundedValuesMiss,
                           kOptimaAtVerticesProvenBelowOnlyByExactSigns,
                           kOptimaMissingBoundsThatOnlyASingularBasisPrices,
                           kFeasibleProgramsCalledInfeasibleByProofsWithinTheirDoubt,
                           kFeasibleProgramsCalledInfeasibleByRowsMergedOverRoundedEntries,
                           kOptimaCalledInfeasibleOrUnboundedWhereARowWasOpenedWithoutEnd,
                           kOptimaOfBasesThatDoublesCannotFactoriseWithAVertexBelow,
                           kOptimaOfBasesThatPostsolveLeavesExactlySingular,
                           kInfeasibleProgramsOfBoundsThatGiveWayByRoundedEntries,
                           kOptimaOfPricesOffTheirBasisOverLargeBasicValues}) {
    for (const SmallProgram& program : ReadSmallPrograms(text)) add(program.name, program.lp);
  }
  return programs;
}

std::vector<FoundProgram> ProgramsOf(const char* text) {
  std::vector<FoundProgram> programs;
  for (const SmallProgram& program : ReadSmallPrograms(text)) {
    programs.push_back({program.name, program.lp, Truths().at(program.name)});
  }
  return programs;
}

std::vector<NamedSetting> SettingsAndCameraPath() {
  std::vector<NamedSetting> settings = AllSettings();
  settings.push_back({"camera path", CameraPathSetting()});
  return settings;
}

// Claims that some setting still gets wrong, left out of the judgement until they are mended.
bool StillWrong(const std::string& program, const std::string& setting) {
  static const auto* const open = new std::set<std::pair<std::string, std::string>>{
      // 3.2e9 where the optimum is 79790: the primal simplex's optimum on rows near multiples of
      // each other, a part of 1e-14 off.
      {"optimum_that_the_primal_simplex_misses_after_the_dual_simplex_gives_up", "default"},
      {"optimum_that_the_primal_simplex_misses_after_the_dual_simplex_gives_up", "dualized"},
      {"optimum_that_the_primal_simplex_misses_after_the_dual_simplex_gives_up",
       "dualized, Bixby, devex"},
      {"optimum_that_the_primal_simplex_misses_after_the_dual_simplex_gives_up", "Dantzig"},
      {"optimum_that_the_primal_simplex_misses_after_the_dual_simplex_gives_up", "no presolve"},
      {"optimum_that_the_primal_simplex_misses_after_the_dual_simplex_gives_up",
       "no presolve, Bixby, eta"},
      {"optimum_that_the_primal_simplex_misses_after_the_dual_simplex_gives_up",
       "no presolve, plain Dantzig, by columns"},
      {"optimum_that_the_primal_simplex_misses_after_the_dual_simplex_gives_up", "camera path"},
      // -1.6e9 on a program without an optimum: the simplex without presolve misses the ray.
      {"ray_of_near_multiple_rows_that_presolve_merges_called_optimal_without_presolve",
       "no presolve"},
      {"ray_of_near_multiple_rows_that_presolve_merges_called_optimal_without_presolve",
       "no presolve, dual"},
      {"ray_of_near_multiple_rows_that_presolve_merges_called_optimal_without_presolve",
       "no presolve, dual, perturbed, slack basis"},
      {"ray_of_near_multiple_rows_that_presolve_merges_called_optimal_without_presolve",
       "no presolve, Bixby, eta"},
  };
  return open->count({program, setting}) > 0;
}

// No solve here has a deadline, so that no answer hangs on the speed of the build or the load of
// the machine: the exact simplex that settles an optimum's misses takes seconds. A loop runs out of
// the solve's turn budget, and ctest's timeout ends whatever hangs.
constexpr double kSeconds = TimeLimit::kUnlimited;

// Programs on which some setting once never ended: each loop now either reaches an answer or runs
// out of the solve's turn budget, which ends it ABNORMAL and says so.
TEST(FoundPrograms, EndUnderEverySetting) {
  for (const FoundProgram& program : FoundPrograms()) {
    for (const NamedSetting& setting : SettingsAndCameraPath()) {
      LPSolver solver;
      solver.SetParameters(setting.parameters);
      TimeLimit time_limit(kSeconds);
      ::testing::internal::CaptureStderr();
      const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
      const std::string log = ::testing::internal::GetCapturedStderr();
      EXPECT_NE(status, ProblemStatus::INIT) << program.name << ", " << setting.name;
      const bool budget_spent = log.find("turns on") != std::string::npos;
      EXPECT_TRUE(!budget_spent || status == ProblemStatus::ABNORMAL)
          << program.name << ", " << setting.name;
    }
  }
}

// A loop that makes no progress stops long before the turn budget, whatever its answer.
TEST(FoundPrograms, LoopsWithoutProgressStopBeforeTheTurnBudget) {
  for (const FoundProgram& program : ProgramsOf(kProgramsWhoseLoopsMakeNoProgress)) {
    for (const NamedSetting& setting : SettingsAndCameraPath()) {
      LPSolver solver;
      solver.SetParameters(setting.parameters);
      TimeLimit time_limit(kSeconds);
      ::testing::internal::CaptureStderr();
      solver.SolveWithTimeLimit(program.lp, &time_limit);
      const std::string log = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(log.find("turns on"), std::string::npos) << program.name << ", " << setting.name;
    }
  }
}

// Programs for which some setting once claimed an optimum, an infeasibility or an unbounded
// objective that the program does not have. Where the numbers are past what doubles can decide
// (an activity or an objective beyond the largest double), giving up is the right answer.
TEST(FoundPrograms, ClaimOnlyWhatIsTrueUnderEverySetting) {
  for (const FoundProgram& program : FoundPrograms()) {
    for (const NamedSetting& setting : SettingsAndCameraPath()) {
      if (StillWrong(program.name, setting.name)) continue;
      LPSolver solver;
      solver.SetParameters(setting.parameters);
      TimeLimit time_limit(kSeconds);
      const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
      const Claim claim = {status, solver.objective_value(), &solver.primal_values(),
                           setting.parameters.solution_check_tolerance()};
      EXPECT_EQ(PlainlyWrongClaim(program.lp, claim, program.truth), "")
          << program.name << ", " << setting.name;
    }
  }
}

// A claim of no point holds within the tolerance: rows whose doubles have no point, but which
// points within the tolerance meet, are called infeasible under no setting, whatever the solves
// of the widened rows end on; an optimum or a ray is at a point that meets them within it.
TEST(FoundPrograms, CallInfeasibleOnlyRowsThatNoPointMeetsWithinTheTolerance) {
  for (const FoundProgram& program : ProgramsOf(kProgramsWithPointsOnlyWithinTheTolerance)) {
    for (const NamedSetting& setting : SettingsAndCameraPath()) {
      LPSolver solver;
      solver.SetParameters(setting.parameters);
      TimeLimit time_limit(kSeconds);
      const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
      EXPECT_NE(status, ProblemStatus::PRIMAL_INFEASIBLE) << program.name << ", " << setting.name;
      EXPECT_NE(status, ProblemStatus::DUAL_UNBOUNDED) << program.name << ", " << setting.name;
      const Claim claim = {status, solver.objective_value(), &solver.primal_values(),
                           setting.parameters.solution_check_tolerance()};
      EXPECT_EQ(PlainlyWrongClaim(program.lp, claim, program.truth), "")
          << program.name << ", " << setting.name;
    }
  }
}

// The two programs as one, in the first one's direction: the second one's columns and rows after
// the first one's, its costs turned where it runs the other way.
LinearProgram Beside(const LinearProgram& first, const LinearProgram& second) {
  LinearProgram both;
  both.CopyFrom(first);
  const double sign = first.maximize() == second.maximize() ? 1.0 : -1.0;
  const int col_offset = both.num_cols();
  const int row_offset = both.num_rows();
  for (int row = 0; row < second.num_rows(); ++row) {
    both.SetConstraintBounds(both.CreateNewConstraint(), second.ConstraintBounds(row));
  }
  for (int col = 0; col < second.num_cols(); ++col) {
    const int added = both.CreateNewVariable();
    both.SetVariableBounds(added, second.VariableBounds(col));
    both.SetObjectiveCoefficient(added, sign * second.Cost(col));
    for (const auto [row, a] : second.Column(col)) {
      both.SetCoefficient(row_offset + row, col_offset + col, a);
    }
  }
  both.SetObjectiveOffset(first.objective_offset() + sign * second.objective_offset());
  both.CleanUp();
  return both;
}

// Beside a program of small integers, whose optimum is known, those whose optimum only exact pivots
// from the answer's basis reach make a program of more rows than such a search once took on, which
// it must still be checked by: each setting claims only what is true of it.
TEST(FoundPrograms, ClaimOnlyWhatIsTrueBesideALargerProgram) {
  PlantedShape shape{36, 50};
  shape.integers = true;
  const PlantedProgram planted = MakePlantedProgram(shape, 7);
  for (const SmallProgram& program :
       ReadSmallPrograms(kOptimaBehindStepsThatOnlyExactPivotsFollow)) {
    const LinearProgram lp = Beside(program.lp, planted.lp);
    ASSERT_GT(lp.num_rows(), 32);
    Truth truth = Truths().at(program.name);
    const double sign = program.lp.maximize() ? -1.0 : 1.0;
    truth.optimum += sign * planted.optimum;
    for (const NamedSetting& setting : SettingsAndCameraPath()) {
      LPSolver solver;
      solver.SetParameters(setting.parameters);
      TimeLimit time_limit(kSeconds);
      const ProblemStatus status = solver.SolveWithTimeLimit(lp, &time_limit);
      const Claim claim = {status, solver.objective_value(), &solver.primal_values(),
                           setting.parameters.solution_check_tolerance()};
      EXPECT_EQ(PlainlyWrongClaim(lp, claim, truth), "") << program.name << ", " << setting.name;
    }
  }
}

// Solves the program under every setting and the camera path's: none may claim what the truth
// denies.
void ExpectOnlyTrueClaims(const LinearProgram& lp, const Truth& truth) {
  for (const NamedSetting& setting : SettingsAndCameraPath()) {
    LPSolver solver;
    solver.SetParameters(setting.parameters);
    TimeLimit time_limit(kSeconds);
    const ProblemStatus status = solver.SolveWithTimeLimit(lp, &time_limit);
    const Claim claim = {status, solver.objective_value(), &solver.primal_values(),
                         setting.parameters.solution_check_tolerance()};
    EXPECT_EQ(PlainlyWrongClaim(lp, claim, truth), "") << setting.name;
  }
}

// A planted program of 59 rows whose objective gains without end along a column that the doubles
// price at 0 (GLPK's exact simplex finds the ray): every setting but one called it optimal.
TEST(FoundPrograms, PlantedProgramOfMoreRowsIsNotCalledOptimalOffItsRay) {
  PlantedShape shape{59, 116};
  shape.plain_solution = true;
  ExpectOnlyTrueClaims(MakePlantedProgram(shape, 241).lp, {Truth::kUnbounded});
}

// A planted program of 83 rows of dyadic entries with four rows added, each a copy of one of them,
// times a power of two, whose one entry is off by a few parts in 1e11 and whose bounds lie a part
// in 1e9 from the copied row's: an optimum of more than 64 rows whose prices leave a gain in doubt
// is followed exactly from its basis too. Without presolve, the primal simplex and the one by
// Bixby's rules once called 23.390625 optimal where the optimum is 24.584333.
TEST(FoundPrograms, OptimumBesideNearMultipleRowsOfALargerProgramIsTrue) {
  PlantedShape shape{83, 131};
  shape.scale_spread = 4.0;
  shape.dyadic = true;
  LinearProgram lp;
  lp.CopyFrom(MakePlantedProgram(shape, 399).lp);
  const struct {
    Bounds bounds;
    std::vector<std::pair<int, double>> entries;
  } kNearCopies[] = {
      {{-36863.999993321762, -36863.999993321762},
       {{29, 196608}, {52, 2560}, {100, -44.000000001320004}}},
      {{-2.0234375000943099, -1.8359375000855709},
       {{2, 0.00048828125},
        {13, 40},
        {15, 0.0001678466796875},
        {58, 0.00018310546875},
        {75, -0.0009765625},
        {82, -2303.9999998387202},
        {122, 640}}},
      {{-kInfinity, 0.10156249994304165},
       {{17, 2.2888183594894409e-05},
        {44, -1.5},
        {74, 0.0087890625},
        {82, -448},
        {109, 8.58306884765625e-06},
        {125, 72}}},
      {{-kInfinity, -0.13671874992676272},
       {{0, -0.01171875}, {27, 1.1444091796417236e-05}, {57, 0.0013427734375}, {95, -0.5}}},
  };
  for (const auto& [bounds, entries] : kNearCopies) {
    const int row = lp.CreateNewConstraint();
    lp.SetConstraintBounds(row, bounds);
    for (const auto& [col, a] : entries) lp.SetCoefficient(row, col, a);
  }
  lp.CleanUp();
  ExpectOnlyTrueClaims(lp, {Truth::kOptimal, 24.58433318421779});
}

// Programs whose answers lie far beyond rounding: each setting must find one, and neither give up
// nor claim what is not so: programs of small integers, and others whose proofs once failed to
// numbers that are no part of them.
TEST(FoundPrograms, DecideProgramsOfClearProofsUnderEverySetting) {
  std::vector<FoundProgram> programs;
  for (const char* text :
       {kSmallIntegerProgramsLeftUndecided, kInfeasibleProgramsOfClearProofs,
        kSmallIntegerProgramsGivenUpOnRounding, kOptimaOfValuesPastTheSplitOfDoubles}) {
    for (FoundProgram& program : ProgramsOf(text)) programs.push_back(std::move(program));
  }
  for (const FoundProgram& program : programs) {
    for (const NamedSetting& setting : SettingsAndCameraPath()) {
      LPSolver solver;
      solver.SetParameters(setting.parameters);
      TimeLimit time_limit(kSeconds);
      const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
      const Claim claim = {status, solver.objective_value(), &solver.primal_values(),
                           setting.parameters.solution_check_tolerance()};
      // Scaled by factors that round, this optimum's prices leave a direction along its endless
      // face within their rounding under most settings, which then claim nothing.
      if (program.name !=
          "optimum_beside_an_endless_face_that_a_direction_of_rounding_seemed_to_"
          "price") {
        EXPECT_NE(status, ProblemStatus::IMPRECISE) << program.name << ", " << setting.name;
      }
      EXPECT_NE(status, ProblemStatus::ABNORMAL) << program.name << ", " << setting.name;
      EXPECT_EQ(PlainlyWrongClaim(program.lp, claim, program.truth), "")
          << program.name << ", " << setting.name;
    }
  }
}

// A ray that its exact parts show stopped only past the largest double is no proof, but the
// direction bent by a column off the basis whose room has no end is: the defaults find it without
// presolve, or leave the program undecided, where presolve's steps rounded what the ray rests on.
TEST(FoundPrograms, BendRaysStoppedPastTheDoublesByAColumnOfEndlessRoom) {
  for (const FoundProgram& program :
       ProgramsOf(kRaysStoppedPastTheDoublesThatAnEndlessColumnBends)) {
    LPSolver solver;
    TimeLimit time_limit(kSeconds);
    const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
    EXPECT_TRUE(status == ProblemStatus::PRIMAL_UNBOUNDED || status == ProblemStatus::ABNORMAL)
        << program.name << ": " << ProblemStatusName(status);
    const Claim claim = {status, solver.objective_value(), &solver.primal_values()};
    EXPECT_EQ(PlainlyWrongClaim(program.lp, claim, program.truth), "") << program.name;
  }
}

// Presolve's rows that give way by rounded entries, or whose bounds it knows only to within more
// than an answer may miss them by, leave these programs to the simplex's proof on the program that
// presolve leaves, widened by those errors, which has no point: every setting with presolve must
// find them infeasible. (Without presolve, their numbers leave the simplex's proofs in doubt.)
TEST(FoundPrograms, DecideThroughTheWidenedProgramUnderEverySettingWithPresolve) {
  for (const FoundProgram& program :
       ProgramsOf(kInfeasibleProgramsOfBoundsThatGiveWayByRoundedEntries)) {
    for (const NamedSetting& setting : SettingsAndCameraPath()) {
      if (!setting.parameters.enable_presolve()) continue;
      LPSolver solver;
      solver.SetParameters(setting.parameters);
      TimeLimit time_limit(kSeconds);
      const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
      EXPECT_TRUE(status == ProblemStatus::PRIMAL_INFEASIBLE ||
                  status == ProblemStatus::DUAL_UNBOUNDED)
          << program.name << ", " << setting.name << ": " << ProblemStatusName(status);
    }
  }
}

// A proof of the dual's on costs that presolve rounded proves nothing; the dual of the program with
// those bounds moved outwards by their rounding proves what these are, where the program as it is,
// with presolve and without, decides nothing.
TEST(FoundPrograms, DecideThroughTheDualOnWidenedBoundsUnderTheDualizedSettings) {
  for (const FoundProgram& program : ProgramsOf(kProgramsWhoseDualsRestOnRoundedCosts)) {
    // The one infeasible only by rounding may be called optimal within the tolerance.
    if (program.name.rfind("infeasible_program", 0) != 0) continue;
    for (const NamedSetting& setting : AllSettings()) {
      if (setting.parameters.dualize() != TrelpParameters::ALWAYS) continue;
      LPSolver solver;
      solver.SetParameters(setting.parameters);
      TimeLimit time_limit(kSeconds);
      const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
      EXPECT_TRUE(status == ProblemStatus::PRIMAL_INFEASIBLE ||
                  status == ProblemStatus::DUAL_UNBOUNDED)
          << program.name << ", " << setting.name << ": " << ProblemStatusName(status);
    }
  }
}

// The default settings, and the camera path's, find these optima: no change of basis has to mend
// what only the rounding of the answer's values seems to miss.
TEST(FoundPrograms, SolveOptimaThatOnlyTheRoundingOfTheirValuesSeemsToMiss) {
  for (const FoundProgram& program :
       ProgramsOf(kOptimaThatOnlyTheRoundingOfTheirValuesSeemsToMiss)) {
    for (const TrelpParameters& parameters : {TrelpParameters(), CameraPathSetting()}) {
      LPSolver solver;
      solver.SetParameters(parameters);
      TimeLimit time_limit(kSeconds);
      EXPECT_EQ(ProblemStatusName(solver.SolveWithTimeLimit(program.lp, &time_limit)), "OPTIMAL")
          << program.name;
      EXPECT_NEAR(solver.objective_value(), program.truth.optimum,
                  kOptimumTolerance * std::abs(program.truth.optimum))
          << program.name;
    }
  }
}

// The settings without presolve find this optimum: the rate below the smallest double of a step
// that a bound ends past the largest double, weighed exactly, gains too little to doubt it.
// Values left where the simplex put them are not weighed by the shift of their rows off their
// bounds, which at values near 1e284 the rows' sums in doubles take beyond the allowance.
TEST(FoundPrograms, KeepOptimaBehindRatesBelowTheSmallestDoubleThatGainTooLittle) {
  for (const FoundProgram& program : ProgramsOf(kOptimaBehindRatesBelowTheSmallestDouble)) {
    for (const NamedSetting& setting : AllSettings()) {
      if (setting.parameters.enable_presolve()) continue;
      LPSolver solver;
      TrelpParameters parameters = setting.parameters;
      parameters.set_move_values_within_bounds(false);
      solver.SetParameters(parameters);
      TimeLimit time_limit(kSeconds);
      const ProblemStatus status = solver.SolveWithTimeLimit(program.lp, &time_limit);
      EXPECT_EQ(ProblemStatusName(status), "OPTIMAL") << program.name << ", " << setting.name;
      EXPECT_NEAR(solver.objective_value(), program.truth.optimum,
                  kOptimumTolerance * std::abs(program.truth.optimum))
          << program.name << ", " << setting.name;
    }
  }
}

#ifdef HAVE_GLPK
// The truths above, written from exact answers by hand, are what the exact simplex of the tests
// finds: the kind of each program and, within the allowance of a claim, its optimum.
TEST(FoundPrograms, TruthsAreTheExactAnswers) {
  for (const FoundProgram& program : FoundPrograms()) {
    const ExactAnswer exact = SolveExactlyWithGlpk(program.lp);
    if (exact.kind == ExactAnswer::kUndecided) continue;
    const Truth::Kind kind = exact.kind == ExactAnswer::kOptimal      ? Truth::kOptimal
                             : exact.kind == ExactAnswer::kInfeasible ? Truth::kInfeasible
                                                                      : Truth::kUnbounded;
    EXPECT_EQ(kind, program.truth.kind) << program.name;
    if (kind != Truth::kOptimal || program.truth.kind != Truth::kOptimal) continue;
    if (std::isinf(program.truth.optimum) || std::isinf(exact.objective)) {
      EXPECT_EQ(exact.objective, program.truth.optimum) << program.name;
    } else {
      EXPECT_LE(std::abs(exact.objective - program.truth.optimum),
                kOptimumTolerance * std::max(1.0, std::abs(exact.objective)))
          << program.name << ": " << exact.objective;
    }
  }
}
#endif

// Rays whose entries cancel as decimals but not as doubles (0.3 - 3 x 0.1 is -5.6e-17), so that
// the doubles' optimum lies at 1.8e16, or -1.46e19 on 131 rows: within the tolerance the answer is
// the ray, from a point within it, or, where the dual simplex's prices that no dual step makes
// feasible run along that ray, that the program has no optimum, under every setting; no setting
// claims what is wrong within the tolerance.
TEST(FoundPrograms, AnswerRaysThatOnlyTheRoundingOfDecimalsStops) {
  std::vector<std::pair<std::string, LinearProgram>> programs;
  for (const SmallProgram& program : ReadSmallPrograms(kRaysThatOnlyTheRoundingOfDecimalsStops)) {
    programs.emplace_back(program.name, program.lp);
  }
  programs.emplace_back("decimal_ray_of_131_rows", ReadFreeMps(kDecimalRayOf131RowsMps));
  for (const auto& [name, lp] : programs) {
#ifdef HAVE_GLPK
    const ExactAnswer exact = SolveExactlyWithGlpk(lp);
    ASSERT_EQ(exact.kind, ExactAnswer::kOptimal) << name;
    Truth truth{Truth::kOptimal, exact.objective, exact.uncertainty};
    truth.gains_along_a_ray_within = [&lp = lp](double tolerance) {
      return GainsAlongARayWithinTheTolerance(lp, tolerance);
    };
#endif
    for (const NamedSetting& setting : SettingsAndCameraPath()) {
      LPSolver solver;
      solver.SetParameters(setting.parameters);
      TimeLimit time_limit(kSeconds);
      const ProblemStatus status = solver.SolveWithTimeLimit(lp, &time_limit);
      const double tolerance = setting.parameters.solution_check_tolerance();
      // Under these settings the scaled program's ray of 131 rows meets every check here, the
      // exact truth's among them, but scaling rounded, so that the claim is made only as the
      // program solved unscaled makes it, and unscaled it ends undecided: a right claim given up
      // for the wrong ones that rounding makes elsewhere.
      const std::set<std::string> kUndecided = {"dualized, Bixby, devex", "Dantzig",
                                                "no presolve, plain Dantzig, by columns"};
      if (name == "decimal_ray_of_131_rows" && kUndecided.count(setting.name) > 0) {
        EXPECT_EQ(ProblemStatusName(status), "IMPRECISE") << name << ", " << setting.name;
        continue;
      }
      EXPECT_TRUE(status == ProblemStatus::PRIMAL_UNBOUNDED ||
                  status == ProblemStatus::DUAL_INFEASIBLE ||
                  status == ProblemStatus::INFEASIBLE_OR_UNBOUNDED)
          << name << ", " << setting.name << ": " << ProblemStatusName(status);
      if (status == ProblemStatus::PRIMAL_UNBOUNDED) {
        EXPECT_TRUE(MeetsRowsAndBounds(lp, solver.primal_values(), tolerance))
            << name << ", " << setting.name;
      }
#ifdef HAVE_GLPK
      const Claim claim = {status, solver.objective_value(), &solver.primal_values(), tolerance};
      EXPECT_EQ(PlainlyWrongClaim(lp, claim, truth), "") << name << ", " << setting.name;
#endif
    }
  }
}

// Optima whose basic values miss a bound that only a rate within rounding, or a basis that doubles
// call singular, meets: the exact simplex from the basis finds the optimum within the allowance, or
// the rows without a point, where the program widened by the tolerance has the answer. Twelve rows
// of 0.3, 0.65, 1.3, 2/3 and 1/15, four dependent as decimals, and 108 rows of decimal data, two
// of them multiples of each other as decimals, with the optima of their decimals.
TEST(FoundPrograms, SolveOptimaWhoseMissesOnlyTheExactSimplexSettles) {
  const struct {
    const char* mps;
    double optimum;
  } kCases[] = {{kScipyRowsDependentButForTheirRoundingMps, 130.0 / 3.0},
                {kOptimumBesideDecimalMultipleRowsMps, 926055.487452583}};
  for (const auto& [mps, optimum] : kCases) {
    const LinearProgram lp = ReadFreeMps(mps);
    LPSolver solver;
    TimeLimit time_limit(kSeconds);
    EXPECT_EQ(solver.SolveWithTimeLimit(lp, &time_limit), ProblemStatus::OPTIMAL) << lp.name();
    EXPECT_NEAR(solver.objective_value(), optimum, kOptimumTolerance * optimum) << lp.name();
    EXPECT_TRUE(MeetsRowsAndBounds(lp, solver.primal_values())) << lp.name();
  }
}

// The same optimum of 108 rows under settings whose simplexes end at bases farther from it: the
// exact simplex from theirs, entering the steepest gain, takes up to 320 turns, where from that of
// the defaults it takes 190 (Bland's rule took up to 780 and 370), and each answers the optimum
// within the tolerance at a point of its rows.
TEST(FoundPrograms, SolveOptimaWhoseMissesTheExactSimplexSettlesFromFarBases) {
  const LinearProgram lp = ReadFreeMps(kOptimumBesideDecimalMultipleRowsMps);
  std::vector<NamedSetting> settings;
  for (const NamedSetting& setting : AllSettings()) {
    const std::string name = setting.name;
    if (name == "never dualized, dual, eta" || name == "no presolve, dual" ||
        name == "no presolve, no scaling, devex first, slack basis") {
      settings.push_back(setting);
    }
  }
  settings.push_back({"camera path", CameraPathSetting()});
  ASSERT_EQ(settings.size(), 4u);
  for (const NamedSetting& setting : settings) {
    LPSolver solver;
    solver.SetParameters(setting.parameters);
    TimeLimit time_limit(kSeconds);
    EXPECT_EQ(solver.SolveWithTimeLimit(lp, &time_limit), ProblemStatus::OPTIMAL) << setting.name;
    const double tolerance = setting.parameters.solution_check_tolerance();
    EXPECT_NEAR(solver.objective_value(), 926055.487452583, 2 * tolerance * 926055.487452583)
        << setting.name;
    EXPECT_TRUE(MeetsRowsAndBounds(lp, solver.primal_values(), tolerance)) << setting.name;
  }
}

}  // namespace
}  // namespace optimization::trelp
