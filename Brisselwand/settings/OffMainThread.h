#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <functional>
#include <memory>

// Runs `work` on a worker thread and hands its result to `done` on the main thread, unless
// `context` is gone by then. `work` must touch nothing that the main thread changes meanwhile.
template <class Result>
void runOffMainThread(QObject& context, std::function<Result()> work,
                      std::function<void(const Result&)> done) {
    auto promise = std::make_shared<QPromise<Result>>();
    auto* watcher = new QFutureWatcher<Result>(&context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, &context,
                     [watcher, done = std::move(done)] {
                         if (watcher->future().resultCount() > 0) {
                             done(watcher->future().result());
                         }
                         watcher->deleteLater();
                     });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->start();
        promise->addResult(work());
        promise->finish();
    });
}
