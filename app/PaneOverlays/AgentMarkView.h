#pragma once

#include <QWidget>

#include <optional>

#include "Agents/CLIAgent.h"
#include "Theme/Theme.h"

namespace kelvra {

// The brand mark of an agent command line, `size` points square: its logo where the catalogue has
// one (Claude Code and Gemini in their own colours, the others in the theme's foreground), else a
// disc of its brand colour with the initial of its name. Used by the floating menus' rows.
class AgentMarkView final : public QWidget {
    Q_OBJECT
public:
    AgentMarkView(CLIAgent agent, Theme theme, double size, QWidget* parent = nullptr);

    // The logo's fill; none for an agent without a logo.
    static std::optional<Color> logoColor(CLIAgent agent, const Theme& theme);
    // The initial's font on the disc of an agent without a logo.
    static QFont initialFont(double size);
    // Draws the mark in `rect` (a square), for views that paint their rows themselves.
    static void paint(QPainter& painter, const QRectF& rect, CLIAgent agent, const Theme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CLIAgent m_agent;
    Theme m_theme;
};

} // namespace kelvra
