#include "Blocks/FileDropCatcher.h"

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtWidgets/QWidget>
#include <QtCore/QDir>

#include "Completion/CompletionEngine.h"
#include "Skills/Skill.h"
#include "core/ShellQuote.h"

namespace kelvra {

FileDropCatcher::FileDropCatcher(QWidget* target) : QObject(target) {
    // Drags over children that take no drops of their own are offered to the target.
    target->setAcceptDrops(true);
    watch(target);
}

void FileDropCatcher::watch(QWidget* widget) {
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

QList<QUrl> FileDropCatcher::fileURLs(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isValid() && url.isLocalFile())
            files.append(url);
    return files;
}

void FileDropCatcher::setTargeted(bool targeted) {
    m_targeted = targeted;
    onTargeted(targeted);
}

bool FileDropCatcher::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            watch(static_cast<QWidget*>(child));
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!drag->mimeData() || !drag->mimeData()->hasUrls())
            return false; // plain text and the like: the widgets' own business
        const bool hasFiles = !fileURLs(drag->mimeData()).isEmpty();
        if (!hasFiles) {
            drag->setDropAction(Qt::IgnoreAction);
            drag->ignore();
            return true;
        }
        if (event->type() == QEvent::DragEnter && !m_targeted)
            setTargeted(true);
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::DragLeave:
        if (!m_targeted)
            return false;
        setTargeted(false);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasUrls())
            return false;
        if (m_targeted)
            setTargeted(false);
        const QList<QUrl> files = fileURLs(drop->mimeData());
        if (files.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        onFileURLs(files);
        return true;
    }
    default:
        return false;
    }
}

std::string FileDropCatcher::typedPaths(const QList<QUrl>& urls, const std::string& workingDirectory) {
    std::string text;
    for (const QUrl& url : urls) {
        const std::string path = QDir::cleanPath(url.toLocalFile()).toStdString();
        const std::string relative = Skill::relativePath(workingDirectory, path);
        std::string candidate = relative.starts_with("..") || relative.starts_with("/") ? path : relative;
        if (CompletionEngine::needsQuoting(candidate))
            candidate = ShellQuote::doubleQuoted(candidate);
        text += candidate + " ";
    }
    return text;
}

} // namespace kelvra

#include "moc_FileDropCatcher.cpp"
