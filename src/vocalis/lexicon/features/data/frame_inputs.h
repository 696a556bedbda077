// How a network voice groups its frames: each group of frames runs one step of the network.
#pragma once

namespace speech::tts {

// Whether a frame ends its group, and so runs a step of the network. The size is positive.
constexpr bool IsLastInGroup(int index, int group_size) {
  return index % group_size == group_size - 1;
}

}  // namespace speech::tts
