#pragma once

#include <QWidget>

#include <vector>

#include "DesignSystem/SpringValue.h"

class QAbstractButton;
class QGraphicsOpacityEffect;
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
    // The key text of each hint shown, in order.
    const std::vector<QString>& hintKeys() const { return m_hintKeys; }
    QWidget* hintRow() const { return m_hints; }
    // Set once, shortly after the view first comes on screen; the appear animation follows it.
    bool appeared() const { return m_appeared; }
    // Where the appear animation stands: 0 hidden, 1 shown.
    double appearProgress() const { return m_appear.value(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildHints();
    void applyAppear();

    AppModel& m_app;
    QAbstractButton* m_newWorkspace;
    QAbstractButton* m_plainTerminal;
    QWidget* m_hints;
    QHBoxLayout* m_hintLayout;
    std::vector<QString> m_hintKeys;
    QWidget* m_logo;
    QWidget* m_buttonRow;
    QGraphicsOpacityEffect* m_backdropFade;
    QGraphicsOpacityEffect* m_buttonFade;
    QGraphicsOpacityEffect* m_hintFade;
    bool m_appeared = false;
    SpringValue m_appear;
};

} // namespace kelvra
