// The system side of the arrays' storage.
#include "platform/farray.hpp"

#include <sys/mman.h>

namespace kelvo {

void advise_huge_pages(void* p, std::size_t bytes) noexcept { (void)madvise(p, bytes, MADV_HUGEPAGE); }

}  // namespace kelvo
