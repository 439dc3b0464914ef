#pragma once

#include <QWidget>

#include <memory>
#include <optional>

#include "Input/KeyChord.h"
#include "SettingsViews/ChordRecorderModel.h"
#include "Theme/Theme.h"

class QAbstractButton;
class QLabel;
class QMenu;

namespace kelvra {

class SettingsSearchHost;

// The chord button of a shortcut row with the refusal beside it. A click starts recording (see
// ChordRecorderModel) or ends it; recording also ends when the recorder is hidden and when the
// settings window's search is turned to. Created by its ShortcutRow, which updates it in place.
class ChordRecorder final : public QWidget {
    Q_OBJECT
public:
    ChordRecorder(SettingsSearchHost* host, std::shared_ptr<Scheduler> scheduler, QWidget* parent = nullptr);
    ~ChordRecorder() override;

    void setContent(std::optional<KeyChord> chord, bool allowsUnassign, Theme theme, ChordRecorderModel::Record record);

    ChordRecorderModel& model() { return m_model; }
    QAbstractButton* button() const;
    QLabel* rejectionLabel() const { return m_rejection; }
    const std::optional<KeyChord>& chord() const { return m_chord; }
    const Theme& theme() const { return m_theme; }
    // Jumps every transition to where it is heading (pictures, tests).
    void finishAnimations();
    // The context menu as it would open now; none when it has no items.
    std::unique_ptr<QMenu> contextMenu();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    ChordRecorderModel m_model;
    std::optional<KeyChord> m_chord;
    Theme m_theme;
    QLabel* m_rejection;
    QAbstractButton* m_button;
};

} // namespace kelvra
