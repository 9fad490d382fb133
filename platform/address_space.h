#pragma once

#include <cstddef>

namespace velmora {

// Whether this much more address space can still be had: it is mapped without touching a page
// and released at once, so that it costs neither memory nor time worth counting.
bool addressSpaceAvailable(std::size_t bytes);

}  // namespace velmora
