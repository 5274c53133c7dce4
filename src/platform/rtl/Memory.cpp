#include "platform/rtl/Memory.h"

#include <cstdlib>  // names the C library (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace rtl {

void UseSystemMemoryForLargeBlocks() {
#if defined(__GLIBC__)
  // A fixed threshold also turns off the library's raising of it.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

}  // namespace rtl
