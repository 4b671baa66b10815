#pragma once

#include "core/ModelDefinition.h"
#include "core/ModelStatus.h"

#include <QHash>
#include <QWidget>

class AppSettings;
class ListRow;
class ModelManager;

// The model catalogue, one row per model with the controls its status allows (download, cancel,
// resume or retry, delete, use), then how soon an idle model leaves memory and how much disk the
// models take. Every control calls the model manager or sets a setting; the rows follow the
// statuses that result.
class ModelsTab : public QWidget {
    Q_OBJECT

public:
    ModelsTab(ModelManager& models, AppSettings& settings, QWidget* parent = nullptr);

    // "Use": the model that dictation uses from now on.
    void useModel(const ModelDefinition& model);
    // "Show in Files": the model folder in the file manager.
    void revealModelsFolder();

    // The last disk figure shown, in MB; nothing until the first measurement arrived.
    std::optional<double> diskUsageShown() const { return diskUsage_; }

signals:
    // A fresh disk figure is on screen.
    void diskUsageShownChanged();

private:
    QWidget* memorySection();
    void updateRows();
    // Measures the model folder on a worker thread; the figure shows when it arrives.
    void measureDiskUsage();
    void showDiskUsage(double mb);

    ModelManager& models_;
    AppSettings& settings_;
    QList<QWidget*> statusControls_; // one per catalogue row, in catalogue order
    QHash<QString, ModelStatus::Case> kinds_;
    ListRow* diskRow_ = nullptr;
    std::optional<double> diskUsage_;
    quint64 measurement_ = 0; // the newest measurement asked for
};
