// Taking a file's bytes into memory that the process owns.
//
// Data files are read rather than mapped: a mapped page whose part of the file another program cuts
// away faults when it is touched, and that ends the process, whether during the load or at any read
// after it. Bytes read into the process's own memory stay as they were read, whatever happens to
// the file afterwards, and a file cut while it is being read is a short read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace base {

// Reads `size` bytes at `offset` of the open file `descriptor` into `destination`, in as many reads
// as it takes, and returns how many it got: fewer if the file ends first (it was cut after its size
// was taken) or a read fails.
size_t ReadAt(int descriptor, uint64_t offset, void* destination, size_t size);

}  // namespace base
