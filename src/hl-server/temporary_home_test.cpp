// The databases' locks lie in the user's own folders, so the whole test program lives in a home of its own.
#include <gtest/gtest.h>

#include <memory>

#include "support/program.h"

namespace hl::server {
namespace {

class TemporaryHome : public testing::Environment {
public:
    void SetUp() override {
        home_ = std::make_unique<test::TempHome>();
        environment_ = std::make_unique<test::ScopedEnvironment>(home_->environment());
    }
    void TearDown() override {
        environment_.reset();
        home_.reset();
    }

private:
    std::unique_ptr<test::TempHome> home_;
    std::unique_ptr<test::ScopedEnvironment> environment_;
};

[[maybe_unused]] testing::Environment* const kTemporaryHome =
    testing::AddGlobalTestEnvironment(new TemporaryHome);  // gtest owns it

}  // namespace
}  // namespace hl::server
