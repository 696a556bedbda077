// Params text with every cost weight that a fast voice reads when it loads: the join weights and
// the Manhattan target cost's model weights, all plain. Tests append what they vary.
#pragma once

namespace test_support {

inline constexpr char kManhattanCostParams[] = R"(
target_cost_method "manhattan" ;
join_function.join_add 0.5 ;
join_function.unit.f0.scale 1 ; join_function.unit.f0.sub.f0 0.01 ;
join_function.unit.f0.sub.obstruent_f0 0.005 ;
join_function.unit.mfc.scale 1 ; join_function.unit.mfc.sub.mfc 1 ;
join_function.unit.mfc.sub.obstruent_mfc 0.5 ;
join_function.unit.htkz.scale 1 ; join_function.unit.duration.scale 1 ;
target_function.model.left+segment+this+stress.scale 3 ;
target_function.model.left+segment+this+word_type.scale 2 ;
target_function.model.right+segment+this+stress.scale 3 ;
target_function.model.right+segment+this+word_type.scale 2 ;
target_function.model.right+segment+this+sonorant_pollution.scale 1 ;
target_function.model.left+segment+this+phrasing.scale 1 ;
target_function.model.left+segment+this+phrasing.sub.default 1 ;
target_function.model.right+segment+this+phrasing.scale 1 ;
target_function.model.right+segment+this+phrasing.sub.default 1 ;
target_function.model.left+segment+prev+tar_height.scale 1 ;
target_function.model.left+segment+prev+tar_height.sub.default 1 ;
target_function.model.right+segment+next+height.scale 1 ;
target_function.model.right+segment+next+height.sub.default 1 ;
target_function.model.left+segment+prev+tar_vpos.scale 1 ;
target_function.model.left+segment+prev+tar_vpos.sub.default 1 ;
target_function.model.right+segment+next+vpos.scale 1 ;
target_function.model.right+segment+next+vpos.sub.default 1 ;
target_function.model.left+segment+prev+tar_rounding.scale 1 ;
target_function.model.left+segment+prev+tar_rounding.sub.default 1 ;
target_function.model.right+segment+next+rounding.scale 1 ;
target_function.model.right+segment+next+rounding.sub.default 1 ;
target_function.model.left+segment+prev+voicing.scale 1 ;
target_function.model.left+segment+prev+voicing.sub.default 1 ;
target_function.model.right+segment+next+voicing.scale 1 ;
target_function.model.right+segment+next+voicing.sub.default 1 ;
target_function.model.left+segment+prev+poa.scale 1 ;
target_function.model.left+segment+prev+poa.sub.default 1 ;
target_function.model.right+segment+next+poa.scale 1 ;
target_function.model.right+segment+next+poa.sub.default 1 ;
target_function.model.left+segment+prev+manner.scale 1 ;
target_function.model.left+segment+prev+manner.sub.default 1 ;
target_function.model.right+segment+next+manner.scale 1 ;
target_function.model.right+segment+next+manner.sub.default 1 ;
target_function.model.joint+segment+this+phon_pos.scale 1 ;
target_function.model.joint+segment+this+phon_pos.sub.default 1 ;
target_function.unit.f0.scale 0.02 ; target_function.unit.vowel_f0.scale 0.04 ;
target_function.unit.sonorant_f0.scale 0.03 ; target_function.unit.threshold_df0.scale 5 ;
target_function.unit.dur.scale 1 ; target_function.unit.vowel_dur.scale 2 ;
target_function.unit.threshold_ddur.scale 0.1 ;
)";

}  // namespace test_support
