/*
 * Downloads one model file into a partial file beside its final name, resuming from the partial
 * file's size with a Range request, then syncs and checks it on a worker thread and renames it
 * into place. fetch runs the rounds: each opens the partial file for appending, lets a Transfer
 * write the reply's accepted body into it, and after the reply finishes sorts the outcome into
 * cancel, write error, unsafe redirect, one restart from zero, refusal, network fault or size
 * mismatch. FetchingScope keeps isFetching true so a replacing fetch waits for fetchEnded before
 * touching the same partial file.
 */
#include "core/ModelFetcher.h"

#include "resources/StringTable.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCoroThread>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QThread>
#include <exception>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace {

constexpr auto publicHub = "https://huggingface.co";
// A connection that delivers nothing for this long counts as dropped.
constexpr int transferTimeoutMs = 60'000;

// Only the name localhost or a numeric loopback address counts; other host names are not resolved,
// so they are never loopback.
bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Model files come from the network: outside this machine they travel over HTTPS only.
bool isSafeSource(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopback(url));
}

ModelFetchError otherError(const QString& description) {
    return ModelFetchError(ModelFetchError::Kind::other, description);
}

// The total size in a "Content-Range: bytes <first>-<last>/<total>" header of a range answer
// that starts at `offset`; -1 when the header does not say so.
qint64 rangeTotal(const QByteArray& contentRange, qint64 offset) {
    // For offset 1000, "bytes 1000-4999/5000" gives 5000, while "bytes 0-4999/5000" or an unknown
    // total written as * gives -1.
    static const QRegularExpression pattern(QStringLiteral(R"(^bytes (\d+)-(\d+)/(\d+)$)"));
    const auto match = pattern.match(QString::fromLatin1(contentRange).trimmed());
    if (!match.hasMatch() || match.captured(1).toLongLong() != offset) {
        return -1;
    }
    return match.captured(3).toLongLong();
}

// The server answered, but not with the file.
ModelFetchError refusal(const QNetworkReply& reply) {
    return otherError(
        StringTable::localized("The model hub answered: %1 %2.")
            .arg(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
            .arg(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
}

// Puts the file's data on the disk, so that a crash after the rename cannot leave a complete
// looking file with holes.
void syncToDisk(const QString& path) {
    QFile file(path);
    // A failed open or sync throws with errno; checkFile catches it on the worker thread and
    // reports the file as unusable.
    if (!file.open(QIODevice::ReadWrite) || ::fdatasync(file.handle()) != 0) {
        throw std::system_error(errno, std::generic_category(), "The file cannot be written");
    }
}

} // namespace

ModelFetchError::ModelFetchError(Kind kind, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_description(description) {}

// One HTTP request that appends the answer's body to the partial file.
class ModelFetcher::Transfer {
public:
    Transfer(QFile& file, const ProgressHandler& progress) : m_file(file), m_progress(progress) {}

    qint64 offset = 0;        // bytes the file held when the request went out
    qint64 expectedSize = -1; // the whole file's size as the server announced it
    int status = 0;
    bool insecureRedirect = false;
    bool rangeMismatch = false;
    QString writeError;

    QNetworkRequest request(const QUrl& url) const {
        QNetworkRequest request(url);
        // Every redirect then waits for redirectAllowed, which attach emits only for a target that
        // passes isSafeSource.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setTransferTimeout(transferTimeoutMs);
        if (offset > 0) {
            request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + "-");
        }
        return request;
    }

    void attach(QNetworkReply* reply) {
        QObject::connect(reply, &QNetworkReply::redirected, &m_receiver,
                         [this, reply](const QUrl& to) {
                             // Resolved against the reply's current URL, so a relative redirect
                             // keeps that URL's scheme and host.
                             if (isSafeSource(reply->url().resolved(to))) {
                                 emit reply->redirectAllowed();
                             } else {
                                 insecureRedirect = true;
                                 // The abort ends the reply with an error; fetch tests
                                 // insecureRedirect before the reply's error so the message names
                                 // the real cause.
                                 reply->abort();
                             }
                         });
        // Every answer's head (a redirect's too) arrives before its body.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_receiver, [this, reply] {
            status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // A redirect's 3xx head changes only status, so m_accepted stays false and no redirect
            // body is written.
            accept(reply);
        });
        QObject::connect(reply, &QNetworkReply::readyRead, &m_receiver,
                         [this, reply] { receive(reply); });
        QObject::connect(reply, &QNetworkReply::downloadProgress, &m_receiver,
                         [this](qint64 received, qint64 total) {
                             if (m_accepted && total > 0) {
                                 // Counts bytes already on disk: resuming at 400 of 1000 bytes,
                                 // with 100 of 600 received, reports 500 / 1000 = 0.5.
                                 m_progress(double(offset + received) / double(offset + total));
                             }
                         });
    }

private:
    void receive(QNetworkReply* reply) {
        const QByteArray chunk = reply->readAll();
        if (!m_accepted || !writeError.isEmpty()) {
            return;
        }
        if (m_file.write(chunk) != chunk.size()) {
            writeError = m_file.errorString();
            reply->abort();
        }
    }

    // Decides from the answer's head where its body goes.
    void accept(QNetworkReply* reply) {
        // Any other status, such as 404 or 416, leaves the transfer unaccepted, so receive drops
        // its body.
        if (status == 200) {
            // The whole file: a server that ignores the range starts over from zero.
            if (offset > 0 && !m_file.resize(0)) {
                writeError = m_file.errorString();
                reply->abort();
                return;
            }
            offset = 0;
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            expectedSize = length.isValid() ? length.toLongLong() : -1;
            m_accepted = true;
        } else if (status == 206) {
            // Accepted only when the range starts at offset; the header's total becomes the whole
            // file's expected size.
            expectedSize = rangeTotal(reply->rawHeader("Content-Range"), offset);
            rangeMismatch = expectedSize < 0;
            m_accepted = !rangeMismatch;
            if (rangeMismatch) {
                reply->abort();
            }
        }
    }

    QFile& m_file;
    const ProgressHandler& m_progress;
    bool m_accepted = false;
    // Receives the reply's signals for as long as this transfer exists.
    QObject m_receiver;
};

