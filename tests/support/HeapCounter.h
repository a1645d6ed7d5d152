#pragma once
// Counts heap allocations made on the thread that asks, for the allocation tests and the
// frame benchmarks. In exactly ONE source file of a program, define COFFEE_COUNT_HEAP before
// including it: that file then replaces the global operator new and delete, and the C
// allocator (malloc, calloc, realloc and the aligned forms, which Bullet, Detour, stb and
// SDL use), with counting versions that pass on to glibc's own allocator. Other files of the
// program include it plainly for the Scope.
//
//   HeapCounter::Scope scope;   // counts from here on this thread
//   Engine::Frame(dt);
//   scope.Allocations();        // what the frame took from the heap
//
// Only allocations count; frees do not (giving memory back costs a frame nothing to worry
// about, and a pool that shrinks is not the fault looked for).
//
// To find where they come from, Trace(n) keeps the call stacks of the next n counted
// allocations and PrintTraces() writes them to stderr (addresses; feed them to addr2line
// or read the symbol names where the program exports them).
#include <execinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

// The sanitizers bring allocators of their own, which must stay in charge: such builds
// count nothing, and the allocation tests skip themselves there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define COFFEE_HEAP_COUNTER_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define COFFEE_HEAP_COUNTER_OFF 1
#endif
#endif

namespace HeapCounter {
#ifdef COFFEE_HEAP_COUNTER_OFF
inline constexpr bool kCounts = false;
#else
inline constexpr bool kCounts = true;
#endif
namespace detail {
inline thread_local bool counting = false;
inline thread_local uint64_t count = 0;
inline thread_local uint64_t bytes = 0;
constexpr int kTraceDepth = 24;
constexpr int kMaxTraces = 400;  // enough for a benchmark's sample of frames
struct Trace {
    void* frames[kTraceDepth];
    int depth;
    size_t size;
};
inline thread_local Trace traces[kMaxTraces];
inline thread_local int tracesWanted = 0;
inline thread_local int tracesKept = 0;
inline thread_local bool inTrace = false;
inline void Note(size_t size) {
    if (!counting) return;
    ++count;
    bytes += size;
    if (tracesKept < tracesWanted && !inTrace) {
        inTrace = true;  // backtrace may allocate the first time it runs
        Trace& t = traces[tracesKept++];
        t.depth = backtrace(t.frames, kTraceDepth);
        t.size = size;
        inTrace = false;
    }
}
}  // namespace detail

// Counts this thread's allocations while it lives; scopes do not nest.
class Scope {
public:
    Scope() { Restart(); }
    ~Scope() { detail::counting = false; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    void Restart() {
        detail::count = 0;
        detail::bytes = 0;
        detail::counting = true;
    }
    void Pause() { detail::counting = false; }
    void Resume() { detail::counting = true; }
    uint64_t Allocations() const { return detail::count; }
    uint64_t Bytes() const { return detail::bytes; }

    // Keeps the stacks of the next `n` counted allocations (at most kMaxTraces).
    void Trace(int n) {
        bool was = detail::counting;
        detail::counting = false;
        void* warm[1];
        backtrace(warm, 1);  // loads the unwinder now, outside the count
        detail::counting = was;
        detail::tracesKept = 0;
        detail::tracesWanted = n < detail::kMaxTraces ? n : detail::kMaxTraces;
    }
    // How many stacks are kept so far, and dropping those kept after such a mark (the
    // allocations of a frame that is excused, so the stacks printed are of the others).
    int TracesKept() const { return detail::tracesKept; }
    void ForgetTracesFrom(int mark) {
        if (mark >= 0 && mark < detail::tracesKept) detail::tracesKept = mark;
    }
    void PrintTraces() const {
        for (int i = 0; i < detail::tracesKept; ++i) {
            const detail::Trace& t = detail::traces[i];
            char head[64];
            int len = 0;
            const char* label = "--- allocation of ";
            while (label[len]) head[len] = label[len], ++len;
            char digits[24];
            int d = 0;
            size_t v = t.size;
            do digits[d++] = char('0' + v % 10), v /= 10;
            while (v && d < 20);
            while (d) head[len++] = digits[--d];
            head[len++] = '\n';
            ssize_t unused = write(2, head, size_t(len));
            (void)unused;
            backtrace_symbols_fd(t.frames, t.depth, 2);
        }
    }
};
}  // namespace HeapCounter

// ---- the replacements ----------------------------------------------------------------
#if defined(COFFEE_COUNT_HEAP) && !defined(COFFEE_HEAP_COUNTER_OFF)

extern "C" {
void* malloc(size_t n) {
    HeapCounter::detail::Note(n);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    HeapCounter::detail::Note(n * size);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    HeapCounter::detail::Note(n);
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t align, size_t n) {
    HeapCounter::detail::Note(n);
    return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
    HeapCounter::detail::Note(n);
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
    HeapCounter::detail::Note(n);
    void* p = __libc_memalign(align, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}

namespace HeapCounter::detail {
inline void* New(size_t n) {
    Note(n);
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
inline void* NewAligned(size_t n, std::align_val_t a) {
    Note(n);
    if (void* p = __libc_memalign(size_t(a), n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace HeapCounter::detail

void* operator new(size_t n) { return HeapCounter::detail::New(n); }
void* operator new[](size_t n) { return HeapCounter::detail::New(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    HeapCounter::detail::Note(n);
    return __libc_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    HeapCounter::detail::Note(n);
    return __libc_malloc(n ? n : 1);
}
void* operator new(size_t n, std::align_val_t a) { return HeapCounter::detail::NewAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return HeapCounter::detail::NewAligned(n, a); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }

#endif  // COFFEE_COUNT_HEAP and not sanitized
