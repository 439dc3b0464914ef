// Frame costs of the design system: the animated mesh backdrop at full HD, a cached panel
// shadow, and a flow layout of 200 chips, each beside a simpler peer drawn in the same run.

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>

#include "DesignSystem/FilmGrain.h"
#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/MeshBackdrop.h"
#include "DesignSystem/ShadowCache.h"
#include "Theme/Theme.h"

using namespace kelvra;

namespace {

void ensureApplication() {
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "design_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

QImage frame() {
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

void BM_AnimatedMeshFrame1080p(benchmark::State& state) {
    ensureApplication();
    QImage image = frame();
    const Theme& theme = Theme::named("Tokyo Night");
    double t = 7.7e8;
    for (auto _ : state) {
        QPainter painter(&image);
        AnimatedMeshBackdrop::paint(painter, QRectF(0, 0, 1920, 1080), theme, 1.0, t);
        t += 1.0 / 30;
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_AnimatedMeshFrame1080p)->Unit(benchmark::kMillisecond);

// Peer: the plain three-stop window backdrop gradient over the same frame.
void BM_PeerLinearGradient1080p(benchmark::State& state) {
    ensureApplication();
    QImage image = frame();
    const LinearGradientSpec spec = Theme::named("Tokyo Night").backdrop();
    QLinearGradient gradient(0, 0, 0, 1080);
    for (std::size_t i = 0; i < spec.stops.size(); ++i)
        gradient.setColorAt(static_cast<double>(i) / (spec.stops.size() - 1), spec.stops[i].toQColor());
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), gradient);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PeerLinearGradient1080p)->Unit(benchmark::kMillisecond);

void BM_FilmGrain1080p(benchmark::State& state) {
    ensureApplication();
    // A stand-in bundle holding a noise tile like the shipped one.
    QTemporaryDir bundle;
    QImage noise(128, 128, QImage::Format_Grayscale8);
    std::uint32_t seed = 7;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int v = 128 + static_cast<int>((seed >> 24) % 60) - 30;
            noise.setPixelColor(x, y, QColor(v, v, v));
        }
    noise.save(bundle.filePath(QStringLiteral("filmGrain.png")));
    const std::optional<QImage> grain = GrainShader::loadTile(bundle.path());
    if (!grain) {
        state.SkipWithError("no grain tile");
        return;
    }
    QImage image = frame();
    for (auto _ : state) {
        QPainter painter(&image);
        filmGrain(painter, QRectF(0, 0, 1920, 1080), 0.05, grain);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FilmGrain1080p)->Unit(benchmark::kMillisecond);

void drawPanelShadows(QImage& image) {
    QPainter painter(&image);
    const QRectF panel(100, 60, 400, 240);
    ShadowCache::instance().drawRoundedRect(painter, panel, 12, {QColor(0, 0, 0, 128), 32, QPointF(0, 14)});
    ShadowCache::instance().drawRoundedRect(painter, panel, 12, {QColor(0, 0, 0, 77), 4, QPointF(0, 1)});
}

void BM_PanelShadowCached(benchmark::State& state) {
    ensureApplication();
    QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    drawPanelShadows(image);
    for (auto _ : state) {
        drawPanelShadows(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PanelShadowCached)->Unit(benchmark::kMicrosecond);

// Peer: the same two shadows blurred afresh every time.
void BM_PanelShadowUncached(benchmark::State& state) {
    ensureApplication();
    QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    for (auto _ : state) {
        ShadowCache::instance().clear();
        drawPanelShadows(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PanelShadowUncached)->Unit(benchmark::kMicrosecond);

void BM_FlowArrange200(benchmark::State& state) {
    std::vector<QSizeF> sizes;
    for (int i = 0; i < 200; ++i)
        sizes.emplace_back(40 + (i * 37) % 60, 22);
    for (auto _ : state)
        benchmark::DoNotOptimize(FlowLayout::arrange(640, sizes, 6, 6));
}
BENCHMARK(BM_FlowArrange200)->Unit(benchmark::kMicrosecond);

void BM_FlowLayoutPass200Chips(benchmark::State& state) {
    ensureApplication();
    QWidget host;
    auto* layout = new FlowLayout(6, 6, &host);
    for (int i = 0; i < 200; ++i) {
        auto* chip = new QWidget;
        chip->setFixedSize(40 + (i * 37) % 60, 22);
        layout->addWidget(chip);
    }
    int width = 640;
    for (auto _ : state) {
        // A resize: the height for the new width, then placing every chip.
        const int height = layout->heightForWidth(width);
        layout->setGeometry(QRect(0, 0, width, height));
        width = width == 640 ? 641 : 640;
    }
}
BENCHMARK(BM_FlowLayoutPass200Chips)->Unit(benchmark::kMicrosecond);

} // namespace
