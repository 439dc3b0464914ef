#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "DesignSystem/Spring.h"
#include "SettingsViews/ChordRecorderModel.h"
#include "SettingsViews/KeyboardSettingsModel.h"
#include "Theme/Theme.h"

class QAbstractButton;
class QLabel;

namespace kelvra {

class ChordRecorder;
class SettingsSearchHost;
class SpringValue;

// One rebindable shortcut on the keyboard page: icon tile, title and note, the chord recorder
// and a reset button that keeps its place while hidden, so the row never changes width. Holds
// no settings: `record` and `reset` are the page's. Created by the page, updated in place.
class ShortcutRow final : public QWidget {
    Q_OBJECT
public:
    ShortcutRow(SettingsSearchHost* host, std::shared_ptr<Scheduler> scheduler, QWidget* parent = nullptr);

    // A change of customisation moves with `transition` (the page's hover or structural spring).
    void setContent(const ShortcutRowSpec& spec, const Theme& theme, ChordRecorderModel::Record record,
                    std::function<void()> reset, const Spring& transition);

    // "Reset to Ctrl+T", or the removal of a custom chord when there is no default.
    static QString resetToolTip(const std::optional<KeyChord>& defaultChord);

    // Jumps every transition to where it is heading (pictures, tests).
    void finishAnimations();

    ChordRecorder* recorder() const { return m_recorder; }
    QAbstractButton* resetButton() const { return m_reset; }
    QLabel* noteLabel() const { return m_note; }
    const ShortcutRowSpec& spec() const { return m_spec; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShortcutRowSpec m_spec;
    Theme m_theme;
    std::function<void()> m_resetAction;
    QWidget* m_tile;
    QLabel* m_title;
    QLabel* m_note;
    ChordRecorder* m_recorder;
    QAbstractButton* m_reset;
    // How far the reset button and the customised tile have faded in.
    SpringValue* m_customized;
};

} // namespace kelvra
