// Every helper test runs with the engine initialised (value types and builders refuse use
// before start-up).
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

namespace {
class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override { lumi::test::ensureEngine(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
} // namespace
