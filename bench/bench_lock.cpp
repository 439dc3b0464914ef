// The app lock's costs on the main thread: one PBKDF2 derivation at the store's 210000
// iterations beside `openssl kdf` with the same parameters, and the activity monitor's share of
// every delivered event beside delivery without it.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "AppLock/AppLockActivityMonitor.h"
#include "AppLock/AppLockPasswordHasher.h"
#include "AppLock/AppLockStore.h"
#include "BenchProcess.h"

using namespace kelvra;

namespace {

std::atomic<long> g_allocations{0};

} // namespace

// Counts every allocation of the process, so the monitor's per-event share can be shown as none.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

const std::string kPassword = "correct horse battery staple";
const std::string kSalt = "0123456789abcdef";

void ensureApplication() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "lock_bench";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

void BM_DeriveKey210000(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(AppLockPasswordHasher::deriveKey(kPassword, kSalt, AppLockStore::defaultIterations));
}
BENCHMARK(BM_DeriveKey210000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: the same derivation by the openssl command (its start-up included).
void BM_PeerOpensslKdf210000(benchmark::State& state) {
    if (!bench::hasProgram("openssl")) {
        state.SkipWithError("openssl is not installed");
        return;
    }
    const std::vector<std::string> arguments{"openssl", "kdf", "-keylen", "32", "-kdfopt", "digest:SHA256",
                                             "-kdfopt", "pass:" + kPassword, "-kdfopt", "salt:" + kSalt,
                                             "-kdfopt", "iter:" + std::to_string(AppLockStore::defaultIterations),
                                             "PBKDF2"};
    const auto environment = bench::currentEnvironment();
    for (auto _ : state) {
        if (bench::runProgram(arguments, environment) != 0) {
            state.SkipWithError("openssl kdf failed");
            return;
        }
    }
}
BENCHMARK(BM_PeerOpensslKdf210000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Events the monitor sees: a plain move (ignored), a drag and a key press (both counted).
void deliverEvents(benchmark::State& state) {
    QObject receiver;
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent drag(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    const long before = g_allocations.load();
    for (auto _ : state) {
        QCoreApplication::sendEvent(&receiver, &move);
        QCoreApplication::sendEvent(&receiver, &drag);
        QCoreApplication::sendEvent(&receiver, &key);
    }
    state.SetItemsProcessed(state.iterations() * 3);
    state.counters["allocations_per_event"] =
        double(g_allocations.load() - before) / double(std::max<benchmark::IterationCount>(1, state.iterations() * 3));
}

void BM_EventDeliveryWithActivityMonitor(benchmark::State& state) {
    ensureApplication();
    Date lastActivity;
    AppLockActivityMonitor monitor([&lastActivity] { lastActivity = std::chrono::system_clock::now(); });
    deliverEvents(state);
    benchmark::DoNotOptimize(lastActivity);
}
BENCHMARK(BM_EventDeliveryWithActivityMonitor)->Unit(benchmark::kNanosecond);

// Peer: the same events delivered with no monitor installed.
void BM_PeerEventDeliveryWithoutMonitor(benchmark::State& state) {
    ensureApplication();
    deliverEvents(state);
}
BENCHMARK(BM_PeerEventDeliveryWithoutMonitor)->Unit(benchmark::kNanosecond);

} // namespace
