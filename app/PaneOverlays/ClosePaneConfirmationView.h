#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "AppModel/PaneCloseRequest.h"

class QKeyEvent;

namespace kelvra {

class AppModel;
namespace ModalCardParts {
class CardCheckbox;
class ShownKeyMonitor;
}

// The card that asks before a pane, a pane tab or, with its last one, a workspace closes. It names
// what closes and the agents still working there, and resolves the request through the model:
// confirm lets the model close, cancel drops the request. It never removes itself; the window
// shows one card per request and drops it when the request goes. While shown it holds the modal
// key capture and a key monitor: Return and keypad Enter confirm, Escape cancels (whatever the
// modifiers), Ctrl chords reach the application and every other key is swallowed.
class ClosePaneConfirmationView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 400;
    static constexpr int chipMaxWidth = 300;

    // The fixed texts of a request.
    struct Texts {
        std::string title;
        std::string confirmLabel;
        std::string consequence;
        std::optional<std::string> agentWarning;
    };
    static Texts texts(const PaneCloseRequest& request);
    static const char* const confirmationOffToast;

    ClosePaneConfirmationView(AppModel& app, PaneCloseRequest request, QWidget* parent = nullptr);
    ~ClosePaneConfirmationView() override;

    const PaneCloseRequest& request() const { return m_request; }
    bool dontAskAgain() const;
    bool hasKeyMonitor() const;
    // The "Don't ask again" box, the buttons and the chip, for the window's tests.
    ModalCardParts::CardCheckbox* dontAskAgainBox() const { return m_dontAskAgain; }
    QWidget* cancelButton() const { return m_cancel; }
    QWidget* confirmButton() const { return m_confirm; }
    QWidget* chip() const { return m_chip; }

    // Turns the confirmation off first when the box is ticked, then lets the model close.
    void confirm();
    void cancel();

private:
    bool handleKey(QKeyEvent* event);

    AppModel& m_app;
    PaneCloseRequest m_request;
    ModalCardParts::ShownKeyMonitor* m_keys = nullptr;
    ModalCardParts::CardCheckbox* m_dontAskAgain = nullptr;
    QWidget* m_cancel = nullptr;
    QWidget* m_confirm = nullptr;
    QWidget* m_chip = nullptr;
};

} // namespace kelvra
