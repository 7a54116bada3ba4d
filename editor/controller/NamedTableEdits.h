#pragma once

#include <stdexcept>
#include <string>
#include <unordered_map>

#include "engine/common/Id.h"

// The effect keeps its inputs and its triggers in tables of id to named entry; both controllers
// add entries under the lowest free id with the first free numbered name, and refuse requests
// for entries that are not there.
namespace lumeditor::controller {

// The lowest id the table does not hold, so ids freed by a removal are reused. The table
// holds far fewer entries than there are ids, so the search ends before the id range does.
template <typename Entry>
emberlume::id_t firstFreeId(const std::unordered_map<emberlume::id_t, Entry>& table) {
    emberlume::id_t id(0u);
    while (table.count(id) != 0) {
        id++;
    }
    return id;
}

// The base followed by the smallest number from 0 that no entry of the table bears; only the
// table's own names count.
template <typename Entry>
std::string firstFreeName(const std::unordered_map<emberlume::id_t, Entry>& table, const std::string& base) {
    for (std::size_t n = 0;; ++n) {
        std::string name = base + std::to_string(n);
        bool taken = false;
        for (const auto& [id, entry] : table) {
            taken = taken || entry.name() == name;
        }
        if (!taken) {
            return name;
        }
    }
}

// The entry of `id`; a request naming an entry that is not there is refused, so it never
// creates a nameless entry nor records an edit that changes nothing.
template <typename Entry>
Entry& existingEntry(std::unordered_map<emberlume::id_t, Entry>& table, emberlume::id_t id, const char* kind) {
    auto found = table.find(id);
    if (found == table.end()) {
        throw std::out_of_range(std::string("The effect has no ") + kind + " of id " + std::to_string(id.value()));
    }
    return found->second;
}

}
