#pragma once

#include <QMap>
#include <QString>
#include <optional>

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
        DownloadFailure failure(Case::network);
        failure.m_network = {downloadedFraction};
        return failure;
    }
    static DownloadFailure noSpace(double neededMB, double freeMB) {
        DownloadFailure failure(Case::noSpace);
        failure.m_noSpace = {neededMB, freeMB};
        return failure;
    }
    static DownloadFailure other(QString message) {
        DownloadFailure failure(Case::other);
        failure.m_other = {std::move(message)};
        return failure;
    }

    // The attached values of the case it holds; nothing for the other cases.
    std::optional<Network> asNetwork() const { return when(Case::network, m_network); }
    std::optional<NoSpace> asNoSpace() const { return when(Case::noSpace, m_noSpace); }
    std::optional<Other> asOther() const { return when(Case::other, m_other); }

    // Only the held case's values are ever set, so comparing every field compares the case and
    // its attached values.
    bool operator==(const DownloadFailure&) const = default;

private:
    // Plain fields rather than a std::variant: g++ 12 reports false "may be used uninitialized"
    // errors for variants of these types in sanitizer builds.
    enum class Case { network, noSpace, other };
    explicit DownloadFailure(Case c) : m_case(c) {}
    template <class T> std::optional<T> when(Case c, const T& value) const {
        return m_case == c ? std::optional<T>(value) : std::nullopt;
    }

    Case m_case;
    Network m_network;
    NoSpace m_noSpace;
    Other m_other;
};

// Whether a catalogue model is in the local store and usable.
class ModelStatus {
public:
    enum class Case { notDownloaded, downloading, preparing, ready, failed };

    // Not downloaded.
    ModelStatus() = default;
    static ModelStatus notDownloaded() { return {}; }
    static ModelStatus downloading(DownloadProgress progress) {
        ModelStatus status(Case::downloading);
        status.m_progress = progress;
        return status;
    }
    static ModelStatus preparing() { return ModelStatus(Case::preparing); }
    static ModelStatus ready() { return ModelStatus(Case::ready); }
    static ModelStatus failed(DownloadFailure failure) {
        ModelStatus status(Case::failed);
        status.m_failure = std::move(failure);
        return status;
    }

    Case kind() const { return m_case; }
    bool is(Case c) const { return m_case == c; }
    // The progress of a `downloading` status; nothing otherwise.
    std::optional<DownloadProgress> progress() const {
        return is(Case::downloading) ? std::optional<DownloadProgress>(m_progress) : std::nullopt;
    }
    // The failure of a `failed` status; nothing otherwise.
    std::optional<DownloadFailure> failure() const {
        return is(Case::failed) ? std::optional<DownloadFailure>(m_failure) : std::nullopt;
    }

    // Only the held case's value is ever set (see DownloadFailure).
    bool operator==(const ModelStatus&) const = default;

private:
    explicit ModelStatus(Case c) : m_case(c) {}

    Case m_case = Case::notDownloaded;
    DownloadProgress m_progress;
    DownloadFailure m_failure = DownloadFailure::other(QString());
};

// Catalogue id to status.
using ModelStatuses = QMap<QString, ModelStatus>;
