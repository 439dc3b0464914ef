#include "SidebarRowsFixture.h"

#include <QApplication>
#include <QEnterEvent>

namespace kelvra::test {

SidebarPanelTest::~SidebarPanelTest() { panel.reset(); }

WorkspaceCardsPanel& SidebarPanelTest::showPanel(double width) {
    panel = std::make_unique<WorkspaceCardsPanel>(*model, width);
    panel->resize(panel->width(), 720);
    panel->show();
    return *panel;
}

void SidebarPanelTest::bumpAgentState() {
    model->bumpAgentStateSoon();
    scheduler->advance(std::chrono::seconds(1));
}

void SidebarPanelTest::hover(QWidget* widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), widget->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

std::vector<QString> SidebarPanelTest::entries(const QMenu& menu) {
    std::vector<QString> texts;
    for (QAction* entry : menu.actions()) {
        if (entry->isSeparator())
            texts.push_back("-");
        else if (entry->menu())
            texts.push_back(entry->text() + ">");
        else
            texts.push_back(entry->text());
    }
    return texts;
}

QAction* SidebarPanelTest::action(const QMenu& menu, const QString& text) {
    for (QAction* entry : menu.actions()) {
        if (entry->text() == text)
            return entry;
    }
    return nullptr;
}

void SidebarPanelTest::choose(SidebarRowWidget& row, const QString& path) {
    std::unique_ptr<QMenu> menu(row.buildContextMenu());
    const QStringList steps = path.split('/');
    QMenu* current = menu.get();
    for (int i = 0; i < steps.size(); ++i) {
        QAction* entry = action(*current, steps[i]);
        ASSERT_NE(entry, nullptr) << path.toStdString();
        if (i + 1 < steps.size()) {
            current = entry->menu();
            ASSERT_NE(current, nullptr) << path.toStdString();
        } else {
            entry->trigger();
        }
    }
}

} // namespace kelvra::test
