#include "Blocks/FileDropCatcher.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace kelvra {
namespace {

// A card with a button and an editor added after the catcher, as the composer's editor is; drag
// events go through the window, which routes them to the widget under the pointer.
class FileDropCatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 200);
        auto* layout = new QVBoxLayout(&window);
        button = new QPushButton(QStringLiteral("Send"));
        layout->addWidget(button);
        catcher = new FileDropCatcher(&window);
        catcher->onTargeted = [this](bool on) { reports.push_back(on ? "targeted" : "untargeted"); };
        catcher->onFileURLs = [this](const QList<QUrl>& urls) {
            reports.push_back("files:" + std::to_string(urls.size()));
            dropped = urls;
        };
        editor = new QPlainTextEdit(QStringLiteral("typed"));
        layout->addWidget(editor);
        window.show();
        QApplication::processEvents();
    }

    static std::unique_ptr<QMimeData> links(const QList<QUrl>& urls) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        QStringList paths;
        for (const QUrl& url : urls)
            paths << url.toString();
        data->setText(paths.join('\n')); // file managers add the paths as text
        return data;
    }
    QPoint overEditor() const { return editor->mapTo(&window, editor->rect().center()); }

    // Returns whether the window's drop target accepted the event.
    bool send(QEvent::Type type, const QMimeData* data, QPoint at) {
        if (type == QEvent::DragLeave) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(window.windowHandle(), &leave);
            return leave.isAccepted();
        }
        if (type == QEvent::Drop) {
            QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.windowHandle(), &drop);
            return drop.isAccepted();
        }
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier, type);
        move.ignore();
        QApplication::sendEvent(window.windowHandle(), &move);
        return move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
    }

    std::vector<std::string> reports;
    QList<QUrl> dropped;
    QWidget window;
    QPushButton* button = nullptr;
    QPlainTextEdit* editor = nullptr;
    FileDropCatcher* catcher = nullptr;
};

TEST_F(FileDropCatcherTest, TwoFilesDroppedOnTheEditorArriveInOneCallAfterTheHighlightGoesOff) {
    const QList<QUrl> files{QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c.png")};
    const auto data = links(files);
    EXPECT_TRUE(send(QEvent::DragEnter, data.get(), overEditor()));
    EXPECT_TRUE(send(QEvent::DragMove, data.get(), overEditor() + QPoint(3, 3)));
    EXPECT_TRUE(send(QEvent::Drop, data.get(), overEditor()));
    EXPECT_EQ(reports, (std::vector<std::string>{"targeted", "untargeted", "files:2"}));
    EXPECT_EQ(dropped, files);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("typed")) << "the editor inserted nothing";
}

TEST_F(FileDropCatcherTest, AWebLinkIsRefusedAtEntry) {
    const auto data = links({QUrl("https://example.com/page")});
    EXPECT_FALSE(send(QEvent::DragEnter, data.get(), overEditor()));
    EXPECT_FALSE(send(QEvent::Drop, data.get(), overEditor()));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("typed"));
}

TEST_F(FileDropCatcherTest, EnteringAndLeavingReportsTrueThenFalseAndNothingElse) {
    const auto data = links({QUrl::fromLocalFile("/tmp/a.txt")});
    send(QEvent::DragEnter, data.get(), button->mapTo(&window, button->rect().center()));
    send(QEvent::DragLeave, nullptr, {});
    EXPECT_EQ(reports, (std::vector<std::string>{"targeted", "untargeted"}));
}

TEST_F(FileDropCatcherTest, ClicksAndTextSelectionReachTheWidgetsBeneath) {
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    const QPointF centre = QRectF(button->rect()).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
    EXPECT_EQ(clicks, 1);

    QWidget* viewport = editor->viewport();
    const QPointF start = editor->cursorRect(QTextCursor(editor->document())).center();
    QTextCursor end(editor->document());
    end.setPosition(3);
    const QPointF stop = editor->cursorRect(end).center();
    QMouseEvent press(QEvent::MouseButtonPress, start, viewport->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent move(QEvent::MouseMove, stop, viewport->mapToGlobal(stop), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, stop, viewport->mapToGlobal(stop), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("typ"));
}

TEST_F(FileDropCatcherTest, PlainTextDragsAreLeftToTheEditor) {
    QMimeData text;
    text.setText(QStringLiteral(" more"));
    EXPECT_TRUE(send(QEvent::DragEnter, &text, overEditor()));
    EXPECT_TRUE(reports.empty());
}

} // namespace
} // namespace kelvra
