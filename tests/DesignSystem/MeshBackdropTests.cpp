#include <QDir>
#include <QFile>

#include "Bundle/ApplicationBundle.h"
#include "DesignTestSupport.h"
#include "DesignSystem/FilmGrain.h"
#include "DesignSystem/KelvraResources.h"
#include "DesignSystem/MeshBackdrop.h"
#include "Theme/MeshGradient.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

using test::DesignTest;

TEST(MeshPointsTest, MovingMeshStartsCentredLowAndKeepsItsFrame) {
    const MeshPoints start = MeshGradient::animatedPoints(0);
    EXPECT_EQ(start[4], (MeshPoint{0.5f, 0.74f}));
    EXPECT_EQ(start[7], (MeshPoint{0.5f, 1.0f}));
    for (double t : {0.0, 1.5, 37.0, 7.7e8}) {
        const MeshPoints points = MeshGradient::animatedPoints(t);
        EXPECT_EQ(points[0], (MeshPoint{0, 0}));
        EXPECT_EQ(points[2], (MeshPoint{1, 0}));
        EXPECT_EQ(points[6], (MeshPoint{0, 1}));
        EXPECT_EQ(points[8], (MeshPoint{1, 1}));
        EXPECT_LE(std::abs(points[4].x - 0.5f), 0.24f + 1e-6f);
        EXPECT_EQ(points[7].y, 1.0f);
    }
    EXPECT_EQ(MeshGradient::staticPoints()[4], (MeshPoint{0.62f, 0.38f}));
    EXPECT_DOUBLE_EQ(MeshGradient::referenceSeconds(978307200000LL), 0.0);
}

TEST_F(DesignTest, IntensityZeroGivesAFlatMesh) {
    const Theme& theme = Theme::named("Tokyo Night");
    const QColor base = theme.background.toQColor();
    const QImage mesh =
        MeshGradient::render(theme.meshColors(0), MeshGradient::animatedPoints(123.4), QSize(64, 36));
    for (int y = 0; y < mesh.height(); ++y)
        for (int x = 0; x < mesh.width(); ++x)
            ASSERT_EQ(mesh.pixelColor(x, y).rgba(), base.rgba()) << x << "," << y;
}

TEST_F(DesignTest, StillMeshUsesTheGivenBaseAndTintsTowardTheAccent) {
    const Theme& theme = Theme::named("Dark");
    QImage flat = canvas(160, 90);
    QPainter painter(&flat);
    StaticMeshBackdrop::paint(painter, QRectF(0, 0, 160, 90), theme, 0, Color::fromRgb(0x336699));
    painter.end();
    EXPECT_EQ(flat.pixelColor(80, 45), QColor(0x33, 0x66, 0x99));

    const QImage tinted = MeshGradient::render(theme.meshColors(1), MeshGradient::staticPoints(), QSize(100, 100));
    // The centre point (0.62, 0.38) carries the strongest accent tint; the top-left corner none.
    const QColor centre = tinted.pixelColor(62, 38), corner = tinted.pixelColor(0, 0);
    EXPECT_GT(centre.blue(), corner.blue() + 20);
    EXPECT_TRUE(test::near(corner, theme.background.toQColor(), 3));
}

TEST_F(DesignTest, RenderSizeStaysSmallAndKeepsTheAspect) {
    const QSize size = MeshGradient::renderSize(QSize(1920, 1080));
    EXPECT_EQ(size.width(), 160);
    EXPECT_EQ(size.height(), 90);
    EXPECT_TRUE(MeshGradient::renderSize(QSize(0, 10)).isEmpty());
}

TEST_F(DesignTest, BundleLookupTakesTheFirstFolderThatHoldsTheBundle) {
    test::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    QDir(root).mkpath("a");
    QDir(root).mkpath("b/KelvraIDE_KelvraIDE.bundle");
    QDir(root).mkpath("c/KelvraIDE_KelvraIDE.bundle");
    // A file of the bundle's name is not a bundle.
    QFile file(root + "/a/KelvraIDE_KelvraIDE.bundle");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(KelvraResources::findBundle({root + "/missing", root + "/a", root + "/b", root + "/c"}),
              root + "/b/KelvraIDE_KelvraIDE.bundle");
    EXPECT_FALSE(KelvraResources::findBundle({root + "/a"}));
    EXPECT_EQ(KelvraResources::candidateFolders(ApplicationBundle("/opt/kelvra/bin/KelvraIDE")),
              (QStringList{"/opt/kelvra/share/kelvra-ide", "/opt/kelvra/bin", "/opt/kelvra"}));
}

// Saves a black-and-white noise tile into `bundle` and loads it as the grain.
std::optional<QImage> plantedGrainTile(const QString& bundle) {
    QImage noise(16, 16, QImage::Format_Grayscale8);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            noise.setPixel(x, y, (x * 7 + y * 13) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    if (!noise.save(bundle + "/filmGrain.png"))
        return std::nullopt;
    return GrainShader::loadTile(bundle);
}

QImage grainedCanvas(double amount, const std::optional<QImage>& tile) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(90, 90, 90));
    QPainter painter(&image);
    filmGrain(painter, QRectF(0, 0, 32, 32), amount, tile);
    return image;
}

TEST_F(DesignTest, GrainNeedsTheTileAndLeavesTheViewAloneWithoutIt) {
    test::TempDir dir;
    const QString bundle = QString::fromStdString(dir.path().string());
    EXPECT_FALSE(GrainShader::loadTile(std::nullopt));
    EXPECT_FALSE(GrainShader::loadTile(bundle));

    const std::optional<QImage> tile = plantedGrainTile(bundle);
    ASSERT_TRUE(tile);
    const QImage plain = canvas(32, 32, QColor(90, 90, 90));
    EXPECT_EQ(grainedCanvas(0.05, std::nullopt), plain);
    EXPECT_EQ(grainedCanvas(0.05, GrainShader::loadTile(bundle + "/missing")), plain);
    EXPECT_NE(grainedCanvas(0.05, tile), plain);
}

TEST_F(DesignTest, EachViewGetsTheGrainOfItsOwnIntensity) {
    test::TempDir dir;
    const std::optional<QImage> tile = plantedGrainTile(QString::fromStdString(dir.path().string()));
    ASSERT_TRUE(tile);
    // The backdrops' 0.035 and the meshes' 0.05, drawn in turns: no amount leaks into the next view.
    const QImage window = grainedCanvas(0.035, tile);
    const QImage mesh = grainedCanvas(0.05, tile);
    EXPECT_NE(window, mesh);
    EXPECT_EQ(grainedCanvas(0.035, tile), window);
    EXPECT_EQ(grainedCanvas(0.05, tile), mesh);
}

} // namespace
} // namespace kelvra
