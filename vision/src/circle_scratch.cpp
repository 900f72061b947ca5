/*
 * Builds a thread's search buffers on its first call.
 */
#include "circle_scratch.h"

namespace mensura::vision::detail {

// The reference dangles once the calling thread exits.
CircleScratch& ThreadScratch() {
  thread_local CircleScratch scratch;
  return scratch;
}

}  // namespace mensura::vision::detail
