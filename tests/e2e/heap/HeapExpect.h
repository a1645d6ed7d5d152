#pragma once
// Runs frames while counting heap allocations, for the tests of this folder (whose program
// counts every allocation: FrameHeapTest.cpp replaces the allocators).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/Engine.h"
#include "support/HeapCounter.h"

// Where the allocators cannot be counted (sanitizer builds) the tests of this folder skip.
#define SKIP_UNLESS_HEAP_IS_COUNTED() \
    if (!HeapCounter::kCounts) GTEST_SKIP() << "this build's allocators are not counted"

// Runs `n` headless frames, calling `each` after every one (inside the count); the failure
// message names the frames that allocated and the stacks of the first allocations go to
// stderr.
template <class F>
::testing::AssertionResult NoAllocationIn(int n, F&& each) {
    std::vector<int> allocating;  // frame numbers, reserved before counting
    allocating.reserve(size_t(n));
    HeapCounter::Scope scope;
    scope.Trace(8);
    for (int i = 0; i < n; ++i) {
        uint64_t before = scope.Allocations();
        Engine::Frame(Engine::kHeadlessFrameTime);
        each();
        if (scope.Allocations() != before) allocating.push_back(i);
    }
    scope.Pause();
    if (scope.Allocations() == 0) return ::testing::AssertionSuccess();
    scope.PrintTraces();
    std::string frames;
    for (size_t i = 0; i < allocating.size() && i < 12; ++i) frames += " " + std::to_string(allocating[i]);
    return ::testing::AssertionFailure() << scope.Allocations() << " allocations (" << scope.Bytes() << " bytes) in "
                                         << allocating.size() << " of " << n << " frames, first in frames" << frames
                                         << "; their stacks are on stderr";
}

inline ::testing::AssertionResult NoAllocationIn(int n) {
    return NoAllocationIn(n, [] {});
}
