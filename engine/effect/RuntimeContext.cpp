/*
 * Answers whether and when a trigger was activated, from a table that the context copies at
 * construction. A context built without a table reports no trigger as activated.
 */
#include "engine/effect/RuntimeContext.h"

namespace emberlume {

RuntimeContext::RuntimeContext(double time, double deltaTime) : currentTime(time), stepLength(deltaTime) {}

RuntimeContext::RuntimeContext(double time, double deltaTime, const TriggerActivationTimes& triggerActivationTimes)
    : currentTime(time), stepLength(deltaTime), activationTimes(triggerActivationTimes) {}

bool RuntimeContext::triggerActivated(id_t triggerId) const { return activationTimes.contains(triggerId); }

double RuntimeContext::triggerActivationTime(id_t triggerId) const {
    const double* activationTime = findActivationTime(triggerId);
    return activationTime != nullptr ? *activationTime : -1.0;
}

const double* RuntimeContext::findActivationTime(id_t triggerId) const {
    auto entry = activationTimes.find(triggerId);
    // The pointer leads into this context's own map, so it must not outlive the context.
    return entry != activationTimes.end() ? &entry->second : nullptr;
}

}
