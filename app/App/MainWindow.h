#pragma once

#include <QMainWindow>

#include "App/FramePacer.h"

namespace kelvra {

class AppMenuBar;
class AppModel;
class ModalSheet;
class RootView;

// The one main window: the root view over the application model, never smaller than 900 by 560.
// The window manager's decoration stays; the title bar row is the first row of the content.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 560;

    explicit MainWindow(AppModel& app, QWidget* parent = nullptr);

    RootView& rootView() const { return *m_root; }
    AppMenuBar& menus() const { return *m_menus; }
    // The active modal, attached to the window outside the gates.
    ModalSheet& sheet() const { return *m_sheet; }
    // Brings the window back: shown, restored from minimized, raised and activated.
    void reveal();

protected:
    bool event(QEvent* event) override;

private:
    RootView* m_root;
    AppMenuBar* m_menus;
    ModalSheet* m_sheet;
    FramePacer m_framePacer;
};

} // namespace kelvra
