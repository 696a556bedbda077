#include "vocalis/synthesis/hmm/embedded/embedded_synthesis_state.h"

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra::hmm {

bool EmbeddedHmmSynthesisState::Init() {
  if (!Initialize()) {
    FENRA_LOG_ERROR("Core HMM state initialization failed!");
    return false;
  }
  workspace = std::make_unique<EmbeddedWorkspace>();
  return vocoder_data.Initialize(params, *voice);
}

void EmbeddedHmmSynthesisState::AllocateBuffers(int n) {
  workspace->samples.assign(n, 0);
  workspace->output.assign(n, 0);
  workspace->buffers_allocated = true;
  workspace->current_frame = 0;
  workspace->pending = 0;
}

}  // namespace speech::fenra::hmm
