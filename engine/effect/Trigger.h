#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace emberlume {

// A named event of an effect. Nodes name the triggers that start and stop them by the id
// under which the effect keeps the trigger, and the simulation activates triggers by id.
class Trigger {
public:
    Trigger() = default;
    explicit Trigger(const std::string& name) : triggerName(name) {}

    const std::string& name() const { return triggerName; }
    void name(const std::string& name) { triggerName = name; }

private:
    std::string triggerName;
};

// {"name"}.
void to_json(nlohmann::ordered_json& j, const Trigger& trigger);

// Replaces the trigger; a missing "name" gives the empty name. A failed read leaves the
// trigger as it was.
void from_json(const nlohmann::ordered_json& j, Trigger& trigger);

}
