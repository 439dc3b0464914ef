#include "PaneActions/PlainPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kelvra {

void writePlainPasteboard(const std::string& text) {
    if (!qGuiApp)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

} // namespace kelvra
