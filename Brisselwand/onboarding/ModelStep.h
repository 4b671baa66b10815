#pragma once

#include "core/ModelStatus.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>

class StepNavigation;
class AppSettings;
class ModelManager;
class QLabel;
class StepScaffold;
class ThinProgress;

// The onboarding's model step: the user marks a model in the list, downloads it, watches the
// progress and may go on while it continues; a stopped download is resumed or replaced here, and
// a full disk is explained with a way out (the storage settings, or the small model). The page
// follows the status of the marked model, `picked`, as the model manager reports it. It never
// moves on by itself.
class ModelStep : public QWidget {
    Q_OBJECT
public:
    ModelStep(StepNavigation& navigation, ModelManager& models, AppSettings& settings,
              QWidget* parent = nullptr);
    // With the shared model manager and settings.
    explicit ModelStep(StepNavigation& navigation, QWidget* parent = nullptr);

    // The model marked on the page, the selected one at entry. A selection that names no
    // catalogue model marks no row; the page then describes the recommended one.
    const QString& picked() const { return m_picked; }
    StepScaffold* page() const { return m_page; }

    // Marks a model; writes nothing.
    void pick(const QString& id);
    // Selects the model and starts its download.
    void startDownload(const QString& id);
    void downloadPicked();
    // Marks and selects Small; downloads it unless it is ready already or on its way.
    void useSmall();
    void cancelDownload();
    void openStorageSettings();
    // Selects the marked model and moves to the next step.
    void useAndContinue();

    // "<n> GB" for the machine's physical memory in whole gibibytes, rounded.
    static QString memoryText(std::uint64_t physicalMemoryBytes);
    // "<n>%" with the share truncated toward zero.
    static QString percentText(double fraction);

private:
    // What decides the page's build; within one shape only the download's figures change.
    struct Shape {
        QString picked;
        ModelStatus::Case status;
        std::optional<ModelStatus> failure; // the whole failed status: its panel shows it all
        QStringList readyModels;
        bool operator==(const Shape&) const = default;
    };

    Shape currentShape() const;
    // Rebuilds after the current event is handled: a click may lead here, and the clicked button
    // lives in the page that a rebuild replaces.
    void scheduleRedraw();
    void redraw();
    void rebuild();
    void showProgress(const DownloadProgress& progress);

    StepNavigation& m_navigation;
    ModelManager& m_models;
    AppSettings& m_settings;
    QString m_picked;
    std::optional<Shape> m_shape;
    StepScaffold* m_page = nullptr;
    QTimer m_redraw;
    // The live parts of the downloading page.
    QPointer<QLabel> m_notchPercent;
    QPointer<ThinProgress> m_notchBar;
    QPointer<ThinProgress> m_panelBar;
    QPointer<QLabel> m_progressAmount;
    QPointer<QLabel> m_progressPercent;
};
