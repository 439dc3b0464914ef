#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <functional>
#include <string>

class QMimeData;
class QWidget;

namespace kelvra {

// Takes files dragged onto a widget from other applications (a file manager, say) and reports
// them, while clicks, scrolling, text selection and cursors reach the widget and its children as
// if it were not there. It filters the drag events of the widget and of every widget inside it,
// children added later included, so an editor inside never inserts dropped file URLs as text. A
// drag that carries links but no file is refused; a drag with no links at all (plain text) is
// left to the widgets. It reports whether a file drag is over the widget and the files of a
// drop; the owner draws the highlight and decides what to do with the files. Owned by the
// widget it watches (its parent); main thread only.
class FileDropCatcher final : public QObject {
    Q_OBJECT

public:
    explicit FileDropCatcher(QWidget* target);

    // True when a file drag enters; false when it leaves or is dropped.
    std::function<void(bool)> onTargeted = [](bool) {};
    // The file URLs of a drop, in the drag's order; called after onTargeted(false).
    std::function<void(const QList<QUrl>&)> onFileURLs = [](const QList<QUrl>&) {};

    // The local files a drag carries; links that are not files are left out.
    static QList<QUrl> fileURLs(const QMimeData* data);
    // Dropped files as typed into a terminal program: relative inside the working directory,
    // absolute outside, quoted when needed, each followed by one space.
    static std::string typedPaths(const QList<QUrl>& urls, const std::string& workingDirectory);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget);
    void setTargeted(bool targeted);

    bool m_targeted = false;
};

} // namespace kelvra
