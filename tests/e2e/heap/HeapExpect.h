#pragma once
// Runs frames while counting heap allocations, for the tests of this folder (whose program
// counts every allocation: FrameHeapTest.cpp replaces the allocators).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/app/Engine.h"
#include "support/HeapCounter.h"

// Where the allocators cannot be counted (sanitizer builds) the tests of this folder skip.
#define SKIP_UNLESS_HEAP_IS_COUNTED() \
    if (!HeapCounter::kCounts) GTEST_SKIP() << "this build's allocators are not counted"

// Runs `n` headless frames, calling `each` after every one (inside the count); a frame for
// which `excused` answers true (asked after the frame, outside the count) has its allocations
// left out. The failure message names the frames that allocated and the stacks of the first
// allocations go to stderr.
template <class F, class X>
::testing::AssertionResult NoAllocationIn(int n, F&& each, X&& excused) {
    std::vector<int> allocating;  // frame numbers, reserved before counting
    allocating.reserve(size_t(n));
    HeapCounter::Scope scope;
    // COFFEE_HEAP_TRACE=n prints the stacks of the first n allocations instead of 8.
    const char* traced = std::getenv("COFFEE_HEAP_TRACE");
    scope.Trace(traced ? std::atoi(traced) : 8);
    uint64_t excusedCount = 0;
    for (int i = 0; i < n; ++i) {
        const uint64_t before = scope.Allocations();
        const int tracesBefore = scope.TracesKept();
        Engine::Frame(Engine::kHeadlessFrameTime);
        each();
        const uint64_t made = scope.Allocations() - before;
        scope.Pause();
        const bool excuse = made > 0 && excused();
        scope.Resume();
        if (excuse) {
            excusedCount += made;
            scope.ForgetTracesFrom(tracesBefore);  // the stacks printed are of the frames that fail
        }
        else if (made > 0) allocating.push_back(i);
    }
    scope.Pause();
    if (scope.Allocations() == excusedCount) return ::testing::AssertionSuccess();
    scope.PrintTraces();
    std::string frames;
    for (size_t i = 0; i < allocating.size() && i < 12; ++i) frames += " " + std::to_string(allocating[i]);
    return ::testing::AssertionFailure() << scope.Allocations() << " allocations (" << scope.Bytes() << " bytes) in "
                                         << allocating.size() << " of " << n << " frames, first in frames" << frames
                                         << "; their stacks are on stderr";
}

template <class F>
::testing::AssertionResult NoAllocationIn(int n, F&& each) {
    return NoAllocationIn(n, each, [] { return false; });
}

inline ::testing::AssertionResult NoAllocationIn(int n) {
    return NoAllocationIn(n, [] {});
}
