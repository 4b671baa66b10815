/*
 * Holds one process-wide policy value, starting as accessory, and emits policyChanged only when
 * setPolicy actually changes it.
 */
#include "shell/ActivationPolicy.h"

ActivationPolicy& ActivationPolicy::shared() {
    static ActivationPolicy* const instance = new ActivationPolicy;
    return *instance;
}

void ActivationPolicy::setPolicy(Policy policy) {
    if (policy_ == policy) {
        return;
    }
    policy_ = policy;
    emit policyChanged(policy);
}
