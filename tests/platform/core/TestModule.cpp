// A module for the loader's tests: its table of calls, made at TEST_MODULE_VERSION.
#include <cstdint>

namespace {

struct TestModuleApi {
    std::uint32_t version;
    int (*answer)();
};

const TestModuleApi kApi{TEST_MODULE_VERSION, [] { return 42; }};

} // namespace

extern "C" __attribute__((visibility("default"))) const void* parlavoTestModule() { return &kApi; }
