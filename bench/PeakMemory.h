#pragma once

#include <cstddef>

namespace bench {

// The process's resident-set high-water mark (mapped file pages included), which can be reset
// so that each model is measured on its own.
class PeakMemory {
public:
    static void reset();
    static std::size_t bytes();
};

} // namespace bench
