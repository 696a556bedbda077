// How a network voice's frames extend and share the features of their specification.
#pragma once

namespace speech::tts {

// The inputs that a frame adds: the coarse coding of its position, and one duration.
constexpr int NumExtraFeatures(int coarse_coding_length) { return coarse_coding_length + 1; }

// Whether a frame ends its group, and so runs a step of the network. The size is positive.
constexpr bool IsLastInGroup(int index, int group_size) {
  return index % group_size == group_size - 1;
}

}  // namespace speech::tts
