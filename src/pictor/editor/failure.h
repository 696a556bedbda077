// How an editor operation fails: it writes one ERROR line and returns false.
//
//   if (image == nullptr) return FAIL_WITH("Render: invalid image of " << name);
#pragma once

#include "base/logging.h"

#define FAIL_WITH(message) (LOG(ERROR) << message, false)
