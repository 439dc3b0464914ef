#pragma once

#include <QPointer>
#include <QWidget>

#include <map>

#include "CrewViews/CrewToolsSettings.h"

class QAbstractButton;
class QLabel;

namespace kelvra {

class AppModel;
class FlowLayout;

// The crew tools row of the agents settings page: an icon tile, the title, the description of
// the state, and one chip per agent command line used on this computer that adds or removes the
// crew server with a click. Mounted by the agents page below the crew switch while the crew is
// on; reads its files again every time it is shown.
class CrewToolsSettingsRow final : public QWidget {
    Q_OBJECT

public:
    explicit CrewToolsSettingsRow(AppModel& app, QWidget* parent = nullptr);
    ~CrewToolsSettingsRow() override;

    CrewToolsSettings& state() { return *m_state; }
    // The chip of a present command line; null for one that is not shown.
    QAbstractButton* chip(CrewInstaller::CLI cli) const;
    QString descriptionText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void applyTheme();

    AppModel& m_app;
    CrewToolsSettings* m_state;
    QWidget* m_tile = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QWidget* m_chips = nullptr;
    FlowLayout* m_flow = nullptr;
    std::map<CrewInstaller::CLI, QPointer<QAbstractButton>> m_chipButtons;
};

} // namespace kelvra
