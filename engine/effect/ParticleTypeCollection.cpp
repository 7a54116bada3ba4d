/*
 * Keeps particle types in a vector beside a table that turns an id into a vector position, and
 * converts them to and from JSON. Construction numbers the types that lack an id and then builds
 * the table; adding and removing change the vector and then call rebuildIndex. Code that changes
 * an id through a returned reference must call rebuildIndex itself before the next lookup. Reading
 * JSON goes through readTypes, the constructor and findParentLoop, in that order, before the
 * target collection is touched.
 */
#include "engine/effect/ParticleTypeCollection.h"

#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/common/DeserializationException.h"
#include "engine/effect/JsonReading.h"

namespace emberlume {

namespace {

using Json = nlohmann::ordered_json;
using jsonreading::describeId;

constexpr std::uint32_t noPosition = id_t::nullValue;

// base + offset in 64 bits, refused past the largest id the collection stores, so the sum
// can neither wrap around nor size a huge table.
id_t shiftedId(id_t baseId, id_t offset, const char* what) {
    std::uint64_t sum = std::uint64_t(baseId.value()) + offset.value();
    // maxStoredId is 1048575, so base 1048570 accepts offset 5 and refuses offset 6.
    if (sum > ParticleTypeCollection::maxStoredId) {
        throw std::length_error(std::string("Particle type ") + what + " " + describeId(offset) + " + base id " +
                                describeId(baseId) + " exceeds the largest id " +
                                std::to_string(ParticleTypeCollection::maxStoredId));
    }
    return id_t(static_cast<unsigned int>(sum));
}

// Reports a large id as a file error before the constructor could raise std::length_error for it.
// A null id passes, and parent ids need this check because rebuildIndex looks at a type's own id
// alone.
void checkStoredId(id_t id, const char* what) {
    if (id.valid() && id.value() > ParticleTypeCollection::maxStoredId) {
        throw DeserializationException(std::string("Particle type ") + what + " " + describeId(id) +
                                       " exceeds the largest id " +
                                       std::to_string(ParticleTypeCollection::maxStoredId));
    }
}

ParticleTypeCollection::Container readTypes(const Json& j) {
    if (!j.is_array()) {
        throw Json::type_error::create(302, std::string("type must be array, but is ") + j.type_name(), &j);
    }
    // Counted before any element is converted, so an oversized array costs no particle type
    // memory.
    if (j.size() > ParticleTypeCollection::maxFileTypeCount) {
        throw DeserializationException("Effect holds " + std::to_string(j.size()) +
                                       " particle types, more than the limit of " +
                                       std::to_string(ParticleTypeCollection::maxFileTypeCount));
    }
    ParticleTypeCollection::Container types;
    types.reserve(j.size());
    std::unordered_set<id_t> ids;
    for (const auto& element : j) {
        auto type = element.get<ParticleType>();
        checkStoredId(type.id(), "id");
        checkStoredId(type.parentId(), "parent id");
        // Null ids may repeat, as the constructor numbers them later. It would keep repeated valid
        // ids, so they have to be refused here.
        if (type.id().valid() && !ids.insert(type.id()).second) {
            throw DeserializationException("Particle type id " + describeId(type.id()) + " occurs more than once");
        }
        types.push_back(std::move(type));
    }
    return types;
}

}

ParticleTypeCollection::ParticleTypeCollection(const Container& types) : ParticleTypeCollection(Container(types)) {}

ParticleTypeCollection::ParticleTypeCollection(Container&& types) : types(std::move(types)) {
    // Numbering comes first because rebuildIndex gives a null id no entry, which would leave the
    // type out of reach of id lookups.
    numberTypesWithoutId();
    rebuildIndex();
}

// Collects all existing ids before handing out new ones, so a number cannot clash with an id
// further back: null, 1, null, 3 becomes 2, 1, 4, 3.
void ParticleTypeCollection::numberTypesWithoutId() {
    std::unordered_set<id_t> taken;
    for (const auto& type : types) {
        taken.insert(type.id());
    }
    // Ids are only ever added to `taken`, so the lowest free value never goes down.
    id_t candidate = 1;
    for (auto& type : types) {
        if (type.id().valid()) {
            continue;
        }
        while (taken.contains(candidate)) {
            candidate++;
        }
        type.id(candidate);
        taken.insert(candidate);
    }
}

bool ParticleTypeCollection::contains(id_t id) const { return indexOf(id) != noPosition; }

std::uint32_t ParticleTypeCollection::indexOf(id_t id) const {
    // Ids past the end of the table are unknown; gaps inside it hold noPosition already.
    return id.value() < positions.size() ? positions[id.value()] : noPosition;
}

ParticleType& ParticleTypeCollection::at(id_t id) {
    // The cast is sound because this overload runs on a non-const collection, whose elements are
    // not const either.
    return const_cast<ParticleType&>(std::as_const(*this).at(id));
}

const ParticleType& ParticleTypeCollection::at(id_t id) const {
    auto index = indexOf(id);
    if (index == noPosition) {
        throw std::out_of_range("No particle type has the id " + describeId(id));
    }
    return types[index];
}

ParticleType& ParticleTypeCollection::atIndex(std::uint32_t index) {
    return const_cast<ParticleType&>(std::as_const(*this).atIndex(index));
}

const ParticleType& ParticleTypeCollection::atIndex(std::uint32_t index) const {
    if (!containsIndex(index)) {
        throw std::out_of_range("Particle type position " + std::to_string(index) + " is beyond the " +
                                std::to_string(count()) + " stored types");
    }
    return types[index];
}

id_t ParticleTypeCollection::parentId(id_t id) const { return at(id).parentId(); }

std::vector<id_t> ParticleTypeCollection::childIds(id_t id) const {
    std::vector<id_t> children;
    for (const auto& type : types) {
        if (type.parentId() == id) {
            children.push_back(type.id());
        }
    }
    return children;
}

void ParticleTypeCollection::parent(id_t id, id_t parentId) {
    auto& moved = at(id);
    if (parentId == id) {
        return;
    }
    id_t formerParent = moved.parentId();
    // The children must leave before the type moves. With 2 below 1 and 3 below 2, putting 2 under
    // 3 first hands 3 to 1, giving 1, 3, 2 from the root down instead of a loop between 2 and 3.
    for (auto& type : types) {
        if (type.parentId() == id) {
            type.parent(formerParent);
        }
    }
    moved.parent(parentId);
}

id_t ParticleTypeCollection::firstFreeId(id_t candidate) const {
    while (contains(candidate)) {
        candidate++;
    }
    return candidate;
}

// Follows parent links from start, with start itself counting as reached. The target is compared
// before the lookup, so it may be an id that is not stored yet, as in add. A loop-free chain
// visits each stored type at most once and may end in one absent id, hence the bound of size + 1
// steps.
bool ParticleTypeCollection::chainReaches(id_t start, id_t target) const {
    id_t current = start;
    for (std::size_t step = 0; step <= types.size() && current.valid(); ++step) {
        if (current == target) {
            return true;
        }
        auto index = indexOf(current);
        if (index == noPosition) {
            return false;
        }
        current = types[index].parentId();
    }
    return false;
}

ParticleType& ParticleTypeCollection::add() {
    types.emplace_back(firstFreeId(0));
    rebuildIndex();
    return types.back();
}

ParticleType& ParticleTypeCollection::add(const ParticleType& type, id_t baseId) {
    id_t offset = type.id().valid() ? type.id() : id_t(0);
    // With base 10, id 3 and parent 1 become 13 and 11. If 13 is taken the copy gets 14, while the
    // parent stays 11.
    id_t newId = firstFreeId(shiftedId(baseId, offset, "id"));
    // The search can step one past the largest id when the ids up to it are taken.
    if (newId.value() > maxStoredId) {
        throw std::length_error("No free particle type id up to the largest id " + std::to_string(maxStoredId));
    }
    id_t newParent = type.parentId().valid() ? shiftedId(baseId, type.parentId(), "parent id") : id_t();
    // A stored type may name the new id as its parent (parent ids need not exist); the copy
    // must then not hang below it.
    if (chainReaches(newParent, newId)) {
        newParent = id_t();
    }
    // The argument may be an element of this vector, as when duplicate calls, so it is copied in
    // full before push_back can move the storage.
    ParticleType copy = type;
    copy.id(newId);
    copy.parent(newParent);
    types.push_back(std::move(copy));
    rebuildIndex();
    return types.back();
}

// Base 0 leaves id and parent unshifted; since the own id is taken, the search moves up from it.
// With 5 and 6 stored, duplicating 5 yields 7.
ParticleType& ParticleTypeCollection::duplicate(id_t id) { return add(at(id), 0); }

void ParticleTypeCollection::removeIndex(std::uint32_t index) {
    if (!containsIndex(index)) {
        return;
    }
    // Both ids are read before the erase, after which this position holds the next type or none.
    id_t removedId = types[index].id();
    id_t removedParent = types[index].parentId();
    for (auto& type : types) {
        if (type.parentId() == removedId) {
            type.parent(removedParent);
        }
    }
    types.erase(types.begin() + index);
    rebuildIndex();
}

void ParticleTypeCollection::remove(id_t id) { removeIndex(indexOf(id)); }

void ParticleTypeCollection::clear() {
    types.clear();
    rebuildIndex();
}

// Checks all ids before clearing, so a throw leaves the old table intact. Ids 2, 0 give the table
// 1, noPosition, 0. If two types share an id, the later one takes the entry.
void ParticleTypeCollection::rebuildIndex() {
    for (const auto& type : types) {
        if (type.id().valid() && type.id().value() > maxStoredId) {
            throw std::length_error("Particle type id " + describeId(type.id()) + " exceeds the largest id " +
                                    std::to_string(maxStoredId));
        }
    }
    positions.clear();
    positions.reserve(types.size());
    for (std::uint32_t index = 0; index < count(); ++index) {
        id_t id = types[index].id();
        if (!id.valid()) {
            continue;
        }
        if (id.value() >= positions.size()) {
            positions.resize(std::size_t(id.value()) + 1, noPosition);
        }
        positions[id.value()] = index;
    }
}

id_t ParticleTypeCollection::findParentLoop() const {
    for (const auto& type : types) {
        // The walk starts at the parent, since starting at the type itself would match at once. A
        // type that merely hangs below a loop is not reported, but a member of that loop is.
        if (chainReaches(type.parentId(), type.id())) {
            return type.id();
        }
    }
    return id_t();
}

void to_json(nlohmann::ordered_json& j, const ParticleTypeCollection& collection) {
    // An explicit array makes an empty collection come out as [] rather than null.
    j = Json::array();
    for (const auto& type : collection) {
        j.push_back(type);
    }
}

void from_json(const nlohmann::ordered_json& j, ParticleTypeCollection& collection) {
    ParticleTypeCollection result(readTypes(j));
    // Checked after numbering, because a new number can close a loop: a lone type without id but
    // with parent 1 becomes type 1 and thus its own parent.
    id_t looped = result.findParentLoop();
    if (looped.valid()) {
        bool selfParent = result.parentId(looped) == looped;
        throw DeserializationException("Particle type " + describeId(looped) +
                                       (selfParent ? " is its own parent" : " is its own ancestor through its parents"));
    }
    collection = std::move(result);
}

}
