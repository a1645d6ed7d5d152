#pragma once
// Keeps the nodes of a std::map that is emptied and filled again often (a price list built
// anew for every customer, the tabs of a panel), so filling it again takes nothing from the
// heap: entries taken out are kept as node handles and reused for the next keys put in.
#include <map>
#include <utility>
#include <vector>

template <class Map>
class MapNodes {
public:
    /// Makes `n` spare nodes now (when their owner is made), so even the first fillings take
    /// nothing from the heap. (A multimap's nodes fit the map: they are made there, each with
    /// the same default key.)
    void Stock(size_t n) {
        spare_.reserve(spare_.size() + n);
        std::multimap<typename Map::key_type, typename Map::mapped_type, typename Map::key_compare,
                      typename Map::allocator_type>
            made;
        for (size_t i = 0; i < n; ++i) made.emplace();
        while (!made.empty()) spare_.push_back(made.extract(made.begin()));
    }
    /// Takes every entry out of `map`, keeping the nodes.
    void Empty(Map& map) {
        while (!map.empty()) spare_.push_back(map.extract(map.begin()));
    }
    /// Takes the entry at `at` out of `map`, keeping its node.
    void Erase(Map& map, typename Map::iterator at) { spare_.push_back(map.extract(at)); }
    /// map[key] = value, in a kept node when the key is new.
    typename Map::iterator Put(Map& map, const typename Map::key_type& key, typename Map::mapped_type value) {
        if (auto at = map.find(key); at != map.end()) {
            at->second = std::move(value);
            return at;
        }
        if (spare_.empty()) return map.emplace(key, std::move(value)).first;
        typename Map::node_type node = std::move(spare_.back());
        spare_.pop_back();
        node.key() = key;
        node.mapped() = std::move(value);
        return map.insert(std::move(node)).position;
    }

private:
    std::vector<typename Map::node_type> spare_;
};
