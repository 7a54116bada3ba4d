#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/common/Id.h"
#include "engine/effect/ParticleType.h"

namespace emberlume {

// The particle types of one effect, by value in storage order, with a table from id value
// to storage position for constant-time lookups. The types form a forest through their
// parent ids; the collection keeps the links consistent when a type is re-parented or
// removed, but does not require a parent id to name a stored type.
//
// Positions, iterators and references stay valid only until the next add, duplicate,
// removal, clear or replacement of the content.
class ParticleTypeCollection {
public:
    using Container = std::vector<ParticleType>;

    // The position table is as long as the largest id + 1, so no stored id exceeds this
    // (a 4 MiB table); an effect file with larger ids is refused.
    static constexpr std::uint32_t maxStoredId = (1u << 20) - 1;
    // Each type holds the sample caches of its curves, over 100 KiB in memory however short
    // its text in a file; real effects have a few dozen types.
    static constexpr std::size_t maxFileTypeCount = 1024;

    ParticleTypeCollection() = default;
    // Numbers the types without id from 1 up (the lowest value no type has at that moment);
    // other ids are kept, repeated ones included. Ids above maxStoredId raise
    // std::length_error.
    explicit ParticleTypeCollection(const Container& types);
    explicit ParticleTypeCollection(Container&& types);

    Container::iterator begin() { return types.begin(); }
    Container::iterator end() { return types.end(); }
    Container::const_iterator begin() const { return types.begin(); }
    Container::const_iterator end() const { return types.end(); }

    std::uint32_t count() const { return static_cast<std::uint32_t>(types.size()); }
    bool contains(id_t id) const;
    bool containsIndex(std::uint32_t index) const { return index < count(); }
    // The storage position of the type with this id, or id_t::nullValue.
    std::uint32_t indexOf(id_t id) const;

    // std::out_of_range for an id or position that names no type.
    ParticleType& at(id_t id);
    const ParticleType& at(id_t id) const;
    ParticleType& atIndex(std::uint32_t index);
    const ParticleType& atIndex(std::uint32_t index) const;
    id_t parentId(id_t id) const;
    // The types whose parent is this id, in storage order; the null id lists the roots.
    std::vector<id_t> childIds(id_t id) const;

    // Gives the type's children its former parent, then makes the type a child of the new
    // parent, so no loop can form. Making a type its own parent is ignored.
    // std::out_of_range for an unknown id; the new parent is not required to exist.
    void parent(id_t id, id_t parentId);

    // A new default type with the lowest free id, counting from 0.
    ParticleType& add();
    // A copy with id and parent shifted by the base id (a null id becomes the base, a null
    // parent stays null); the id steps up past taken ones, the parent does not. A parent
    // link that would close a loop is dropped and the copy becomes a root. An id beyond
    // maxStoredId raises std::length_error and changes nothing.
    ParticleType& add(const ParticleType& type, id_t baseId);
    // A copy of one type (not of its children) under the first free id above its own.
    ParticleType& duplicate(id_t id);

    // Children of a removed type move up to its parent. Absent ids and positions change
    // nothing.
    void removeIndex(std::uint32_t index);
    void remove(id_t id);
    void clear();
    // Ids above maxStoredId raise std::length_error and leave the table as it was; a null
    // id gets no entry.
    void rebuildIndex();

    // The first stored type whose parent links lead back to itself, or the null id. The walk
    // is bounded, so a loop elsewhere in the chain cannot hold it up.
    id_t findParentLoop() const;

private:
    void numberTypesWithoutId();
    id_t firstFreeId(id_t candidate) const;
    bool chainReaches(id_t start, id_t target) const;

    Container types;
    std::vector<std::uint32_t> positions;
};

// An array of particle type objects in storage order.
void to_json(nlohmann::ordered_json& j, const ParticleTypeCollection& collection);

// Reads every element into a new type, numbers types without id from 1 up and replaces
// the content only when everything was read. DeserializationException refuses more than
// maxFileTypeCount types, an id or parent id above maxStoredId, an id that two types share,
// a type that is its own parent and parent links that form a loop.
void from_json(const nlohmann::ordered_json& j, ParticleTypeCollection& collection);

}
