#pragma once

#include <array>
#include <optional>

// The onboarding's steps in the order the user walks them; the raw values are the step numbers.
enum class OnboardingStep { welcome = 0, microphone, accessibility, model, shortcut, test };

inline constexpr std::array allOnboardingSteps{
    OnboardingStep::welcome, OnboardingStep::microphone, OnboardingStep::accessibility,
    OnboardingStep::model,   OnboardingStep::shortcut,   OnboardingStep::test,
};

// The step numbered `raw`, or none outside 0 to 5 (the onboarding stops at both ends there).
constexpr std::optional<OnboardingStep> onboardingStepFromRaw(int raw) {
    if (raw < 0 || raw >= static_cast<int>(allOnboardingSteps.size())) {
        return std::nullopt;
    }
    return static_cast<OnboardingStep>(raw);
}

constexpr int rawValue(OnboardingStep step) {
    return static_cast<int>(step);
}
