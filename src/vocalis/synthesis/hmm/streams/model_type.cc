#include "vocalis/synthesis/hmm/streams/model_type.h"

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra::hmm {

const char* ModelTypeName(int type) {
  switch (type) {
    case kModelDuration:
      return "dur";
    case kModelSpectrum:
      return "mcp";
    case kModelExcitation:
      return "me";
    case kModelLogF0:
      return "lf0";
    case kModelSupraSegmental:
      return "supra_segmental";
  }
  FENRA_LOG_ERROR("Unknown model type");
  return "UNKNOWN!";
}

}  // namespace speech::fenra::hmm
