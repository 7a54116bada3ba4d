#pragma once

#include <unordered_map>

#include "engine/common/Id.h"

namespace emberlume {

// The moment at which an effect is evaluated: simulated time, the length of the current step
// and the times at which triggers were activated. Immutable, so worker threads may share one.
class RuntimeContext {
public:
    using TriggerActivationTimes = std::unordered_map<id_t, double>;

    RuntimeContext(double time, double deltaTime);
    RuntimeContext(double time, double deltaTime, const TriggerActivationTimes& triggerActivationTimes);

    double time() const { return currentTime; }
    double deltaTime() const { return stepLength; }
    const TriggerActivationTimes& triggerActivationTimes() const { return activationTimes; }

    // A trigger activated at time 0 counts as activated: only the presence of the entry matters.
    bool triggerActivated(id_t triggerId) const;
    // -1.0 for a trigger that has not been activated; callers that must tell the two apart
    // ask `triggerActivated` first.
    double triggerActivationTime(id_t triggerId) const;

    // The activation time of the trigger, or null when it has not been activated; one lookup
    // for the node queries that need both answers.
    const double* findActivationTime(id_t triggerId) const;

private:
    double currentTime;
    double stepLength;
    TriggerActivationTimes activationTimes;
};

}
