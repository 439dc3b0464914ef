#include "PaneOverlayFixture.h"

#include <QDir>

namespace kelvra::test {

void PaneOverlayTest::save(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(KELVRA_TEST_ARTIFACTS);
    QDir().mkpath(folder);
    image.save(folder + '/' + name + ".png");
}

} // namespace kelvra::test
