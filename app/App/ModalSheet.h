#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <string>

#include "Setup/SetupWizardStep.h"

class QDialog;
class QVBoxLayout;
class QWidget;

namespace kelvra {

class AppModal;
class AppModel;

// What the setup wizard sheet asks for: a password only while no password is stored yet, an
// account unless the account service is disabled.
struct SetupWizardSheetValues final {
    bool collectsPassword = false;
    bool collectsAccount = false;
    SetupWizardStep firstStep = SetupWizardStep::agents;
    bool operator==(const SetupWizardSheetValues&) const = default;
};

// The model's active modal as the main window's only sheet: one window-modal dialog attached to
// the window, outside the gates. A modal of another id replaces the sheet; closing the sheet (its
// own close, Escape or the window manager) sets AppModel::activeModal to none, and clearing the
// modal closes it. Each case shows its view's placeholder until that view exists.
class ModalSheet final : public QObject {
    Q_OBJECT
public:
    ModalSheet(AppModel& app, QWidget* window);
    ~ModalSheet() override;

    // The sheet on screen; null while no modal is set.
    QDialog* dialog() const { return m_dialog; }
    // The id of the modal the sheet shows.
    const std::optional<std::string>& shownID() const { return m_shownID; }

    static SetupWizardSheetValues setupWizardValues(const AppModel& app);
    // The sheet's heading for the case ("Theme Chooser", "What's New", …).
    static QString heading(const AppModal& modal);

private:
    void refresh();
    QDialog* makeDialog(const AppModal& modal);
    // The heading, detail and Close of a case whose view does not exist yet.
    void addPlaceholder(const AppModal& modal, QDialog* dialog, QVBoxLayout* layout);

    AppModel& m_app;
    QWidget* m_window;
    QPointer<QDialog> m_dialog;
    std::optional<std::string> m_shownID;
};

} // namespace kelvra
