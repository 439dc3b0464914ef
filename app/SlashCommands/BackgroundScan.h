#pragma once

#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace kelvra::BackgroundScan {

// The low-priority pool that the skill and slash-command libraries scan folders on.
QThreadPool& pool();

// Runs `work` on the pool and hands its result to `apply` on `context`'s thread; nothing is
// applied once `context` is gone. `work` must own everything it touches.
template <class Work, class Apply> void start(QObject* context, Work work, Apply apply) {
    QtConcurrent::run(&pool(), std::move(work)).then(context, std::move(apply));
}

} // namespace kelvra::BackgroundScan
