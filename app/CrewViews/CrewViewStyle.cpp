#include "CrewViews/CrewViewStyle.h"

#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include <filesystem>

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
    recolorRule(rule, theme);
    return rule;
}

void recolorRule(QWidget* rule, const Theme& theme) {
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, ruleColor(theme));
    rule->setPalette(palette);
}

QVBoxLayout* makePopoverColumn(QWidget* view, int width) {
    view->setFixedWidth(width);
    view->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

QSize popoverSizeHint(const QWidget* view, int width) {
    const QLayout* column = view->layout();
    if (!column)
        return {width, 0};
    // Wrapped texts would otherwise ask for the width of their longest line.
    return {width, column->hasHeightForWidth() ? column->heightForWidth(width) : column->sizeHint().height()};
}

void paintPopoverBackground(QWidget* view, const Theme& theme) {
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, popoverBackground(theme));
    view->setPalette(palette);
}

QString lastPathComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return QString::fromStdString(std::filesystem::path(trimmed).filename().string());
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace kelvra::CrewViewStyle
