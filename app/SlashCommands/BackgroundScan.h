#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace kelvra::BackgroundScan {

// The low-priority pool that the skill and slash-command libraries scan folders on.
QThreadPool& pool();

// Runs `work` on the pool and hands its result to `apply` on `context`'s thread, always from the
// event loop: a scan that finished before the continuation was attached must not be applied
// inside the call that started it. Nothing is applied once `context` is gone. `work` must own
// everything it touches.
template <class Work, class Apply> void start(QObject* context, Work work, Apply apply) {
    using Result = std::invoke_result_t<Work>;
    QtConcurrent::run(&pool(), std::move(work)).then([guard = QPointer<QObject>(context), apply](Result result) {
        QMetaObject::invokeMethod(
            guard, [guard, apply, result = std::move(result)]() mutable {
                if (guard)
                    apply(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

} // namespace kelvra::BackgroundScan
