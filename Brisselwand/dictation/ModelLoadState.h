#pragma once

#include <QString>

// What the recording coordinator knows of the model the speech engine holds.
struct ModelLoadState {
    enum class Kind { loaded, unloaded, loading, failed };

    Kind kind = Kind::unloaded;
    QString modelId; // the catalogue id, only for loaded

    static ModelLoadState loaded(QString id) { return {Kind::loaded, std::move(id)}; }
    static ModelLoadState unloaded() { return {Kind::unloaded, {}}; }
    static ModelLoadState loading() { return {Kind::loading, {}}; }
    static ModelLoadState failed() { return {Kind::failed, {}}; }

    bool isLoaded(const QString& id) const { return kind == Kind::loaded && modelId == id; }

    bool operator==(const ModelLoadState&) const = default;
};
