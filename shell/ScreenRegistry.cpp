/*
 * Keeps one process-wide map from class name to factory; adding, finding and removing each hold
 * its lock.
 */
#include "shell/ScreenRegistry.h"

#include <map>
#include <mutex>

#include "framework/Canvas.h"

namespace shell {
namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, ScreenFactory> factories;
};

Registry& registry() {
    // Built on first use, so registration works even during static initialisation.
    static Registry r;
    return r;
}

} // namespace

void RegisterScreenFactory(const std::string& className, ScreenFactory factory) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.factories[className] = std::move(factory);
}

ScreenFactory FindScreenFactory(const std::string& className) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto it = r.factories.find(className);
    // Returns a copy, so the caller runs the factory outside the lock and it may itself use the
    // registry.
    return it == r.factories.end() ? ScreenFactory{} : it->second;
}

void UnregisterScreenFactory(const std::string& className) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.factories.erase(className);
}

} // namespace shell
