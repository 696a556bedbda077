#include "tests/support/lp/settings.h"

#include <initializer_list>

namespace optimization::trelp {
namespace {

using P = TrelpParameters;
using Change = void (*)(P&);

void NoPresolve(P& p) { p.set_enable_presolve(false); }
void NoScaling(P& p) { p.set_enable_scaling(false); }
void Dualize(P& p) { p.set_dualize(P::ALWAYS); }
void NeverDualize(P& p) { p.set_dualize(P::NEVER); }
void Dual(P& p) { p.set_run_dual_simplex(true); }
void Perturb(P& p) { p.set_dual_cost_perturbation(true); }
void Eta(P& p) { p.set_rank_one_updates(false); }
void Bixby(P& p) { p.set_initial_basis(P::BIXBY); }
void ByColumns(P& p) { p.set_adaptive_update_row(false); }

void SlackBasis(P& p) {
  p.set_initial_basis(P::NONE);
  p.set_use_singleton_columns(false);
}

template <P::PricingMethod kRule>
void Pricing(P& p) {
  p.set_feasibility_phase_pricing(kRule);
  p.set_optimization_phase_pricing(kRule);
}

void PlainDantzig(P& p) {
  Pricing<P::DANTZIG>(p);
  p.set_dantzig_candidate_subset(false);
  p.set_dantzig_divide_by_norm(false);
}

void DevexFirst(P& p) {
  p.set_feasibility_phase_pricing(P::DEVEX);
  p.set_devex_from_column_norms(false);
  p.set_devex_reset_period(10);
}

P With(std::initializer_list<Change> changes) {
  P parameters;
  for (const Change change : changes) change(parameters);
  return parameters;
}

}  // namespace

std::vector<NamedSetting> AllSettings() {
  return {
      {"default", With({})},
      {"dualized", With({Dualize})},
      {"dualized, dual", With({Dualize, Dual})},
      {"dualized, Bixby, devex", With({Dualize, Bixby, Pricing<P::DEVEX>})},
      {"never dualized, dual, eta", With({NeverDualize, Dual, Eta})},
      {"Dantzig", With({Pricing<P::DANTZIG>})},
      {"no presolve", With({NoPresolve})},
      {"no presolve, dual", With({NoPresolve, Dual})},
      {"no presolve, dual, perturbed, slack basis", With({NoPresolve, Dual, Perturb, SlackBasis})},
      {"no presolve, Bixby, eta", With({NoPresolve, Bixby, Eta})},
      {"no presolve, plain Dantzig, by columns", With({NoPresolve, PlainDantzig, ByColumns})},
      {"no presolve, no scaling, devex first, slack basis",
       With({NoPresolve, NoScaling, DevexFirst, SlackBasis})},
  };
}

TrelpParameters CameraPathSetting() {
  P parameters = With({Bixby});
  parameters.set_solution_check_tolerance(0.001);
  parameters.set_move_values_within_bounds(false);
  return parameters;
}

}  // namespace optimization::trelp