// Marks a fetch as running for as long as its coroutine does. The end is announced from the
// event loop, so that a fetch waiting for it never resumes inside this one's unwinding.
class ModelFetcher::FetchingScope {
public:
    explicit FetchingScope(ModelFetcher& fetcher) : m_fetcher(fetcher) {
        m_fetcher.m_fetching = true;
    }
    ~FetchingScope() {
        m_fetcher.m_fetching = false;
        // Queued, so a waiting fetch resumes after this fetch's frame is gone and finds isFetching
        // false.
        QMetaObject::invokeMethod(&m_fetcher, &ModelFetcher::fetchEnded, Qt::QueuedConnection);
    }
    FetchingScope(const FetchingScope&) = delete;
    FetchingScope& operator=(const FetchingScope&) = delete;

private:
    ModelFetcher& m_fetcher;
};

ModelFetcher::ModelFetcher(QString repository, QString fileName, QString folder, FileCheck check,
                           QObject* parent)
    : QObject(parent)
    , m_repository(std::move(repository))
    , m_fileName(std::move(fileName))
    , m_folder(std::move(folder))
    , m_check(std::move(check))
    , m_network(new QNetworkAccessManager(this)) {}

ModelFetcher::~ModelFetcher() = default;

QUrl ModelFetcher::endpoint() {
    const QString configured = qEnvironmentVariable("HF_ENDPOINT").trimmed();
    QString address = configured.isEmpty() ? QString::fromLatin1(publicHub) : configured;
    while (address.endsWith(QLatin1Char('/'))) {
        address.chop(1);
    }
    return QUrl(address);
}

QString ModelFetcher::modelFile() const {
    return QDir(m_folder).filePath(m_fileName);
}

QString ModelFetcher::partialFile() const {
    return modelFile() + QStringLiteral(".part");
}

