#include "PaneActionsFixture.h"

#include <QClipboard>
#include <QGuiApplication>

#include <stdexcept>

namespace kelvra::test {

void PaneActionsTest::addSessionPanes(const std::vector<Uuid>& panes, const std::string& directory) {
    addWorkspaceOf({panes});
    for (const Uuid& pane : panes)
        addSession(pane, directory);
}

std::vector<PaneOptionsEntry> PaneActionsTest::entries(const Uuid& pane) {
    return PaneOptionsMenu(*model, pane).entries([this] { ++renames; });
}

std::vector<std::string> PaneActionsTest::outline(const std::vector<PaneOptionsEntry>& entries) {
    std::vector<std::string> lines;
    for (const PaneOptionsEntry& entry : entries) {
        switch (entry.kind) {
        case PaneOptionsEntry::Kind::header: lines.push_back("# " + entry.title); break;
        case PaneOptionsEntry::Kind::divider: lines.push_back("---"); break;
        case PaneOptionsEntry::Kind::action:
            lines.push_back(entry.title + (entry.icon.empty() ? "" : " [" + entry.icon + "]"));
            break;
        case PaneOptionsEntry::Kind::submenu: {
            std::string line = entry.title + " [" + entry.icon + "] >";
            for (const std::string& child : outline(entry.children))
                line += " " + child + ";";
            lines.push_back(line);
            break;
        }
        }
    }
    return lines;
}

void PaneActionsTest::choose(const Uuid& pane, const std::vector<std::string>& titles) {
    std::vector<PaneOptionsEntry> level = entries(pane);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const auto found = std::find_if(level.begin(), level.end(),
                                        [&](const PaneOptionsEntry& entry) { return entry.title == titles[i]; });
        if (found == level.end())
            throw std::runtime_error("no entry " + titles[i]);
        if (i + 1 == titles.size()) {
            found->trigger();
            return;
        }
        std::vector<PaneOptionsEntry> next = found->children; // `found` points into `level`
        level = std::move(next);
    }
}

const Toast* PaneActionsTest::toastWithText(const std::string& text) const {
    for (const Toast& toast : model->toasts())
        if (toast.text == text)
            return &toast;
    return nullptr;
}

std::vector<std::string> PaneActionsTest::toastTexts() const {
    std::vector<std::string> texts;
    for (const Toast& toast : model->toasts())
        texts.push_back(toast.text);
    return texts;
}

std::string PaneActionsTest::clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }

void PaneActionsTest::setClipboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

} // namespace kelvra::test
