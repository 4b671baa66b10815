#pragma once

#include <QMap>
#include <QString>
#include <optional>
#include <variant>

// How far a running download has come.
struct DownloadProgress {
    // Share downloaded, 0 to 1.
    double fraction = 0;
    // The catalogue size of the model, not a measured one.
    double totalMB = 0;

    bool operator==(const DownloadProgress&) const = default;
};

// Why the last download (or the first load after it) failed.
class DownloadFailure {
public:
    struct Network {
        // The last fraction reported before the failure.
        double downloadedFraction = 0;
        bool operator==(const Network&) const = default;
    };
    struct NoSpace {
        double neededMB = 0;
        double freeMB = 0;
        bool operator==(const NoSpace&) const = default;
    };
    struct Other {
        // The error's description in the user's language.
        QString message;
        bool operator==(const Other&) const = default;
    };

    static DownloadFailure network(double downloadedFraction) {
        return DownloadFailure(Network{downloadedFraction});
    }
    static DownloadFailure noSpace(double neededMB, double freeMB) {
        return DownloadFailure(NoSpace{neededMB, freeMB});
    }
    static DownloadFailure other(QString message) {
        return DownloadFailure(Other{std::move(message)});
    }

    // The attached values of the case it holds; nothing for the other cases.
    std::optional<Network> asNetwork() const { return as<Network>(); }
    std::optional<NoSpace> asNoSpace() const { return as<NoSpace>(); }
    std::optional<Other> asOther() const { return as<Other>(); }

    bool operator==(const DownloadFailure&) const = default;

private:
    using Value = std::variant<Network, NoSpace, Other>;
    explicit DownloadFailure(Value value) : m_value(std::move(value)) {}
    template <class T> std::optional<T> as() const {
        const T* value = std::get_if<T>(&m_value);
        return value ? std::optional<T>(*value) : std::nullopt;
    }

    Value m_value;
};

// Whether a catalogue model is in the local store and usable.
class ModelStatus {
public:
    enum class Case { notDownloaded, downloading, preparing, ready, failed };

    // Not downloaded.
    ModelStatus() = default;
    static ModelStatus notDownloaded() { return {}; }
    static ModelStatus downloading(DownloadProgress progress) {
        return ModelStatus(Case::downloading, progress);
    }
    static ModelStatus preparing() { return ModelStatus(Case::preparing, std::monostate{}); }
    static ModelStatus ready() { return ModelStatus(Case::ready, std::monostate{}); }
    static ModelStatus failed(DownloadFailure failure) {
        return ModelStatus(Case::failed, std::move(failure));
    }

    Case kind() const { return m_case; }
    bool is(Case c) const { return m_case == c; }
    // The progress of a `downloading` status; nothing otherwise.
    std::optional<DownloadProgress> progress() const {
        const auto* value = std::get_if<DownloadProgress>(&m_payload);
        return value ? std::optional<DownloadProgress>(*value) : std::nullopt;
    }
    // The failure of a `failed` status; nothing otherwise.
    std::optional<DownloadFailure> failure() const {
        const auto* value = std::get_if<DownloadFailure>(&m_payload);
        return value ? std::optional<DownloadFailure>(*value) : std::nullopt;
    }

    bool operator==(const ModelStatus&) const = default;

private:
    using Payload = std::variant<std::monostate, DownloadProgress, DownloadFailure>;
    ModelStatus(Case c, Payload payload) : m_case(c), m_payload(std::move(payload)) {}

    Case m_case = Case::notDownloaded;
    Payload m_payload;
};

// Catalogue id to status.
using ModelStatuses = QMap<QString, ModelStatus>;
