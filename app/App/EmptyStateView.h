#pragma once

#include <QWidget>

#include <vector>

class QAbstractButton;
class QHBoxLayout;

namespace kelvra {

class AppModel;

// The centre column while no workspace is open: the animated backdrop, the logo, the title and
// subtitle, "New workspace" (the preset wizard) and "Plain terminal" (a workspace with one shell),
// and the key hints of the three shortcuts that are bound. Hints follow a rebinding at once.
class EmptyStateView final : public QWidget {
    Q_OBJECT

public:
    explicit EmptyStateView(AppModel& app, QWidget* parent = nullptr);

    QAbstractButton* newWorkspaceButton() const { return m_newWorkspace; }
    QAbstractButton* plainTerminalButton() const { return m_plainTerminal; }
    // The labels of the hints shown, in order.
    std::vector<QString> hintLabels() const;
    QWidget* hintRow() const { return m_hints; }

private:
    void rebuildHints();

    AppModel& m_app;
    QAbstractButton* m_newWorkspace;
    QAbstractButton* m_plainTerminal;
    QWidget* m_hints;
    QHBoxLayout* m_hintLayout;
};

} // namespace kelvra
