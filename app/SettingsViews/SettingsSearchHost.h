#pragma once

#include <QObject>
#include <QString>

namespace kelvra {

// What the settings window tells its pages about its search: whether a search is under way, each
// turn of the user to the search field, and the anchor of the result being shown. The settings
// window owns one and hands it to the page it shows; a plain window and the tests drive one
// directly. Main thread only.
class SettingsSearchHost final : public QObject {
    Q_OBJECT
public:
    explicit SettingsSearchHost(QObject* parent = nullptr) : QObject(parent) {}

    // True while the search field has focus or search results are shown.
    bool settingsSearchActive() const { return m_active; }
    void setSettingsSearchActive(bool active);
    // Advanced by one each time the user turns to the search field.
    int settingsSearchInteraction() const { return m_interaction; }
    void noteSearchInteraction();
    // The anchor of the result being shown; empty when none.
    const QString& settingsSearchTarget() const { return m_target; }
    void setSettingsSearchTarget(const QString& anchor);

signals:
    void settingsSearchActiveChanged(bool active);
    void settingsSearchInteractionChanged(int interaction);
    void settingsSearchTargetChanged(const QString& anchor);

private:
    bool m_active = false;
    int m_interaction = 0;
    QString m_target;
};

} // namespace kelvra
