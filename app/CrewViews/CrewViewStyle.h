#pragma once

#include <QColor>
#include <QSize>
#include <QString>

#include <string>

#include "Crew/CrewMember.h"
#include "Theme/Theme.h"

class QPainter;
class QRectF;
class QVBoxLayout;
class QWidget;

namespace kelvra {

// The look the crew's popovers and tiles share: the popover background, the neutral tint, the
// rules, and the role glyph of a member.
namespace CrewViewStyle {

// The theme background mixed in OKLab 7 % toward white on a dark theme, 3 % toward black on a
// light one.
QColor popoverBackground(const Theme& theme);
// White at 0.08 on a dark theme, black at 0.07 on a light one.
QColor neutralTint(const Theme& theme, double scale = 1);
// A full-width rule: white at 0.07 on a dark theme, black at 0.08 on a light one.
QColor ruleColor(const Theme& theme);
// "crown.fill" for the orchestrator, "arrow.triangle.branch" for a worker with its own worktree,
// "person.2.fill" for one sharing the workspace's checkout.
QString roleGlyph(const CrewMember& member);
// A 1 pt rule widget in the theme's rule colour, and the same rule recoloured for a new theme.
QWidget* makeRule(const Theme& theme, QWidget* parent);
void recolorRule(QWidget* rule, const Theme& theme);
// Makes `view` a popover's content `width` points wide, its parts stacked without gaps.
QVBoxLayout* makePopoverColumn(QWidget* view, int width);
// A popover content's size: its fixed width and the height its column needs at that width.
QSize popoverSizeHint(const QWidget* view, int width);
// Fills the view with the popover background of the theme.
void paintPopoverBackground(QWidget* view, const Theme& theme);
// The last component of a folder path, a trailing slash ignored.
QString lastPathComponent(const std::string& path);
// Lets a label draw its text in `color` whatever the application palette says.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace CrewViewStyle

} // namespace kelvra
