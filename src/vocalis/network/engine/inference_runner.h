// How the rest of the system runs a network: fill the input of each batch entry, run all time
// steps, read the output. Recurrent state carries over from one run to the next until reset.
#pragma once

#include <memory>

#include "vocalis/network/config/network_config.h"
#include "vocalis/schemas/network/network_inference_log.pb.h"

namespace tav {

class InferenceRunner {
 public:
  virtual ~InferenceRunner() = default;

  virtual int max_batch_size() const = 0;
  virtual bool IsRecurrent() const = 0;
  virtual void ResetState() = 0;
  virtual void ResetState(int batch_index) = 0;

  // Forgets which entries were asked for.
  virtual void ClearBatches() = 0;

  // [time][input] of one entry, which takes part in the next runs. The index must be below
  // max_batch_size(): anything else is fatal.
  virtual float* GetInputBuffer(int batch_index) = 0;
  virtual const float* GetOutputBuffer(int batch_index) const = 0;

  // False when the buffers cannot be had, or a layer refuses; the length then stays.
  virtual bool SetSequenceLength(int length, bool reset_state) = 0;

  // Does nothing before an input buffer has been asked for.
  virtual bool Run() = 0;
};

class InferenceRunnerWithLogging : public InferenceRunner {
 public:
  // While logging is on and a log is set, each run appends a step, with a record for each layer,
  // to the log. Logging starts off; turning it off and on again keeps the log and its step count.
  virtual void EnableLogging() = 0;
  virtual void DisableLogging() = 0;

  // The log to fill, which the caller keeps; null, the start, leaves the runs unlogged.
  virtual void set_log(NetworkInferenceLog* log) = 0;
};

// An engine over `config`, which must outlive it, or null (with the reason logged) for a network
// that breaks the rules of its format or its layers. The caller owns the engine through the
// returned pointer and deletes all of it through it; the pointer is the engine's runner with
// logging, so that a caller may also log the runs, and converts to a plain InferenceRunner.
std::unique_ptr<InferenceRunnerWithLogging> CreateNeuralNetworkInference(
    const NeuralNetworkConfig& config, int max_batch_size, int num_threads, int sequence_length);

}  // namespace tav
