#pragma once

namespace speech::fenra {

// The base of everything that a synthesizer keeps for one request. The synthesizer creates it; the
// caller owns it through this type.
class SynthesisState {
 public:
  virtual ~SynthesisState() = default;

 protected:
  SynthesisState() = default;
};

}  // namespace speech::fenra
