#pragma once
// A list borrowed for the length of a scope from a stack of lists that lives for the run.
//
//   ScratchList<Handle> handles;              // empty, with the storage of earlier borrows
//   for (auto& c : go->Components()) handles->push_back(c->GetHandle());
//   for (Handle h : *handles) ...             // handlers may change the components meanwhile
//
// Walks that must not see what their handlers change take their snapshot in one; a
// handler's own walk (nesting) borrows the next list of the stack. Once the stack has as
// many lists as the deepest nesting seen, and each has grown to its longest snapshot,
// taking a snapshot allocates nothing. Main thread only, like the rest of the engine.
#include <cstddef>
#include <deque>
#include <vector>

template <class T>
class ScratchList {
public:
    ScratchList() : list_(Borrow()) {}
    ~ScratchList() {
        list_.clear();  // what it held (shared callables) is let go now
        --Stack().depth;
    }
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;

    std::vector<T>& operator*() { return list_; }
    std::vector<T>* operator->() { return &list_; }

private:
    struct Lists {
        std::deque<std::vector<T>> lists;  // a deque: a deeper list moves none of the others
        size_t depth = 0;
    };
    static Lists& Stack() {
        static Lists* lists = new Lists();  // never freed: walks may run during exit
        return *lists;
    }
    static std::vector<T>& Borrow() {
        Lists& s = Stack();
        if (s.depth == s.lists.size()) s.lists.emplace_back();
        std::vector<T>& list = s.lists[s.depth++];
        list.clear();
        return list;
    }
    std::vector<T>& list_;
};
