#include "Terminal/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kelvra {

void writeToSystemClipboard(const std::string& text) {
    // A plain core application (command-line runs, tests of the models) has no clipboard.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

} // namespace kelvra
