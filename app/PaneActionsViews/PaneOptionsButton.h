#pragma once

#include <functional>

#include <QToolButton>

#include "core/Uuid.h"

class QMenu;

namespace kelvra {

class AppModel;

// The options button of a terminal pane's header: the "ellipsis" glyph, which opens the pane's
// options menu. The menu is rebuilt from the application model each time it opens. The header
// creates it (model, pane id) and tells it how to start renaming its title.
class PaneOptionsButton final : public QToolButton {
    Q_OBJECT

public:
    PaneOptionsButton(AppModel& app, Uuid pane, QWidget* parent = nullptr);

    void setStartRename(std::function<void()> startRename) { m_startRename = std::move(startRename); }
    // Refills the menu from the model (done on every opening).
    void rebuildMenu();
    QMenu* optionsMenu() const { return m_menu; }

    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& m_app;
    Uuid m_pane;
    QMenu* m_menu;
    std::function<void()> m_startRename;
};

} // namespace kelvra