QCoro::Task<> ModelFetcher::fetch(ProgressHandler progress, std::shared_ptr<ModelFetcher> earlier) {
    // First in the frame, so the fetcher counts as busy while it waits on an earlier one and until
    // every exit, throws included.
    const FetchingScope running(*this);
    while (earlier && earlier->isFetching()) {
        co_await qCoro(earlier.get(), &ModelFetcher::fetchEnded);
    }
    earlier.reset();
    if (m_cancelled) {
        throw ModelFetchCancelled();
    }
    const QUrl url(endpoint().toString() + QLatin1Char('/') + m_repository +
                   QStringLiteral("/resolve/main/") + m_fileName);
    // The check applies to the built URL, so an HF_ENDPOINT over plain HTTP fails here unless its
    // host is loopback.
    if (!url.isValid() || !isSafeSource(url)) {
        throw otherError(StringTable::localized("The model hub must be reached over HTTPS."));
    }
    if (!QDir().mkpath(m_folder)) {
        throw otherError(StringTable::localized("The model folder cannot be created."));
    }

    QFile partial(partialFile());
    // One restart from zero per fetch, so a server that keeps rejecting ranges cannot loop
    // forever.
    bool restarted = false;
    for (;;) {
        if (!partial.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            throw otherError(partial.errorString());
        }
        Transfer transfer(partial, progress);
        // The resume point: 0 for a new download, otherwise the bytes a cancelled or failed fetch
        // left.
        transfer.offset = partial.size();
        QNetworkReply* reply = m_network->get(transfer.request(url));
        m_reply = reply;
        transfer.attach(reply);
        auto finished = qCoro(reply).waitForFinished();
        co_await finished;
        reply->deleteLater();
        partial.close();
        transfer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

        // Checked first, since cancel() aborts the reply and that abort would otherwise look like
        // a network error.
        if (m_cancelled) {
            throw ModelFetchCancelled();
        }
        if (!transfer.writeError.isEmpty()) {
            throw otherError(transfer.writeError);
        }
        if (transfer.insecureRedirect) {
            throw otherError(
                StringTable::localized("The model hub sent the download to an unsafe address."));
        }
        // A range the server cannot serve (the partial file is complete or too long, or the
        // answer covers other bytes): start over from zero, once.
        if ((transfer.status == 416 || transfer.rangeMismatch) && !restarted) {
            restarted = true;
            if (!partial.resize(0)) {
                throw otherError(partial.errorString());
            }
            continue;
        }
        // A second 416 or mismatch, or any status from 400 up, is reported as the server's
        // refusal, ahead of the reply error Qt sets for such statuses.
        if (transfer.status >= 400 || transfer.rangeMismatch) {
            throw refusal(*reply);
        }
        // What remains are transport faults such as a timeout; the partial file stays for a
        // resume.
        if (reply->error() != QNetworkReply::NoError) {
            throw ModelFetchError(ModelFetchError::Kind::network, reply->errorString());
        }
        if (transfer.status != 200 && transfer.status != 206) {
            throw refusal(*reply);
        }
        // A file that misses the announced total is deleted rather than resumed: expecting 5000
        // bytes and holding 4800 discards all 4800.
        if (transfer.expectedSize >= 0 && partial.size() != transfer.expectedSize) {
            partial.remove();
            throw otherError(StringTable::localized(
                "The downloaded file does not have the size the model hub announced."));
        }
        break;
    }

    auto checking = checkFile();
    co_await checking;
    if (m_cancelled) {
        throw ModelFetchCancelled();
    }
    // QFile::rename does not replace an existing file, so an older model file goes first.
    QFile::remove(modelFile());
    if (!partial.rename(modelFile())) {
        throw otherError(partial.errorString());
    }
}

QCoro::Task<> ModelFetcher::checkFile() {
    const QString file = partialFile();
    std::exception_ptr failure;
    // file and failure are captured by reference; they live in this coroutine's frame, which waits
    // for the thread to finish.
    const std::unique_ptr<QThread> worker(QThread::create([this, &file, &failure] {
        try {
            // Synced before the check, so the checked bytes are on disk before fetch renames the
            // file.
            syncToDisk(file);
            m_check(file);
        } catch (...) {
            // An exception escaping the thread function would end the program, so every kind is
            // carried back to the awaiting coroutine.
            failure = std::current_exception();
        }
    }));
    worker->start();
    auto finished = qCoro(worker.get()).waitForFinished();
    co_await finished;
    if (!failure) {
        co_return;
    }
    QFile::remove(file);
    QString reason;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
    } catch (...) {
    }
    throw otherError(
        StringTable::localized("The downloaded file is not a usable model: %1").arg(reason));
}

void ModelFetcher::cancel() {
    // Set before the abort, so the coroutine resumed by the aborted reply sees the flag and throws
    // ModelFetchCancelled.
    m_cancelled = true;
    // Without a live reply, as while waiting for an earlier fetch or checking the file, only the
    // flag acts, at fetch's next check.
    if (m_reply) {
        m_reply->abort();
    }
}
