#pragma once

#include <QString>
#include <QWidget>

class AppSettings;
class ModelManager;
class NotchModel;
class PermissionsManager;
class RecordingCoordinator;

// The practice step's notch, a small copy of the dictation overlay: while recording a red dot,
// the elapsed time and the level bars; while transcribing the word "transcribing"; when idle the
// shortcut's keycaps and either "ready" or what keeps a dictation from starting or arriving.
class PracticeNotch : public QWidget {
    Q_OBJECT
public:
    struct Sources {
        RecordingCoordinator& coordinator;
        NotchModel& notch;
        ModelManager& models;
        AppSettings& settings;
        PermissionsManager& permissions;
    };

    explicit PracticeNotch(Sources sources, QWidget* parent = nullptr);

    // The idle state word: "ready" only when a dictation can start and be typed here; otherwise
    // what is missing, the first of: a model, the model getting ready, the microphone, typing.
    static QString idleStateText(const Sources& sources);

private:
    void rebuild();

    Sources m_sources;
    QString m_shown;
};
