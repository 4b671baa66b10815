#pragma once

// What the machine can do at best, measured in the same run as the engine so the engine's
// figures can be read as a share of it.

namespace bench {

struct MachineBaseline {
    double sgemmFlops = 0.0;    // floating-point operations per second of a large square sgemm
    double copyBandwidth = 0.0; // bytes moved (read plus written) per second by a large copy
    double readBandwidth = 0.0; // bytes read per second by threads summing their own slices

    static MachineBaseline measure(int threads);
};

} // namespace bench
