#pragma once

#include <QAction>
#include <QMenu>

#include <string>
#include <vector>

namespace kelvra::test {

// A menu's entries as a user reads them, "---" for each separator.
inline std::vector<std::string> menuTexts(const QMenu* menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu->actions())
        texts.push_back(action->isSeparator() ? "---" : action->text().toStdString());
    return texts;
}

} // namespace kelvra::test
