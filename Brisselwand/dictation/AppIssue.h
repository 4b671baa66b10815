#pragma once

#include "core/ModelStatus.h"
#include "core/PermissionsManager.h"

#include <optional>

// The one problem the tray icon and the popup show, most important first.
enum class AppIssue { noModel, microphoneDenied, accessibilityMissing, accessibilityStale };

// The first problem that applies, in the order of AppIssue: no catalogue model ready or on its
// way; the microphone refused; typing not allowed (a missing permission counts only once the
// onboarding, which asks for it, is completed).
std::optional<AppIssue> currentIssue(const ModelStatuses& statuses, MicrophoneState microphone,
                                     AccessibilityState accessibility, bool onboardingCompleted);
