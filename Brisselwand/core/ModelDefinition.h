#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// The model repository on the model hub: owner and repository name. The same two names form the
// two folder levels above every variant folder of the local model store.
inline constexpr const char modelRepositoryId[] = "ggerganov/whisper.cpp";

// One row of the fixed model catalogue.
struct ModelDefinition {
    QString id;
    // The model's name in the repository: its file is "ggml-<engineVariant>.bin", and its folder
    // in the store bears this name.
    QString engineVariant;
    // Display name, shown without translation.
    QString name;
    // Download size in MB of 1,000,000 bytes, as the catalogue states it.
    double sizeMB = 0;

    bool operator==(const ModelDefinition&) const = default;

    // The catalogue, in its significant order (the first ready row wins a selection repair).
    static const QList<ModelDefinition>& all();
    static std::optional<ModelDefinition> find(const QString& id);
    // The default choice for this machine's memory.
    static ModelDefinition recommended();
    // The choice for a machine with the given physical memory: the compact turbo model from
    // 7.5 GiB on, the small model below.
    static ModelDefinition recommendedFor(std::uint64_t physicalMemoryBytes);

    // The localized one-line description; empty for an id outside the catalogue.
    QString detail() const;
};

// The display text of a size in MB: whole megabytes with grouping below 1000, else gigabytes with
// one fraction digit, both in the current locale's number format.
QString sizeText(double mb);
