#include "ShellFixture.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

#include "Settings/SettingsStore.h"
#include "support/QtWait.h"

namespace kelvra::test {

ShellTest::ShellTest() : app(std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), scheduler)) {
    app->appLock().setSetupDeferred(true);
}

ShellTest::~ShellTest() {
    window.reset();
    app.reset();
}

void ShellTest::showWindow(QSize size) {
    window = std::make_unique<MainWindow>(*app);
    window->resize(size);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void ShellTest::setTheme(const std::string& name) { app->setTheme(Theme::named(name)); }

QImage ShellTest::savePicture(const std::string& name) const {
    QApplication::processEvents();
    QImage picture;
    // Under a display server the screen's own picture, else the widgets drawn offscreen.
    if (QGuiApplication::platformName() == QStringLiteral("xcb") && window->screen())
        picture = window->screen()->grabWindow(window->winId()).toImage();
    if (picture.isNull())
        picture = window->grab().toImage();
    const QString folder = QStringLiteral(KELVRA_TEST_ARTIFACTS "/app");
    QDir().mkpath(folder);
    picture.save(folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png"));
    return picture;
}

std::shared_ptr<WorkspaceTab> ShellTest::addWorkspace(int paneTabs) {
    std::vector<WorkspaceTab::PaneTab> tabs;
    for (int index = 0; index < paneTabs; ++index) {
        const Uuid leaf = Uuid::random();
        tabs.push_back({Uuid::random(), std::nullopt, PaneNode(PaneLeaf{leaf, PaneKind::terminal, std::nullopt}), leaf, std::nullopt});
    }
    auto workspace = std::make_shared<WorkspaceTab>(
        WorkspaceTab::Fields{Uuid::random(), {}, {}, {}, {}, {}, {}, {}, std::move(tabs)});
    app->addWorkspace(workspace);
    return workspace;
}

} // namespace kelvra::test
