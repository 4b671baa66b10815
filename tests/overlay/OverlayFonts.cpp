// Registers the bundled fonts once for the whole suite, as the application does at start-up.
#include "design/Geist.h"

#include <gtest/gtest.h>

namespace {

class OverlayFonts : public testing::Environment {
public:
    void SetUp() override { registerFonts(); }
};

const testing::Environment* const overlayFonts =
    testing::AddGlobalTestEnvironment(new OverlayFonts);

} // namespace
