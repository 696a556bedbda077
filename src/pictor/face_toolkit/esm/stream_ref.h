// Streams that forward to another stream, and the library's default streams.
//
// A reference with nothing attached wraps its fallback handle as a text stream at its first use;
// without a fallback it throws esm_Error. Assigned references forward to the same stream.
#pragma once

#include <utility>

#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {

class esm_InStreamRef : public esm_InStream {
 public:
  static constexpr int32_t kNoFallback = 1;

  esm_InStreamRef() = default;
  esm_InStreamRef& operator=(const esm_InStreamRef&) = default;

  void attach(ert_TmplPtr<esm_InStream> stream) { streamE = std::move(stream); }
  void setFallback(int32_t handle) { fallbackE = handle; }

  bool isOpen() const override;
  bool eof() const override { return streamE && streamE->eof(); }
  uint8_t _get() override;
  uint8_t _peek() override;
  void _putBack(uint8_t byte) override;
  int64_t _read(void* buffer, int64_t size) override;
  int64_t _peek(void* buffer, int64_t size) override;
  int64_t seekg(int64_t index, int32_t seekType) override;
  int64_t tellg() const override;
  int64_t remaining() const override;

 private:
  esm_InStream& target(const char* signature) const;

  mutable ert_TmplPtr<esm_InStream> streamE;
  int32_t fallbackE = kNoFallback;
};

class esm_OutStreamRef : public esm_OutStream {
 public:
  static constexpr int32_t kNoFallback = 3;

  esm_OutStreamRef() = default;
  // Attaches the same stream and copies the fallback. The base part's assignment carries no
  // state, so the reference keeps its own io type and indentation.
  esm_OutStreamRef& operator=(const esm_OutStreamRef&) = default;

  void attach(ert_TmplPtr<esm_OutStream> stream) { streamE = std::move(stream); }
  void setFallback(int32_t handle) { fallbackE = handle; }

  bool isOpen() const override;
  void sync() override;
  bool _put(uint8_t byte) override;
  int64_t _write(const void* buffer, int64_t size) override;
  int64_t _write(const void* buffer, int64_t itemSize, int64_t count) override;
  int64_t seekp(int64_t index, int32_t seekType) override;
  int64_t tellp() const override;
  const char* fileName() const override { return streamE ? streamE->fileName() : nullptr; }
  const char* dirName() const override { return streamE ? streamE->dirName() : nullptr; }

 private:
  esm_OutStream& target(const char* signature) const;

  mutable ert_TmplPtr<esm_OutStream> streamE;
  int32_t fallbackE = kNoFallback;
};

// The default streams. They take no locks: one thread at a time may use them.
extern esm_OutStreamRef esm_stdOutRef;
extern esm_OutStreamRef esm_stdErrRef;
extern esm_OutStreamRef esm_auxOutRef;
extern esm_InStreamRef esm_stdInRef;

// Gives the default streams the standard handles as fallbacks. Only the first call does anything.
void esm_initLib();

}  // namespace pictor
