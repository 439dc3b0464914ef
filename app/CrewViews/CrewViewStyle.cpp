#include "CrewViews/CrewViewStyle.h"

#include <QPalette>
#include <QWidget>

#include "DesignSystem/DesignPaint.h"

namespace kelvra::CrewViewStyle {

QColor popoverBackground(const Theme& theme) {
    const Color toward = theme.isDark ? Color::white() : Color::black();
    return theme.background.mixed(toward, theme.isDark ? 0.07 : 0.03).toQColor();
}

QColor neutralTint(const Theme& theme, double scale) {
    return DesignPaint::neutral(theme, (theme.isDark ? 0.08 : 0.07) * scale);
}

QColor ruleColor(const Theme& theme) { return DesignPaint::neutral(theme, theme.isDark ? 0.07 : 0.08); }

QString roleGlyph(const CrewMember& member) {
    if (member.role == CrewRole::orchestrator)
        return QStringLiteral("crown.fill");
    return member.worktree ? QStringLiteral("arrow.triangle.branch") : QStringLiteral("person.2.fill");
}

QWidget* makeRule(const Theme& theme, QWidget* parent) {
    auto* rule = new QWidget(parent);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, ruleColor(theme));
    rule->setPalette(palette);
    return rule;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace kelvra::CrewViewStyle
