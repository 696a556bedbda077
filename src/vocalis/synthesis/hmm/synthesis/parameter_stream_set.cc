#include "vocalis/synthesis/hmm/synthesis/parameter_stream_set.h"

#include <climits>
#include <cstdint>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"

namespace speech::fenra::hmm {
namespace {

// The extra stream's single window: the values themselves.
const DynamicWindowSet* StaticWindow() {
  static const DynamicWindowSet* const window = [] {
    auto* set = new DynamicWindowSet;
    set->Parse("1 1\n");
    return set;
  }();
  return window;
}

}  // namespace

bool ParameterStreamSet::Allocate(int frame_period, bool use_me, int excitation_type,
                                  const GvModels& gv, bool use_extra) {
  const bool with_me = use_me && excitation_type != kExcitationPulseNoise;
  const bool with_extra = with_me && use_extra;
  me.work_size = 0;
  extra.work_size = 0;
  int64_t total = int64_t{mcp.WorkspaceSize(gv.mcp)} + lf0.WorkspaceSize(gv.lf0);
  if (with_me) total += me.WorkspaceSize(gv.me);
  if (with_extra) {
    extra.vector_length = extra.static_dim;
    extra.windows = StaticWindow();
    total += extra.WorkspaceSize(nullptr);
  }
  total += frame_period;
  if (total > INT_MAX / static_cast<int64_t>(sizeof(float))) {
    FENRA_LOG_ERROR("Utterance too long: %lld parameter values", static_cast<long long>(total));
    return false;
  }
  buffer.assign(static_cast<size_t>(total), 0.0f);
  float* next = buffer.data();
  mcp.BindWorkspace(next, gv.mcp);
  next += mcp.work_size;
  lf0.BindWorkspace(next, gv.lf0);
  next += lf0.work_size;
  if (with_me) {
    me.BindWorkspace(next, gv.me);
    next += me.work_size;
  }
  if (with_extra) {
    extra.BindWorkspace(next, nullptr);
    next += extra.work_size;
  }
  excitation = next;
  next_frame = 0;
  pending = 0;
  output.assign(frame_period, 0);
  return true;
}

}  // namespace speech::fenra::hmm
