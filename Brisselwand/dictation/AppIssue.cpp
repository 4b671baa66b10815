/*
 * Picks the one issue to report by checking the model catalogue, then the microphone, then
 * accessibility, returning the first that applies.
 */
#include "dictation/AppIssue.h"

#include "core/ModelDefinition.h"

#include <algorithm>

std::optional<AppIssue> currentIssue(const ModelStatuses& statuses, MicrophoneState microphone,
                                     AccessibilityState accessibility, bool onboardingCompleted) {
    // Only models in ModelDefinition::all count: statuses for other ids are ignored, and a
    // catalogue model with no entry counts as absent.
    const auto hasCatalogueModelIn = [&statuses](std::initializer_list<ModelStatus::Case> cases) {
        return std::ranges::any_of(ModelDefinition::all(), [&](const ModelDefinition& model) {
            const auto entry = statuses.constFind(model.id);
            return entry != statuses.constEnd() &&
                   std::ranges::find(cases, entry->kind()) != cases.end();
        });
    };
    if (!hasCatalogueModelIn({ModelStatus::Case::ready, ModelStatus::Case::downloading,
                              ModelStatus::Case::preparing})) {
        return AppIssue::noModel;
    }
    if (microphone == MicrophoneState::denied) {
        return AppIssue::microphoneDenied;
    }
    // A stale permission is reported whether or not onboarding is completed.
    switch (accessibility) {
    case AccessibilityState::stale:
        return AppIssue::accessibilityStale;
    case AccessibilityState::missing:
        return onboardingCompleted ? std::optional(AppIssue::accessibilityMissing) : std::nullopt;
    case AccessibilityState::granted:
        break;
    }
    return std::nullopt;
}
