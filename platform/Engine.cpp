#include "platform/Engine.h"

namespace platform {

namespace {
// The peer being processed on this thread. Each runner sets it around a peer's work, so
// several peers share one process without sharing any gameplay state.
thread_local Engine* currentEngine = nullptr;
}  // namespace

Engine& CurrentEngine() {
    if (!currentEngine) throw MissingObjectError("no engine is current on this thread");
    return *currentEngine;
}

bool HasCurrentEngine() { return currentEngine != nullptr; }

CurrentEngineScope::CurrentEngineScope(Engine& engine) : previous_(currentEngine) {
    currentEngine = &engine;
}

CurrentEngineScope::~CurrentEngineScope() { currentEngine = previous_; }

}  // namespace platform
