#include "vocalis/network/encoding/record.h"

#include <android/log.h>

#include <cstdarg>
#include <cstdio>

namespace speech_data {

void LogError(const char* format, ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  __android_log_write(ANDROID_LOG_ERROR, "DazedIdid", line);
}

bool ReadPrimitiveArray(InputStream* in, int64_t count, size_t element_size, void* out,
                        int64_t padding_multiple) {
  const size_t misalignment = in->Tell() % kArrayAlignment;
  const size_t skip = misalignment == 0 ? 0 : kArrayAlignment - misalignment;
  if (!in->Skip(skip)) {
    LogError("Failed to skip %zu bytes", skip);
    return false;
  }
  if (!in->Read(out, count * element_size)) {
    LogError("Failed to read in primitive array.");
    return false;
  }
  // The room after the elements is already zero, so the padding's own bytes are never looked at.
  const size_t padding = (PaddedCount(count, padding_multiple) - count) * element_size;
  if (!in->Skip(padding)) {
    LogError("Failed to skip %zu bytes of padding", padding);
    return false;
  }
  return true;
}

bool CheckArrayToWrite(int64_t count, size_t held) {
  if (count == 0 && held != 0) {
    LogError("Trying to write an array of size zero, but the pointer to the array is valid");
    return false;
  }
  if (count != 0 && held == 0) {
    LogError("Trying to write an array with some size, but the pointer to the array is null");
    return false;
  }
  if (count != 0 && held != static_cast<uint64_t>(count)) {
    LogError("Trying to write an array of %lld elements, but it holds %zu",
             static_cast<long long>(count), held);
    return false;
  }
  return true;
}

bool WritePrimitiveArray(OutputStream* out, int64_t count, size_t element_size, const void* data,
                         size_t held, int64_t padding_multiple) {
  if (!CheckArrayToWrite(count, data == nullptr ? 0 : held)) return false;
  if (count == 0) return true;
  const uint8_t zero = 0;
  while (out->Tell() % kArrayAlignment != 0) {
    if (!out->Write(&zero, 1)) {
      LogError("Unknown error while writing array alignment");
      return false;
    }
  }
  if (!out->Write(data, count * element_size)) {
    LogError("Failed to write array payload");
    return false;
  }
  for (int64_t i = count * element_size; i < PaddedCount(count, padding_multiple) * element_size;
       ++i) {
    if (!out->Write(&zero, 1)) {
      LogError("Unknown error while writing array padding");
      return false;
    }
  }
  return true;
}

bool FitsInStream(InputStream* in, int64_t count, size_t element_size) {
  if (!IsAllocatableCount(count, element_size)) {
    LogError("Failed to allocate array");
    return false;
  }
  const uint64_t left = in->Left();
  if (uint64_t(count) <= left / element_size) return true;
  LogError("An array of %lld elements of %zu bytes does not fit in the %llu bytes left",
           static_cast<long long>(count), element_size, static_cast<unsigned long long>(left));
  return false;
}

bool CheckRecordCount(InputStream* in, int64_t count, size_t element_size) {
  if (!IsAllocatableCount(count, element_size)) {
    LogError("Failed to allocate array");
    return false;
  }
  return FitsInStream(in, count, 1);
}

bool ReportElementFailure(bool reading, size_t index) {
  LogError(reading ? "Failed to read element %zu of a struct array"
                   : "Failed to write element %zu of a struct array",
           index);
  return false;
}

}  // namespace speech_data
