#pragma once

#include <QAction>
#include <QDesktopServices>
#include <QImage>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AppModel/AppModel.h"
#include "Settings/SettingsStore.h"
#include "support/ManualScheduler.h"

namespace kelvra::test {

// Keeps the links the system would have opened.
class SystemOpener final : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

// A window holding a field that stands for the focused pane, an application action on Ctrl+W and,
// below the field, the card under test; the model saves its settings into the test's data folder.
// Keys go to the window, so they take the real path through the key monitors and shortcuts.
class PaneOverlayTest : public testing::Test {
public:
    PaneOverlayTest() {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opener, "open");
    }
    ~PaneOverlayTest() override {
        window.reset();
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // Shows the card in the window with the field focused.
    void show(QWidget* card) {
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        pane = new QLineEdit;
        column->addWidget(pane);
        column->addWidget(card);
        auto* close = new QAction(window.get());
        close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        close->setShortcutContext(Qt::ApplicationShortcut);
        QObject::connect(close, &QAction::triggered, [this] { ++applicationShortcuts; });
        window->addAction(close);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        pane->setFocus();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
    }

    // The card drawn on the window's background, as a user sees it.
    static QImage picture(QWidget* card, const Theme& theme) {
        QImage image(card->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(theme.background.toQColor());
        card->render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    }
    static void save(const QImage& image, const QString& name);

    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::unique_ptr<AppModel> app =
        std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), scheduler);
    SystemOpener opener;
    std::unique_ptr<QWidget> window;
    QLineEdit* pane = nullptr;
    int applicationShortcuts = 0;
};

} // namespace kelvra::test
