// One session's named streams, and the threads that drive them. Nothing moves until something
// reads: a pipeline thread, or a caller who connects to a stream and reads for itself.
//
// One thread assembles, starts and waits; only Interrupt() may come from another. An operation that
// names a stream which is not there fails with kStatusStreamNotFound.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "vocalis/framework/resources/resource_manager.h"
#include "vocalis/framework/status.h"
#include "vocalis/framework/streams/stream.h"

namespace sarno {

class PipelineThread;

class Pipeline {
 public:
  Pipeline();

  // Neither interrupts nor waits: a pipeline that was started must have been waited for.
  virtual ~Pipeline();

  // The manager is destroyed after the streams, which borrow from it.
  virtual void SetResourceManager(std::unique_ptr<ResourceManager> manager);
  virtual ResourceManager* resource_manager() const { return mgr_.get(); }

  // Fails with kStatusUnnamedStream or kStatusDuplicateStream.
  Res AddStream(std::shared_ptr<InputStream> stream);

  Res FindStream(const std::string& name, std::shared_ptr<InputStream>* out = nullptr) const;
  bool HasStream(const std::string& name) const { return streams_.count(name) != 0; }

  Res Connect(const std::string& source_name, const std::string& consumer_name);
  Res Connect(const std::shared_ptr<InputStream>& source, const std::string& consumer_name);

  // Gives the stream a thread that reads it to its end, unless it has one.
  Res AddThread(const std::string& stream_name);

  // The stream's thread, made if need be, writes every message to the output and then closes it.
  Res AddOutputStream(const std::string& stream_name, std::shared_ptr<OutputStream> output);

  // Starts the threads and the manager's prefetching. After a failure some threads may be running.
  virtual Res Start();

  // Joins all threads and returns the first failure. The end of a stream is none.
  virtual Res Wait();

  // Makes every thread end with kStatusInterrupted at its next read.
  virtual Res Interrupt();

 private:
  // Destroyed from the bottom up. The output streams are held by the threads that write to them;
  // nothing else needs them, so the pipeline keeps no list of them.
  std::unique_ptr<ResourceManager> mgr_;
  std::map<std::string, std::shared_ptr<InputStream>> streams_;
  std::map<std::string, std::unique_ptr<PipelineThread>> threads_;
};

}  // namespace sarno
