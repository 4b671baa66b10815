#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

// A download that did not complete. Network faults (the connection, a timeout) are told apart
// from the rest (the server's refusal, a bad file, a full disk).
class ModelFetchError : public std::runtime_error {
public:
    enum class Kind { network, other };

    ModelFetchError(Kind kind, const QString& description);

    Kind kind() const { return m_kind; }
    // A sentence for the user, in the user's language.
    QString description() const { return m_description; }

private:
    Kind m_kind;
    QString m_description;
};

// The download was cancelled.
class ModelFetchCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The download was cancelled."; }
};

// Fetches one model file from the model hub's repository into a folder of the model store. The
// file arrives under a temporary name and takes its real name only once complete and checked,
// so a partial file never looks complete; a later fetch resumes the partial file where it
// stopped.
class ModelFetcher : public QObject {
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(double fraction)>;
    // Throws when the finished file is not a usable model (run off the main thread).
    using FileCheck = std::function<void(const QString& file)>;

    // Fetches <endpoint>/<repository>/resolve/main/<fileName> into <folder>/<fileName>.
    ModelFetcher(QString repository, QString fileName, QString folder, FileCheck check,
                 QObject* parent = nullptr);
    ~ModelFetcher() override;

    // The hub's address: HF_ENDPOINT when set, else the public hub.
    static QUrl endpoint();

    QString modelFile() const;
    QString partialFile() const;

    // Downloads the file; progress reports the completed fraction. Throws ModelFetchCancelled
    // after cancel() and ModelFetchError on failure. One fetch per fetcher.
    //
    // `earlier` is the fetch of the same file that this one replaces. While it runs (it may still
    // be checking the finished file on its worker thread), this fetch waits and leaves the file
    // alone: the two never share the partial file.
    QCoro::Task<> fetch(ProgressHandler progress, std::shared_ptr<ModelFetcher> earlier = {});
    // From the start of fetch() until it returns or throws.
    bool isFetching() const { return m_fetching; }

    // Stops the transfer at once; the partial file stays for a later fetch.
    void cancel();
    bool isCancelled() const { return m_cancelled; }

signals:
    // fetch() has ended, whichever way; delivered from the event loop, after it returned.
    void fetchEnded();

private:
    class Transfer;
    class FetchingScope;

    // Checks the finished partial file off the main thread; a bad file is removed.
    QCoro::Task<> checkFile();

    QString m_repository;
    QString m_fileName;
    QString m_folder;
    FileCheck m_check;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    bool m_cancelled = false;
    bool m_fetching = false;
};
