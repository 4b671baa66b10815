/*
 * Reads and resets the process's resident-set peak through Linux procfs: writing "5" to clear_refs
 * resets VmHWM, which status reports in kilobytes.
 */
#include "PeakMemory.h"

#include <fstream>
#include <string>

namespace bench {

void PeakMemory::reset() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::size_t PeakMemory::bytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            std::size_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        status.ignore(4096, '\n');
    }
    // The result is 0 when the VmHWM line is not found.
    return 0;
}

} // namespace bench
