#include "DesignSystem/GlassPanel.h"

#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

// Draws the rim above whatever the content paints; the pointer passes through it.
class GlassPanel::Rim final : public QWidget {
public:
    explicit Rim(GlassPanel* panel) : QWidget(panel), m_panel(panel) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        GlassPanel::paintRim(painter, m_panel->panelRect().translated(-pos()), m_panel->m_theme,
                             m_panel->m_cornerRadius, m_panel->m_rimEmphasis);
    }

private:
    GlassPanel* m_panel;
};

namespace {

// The frosted base standing in for a blurred material: the backdrop shows through, softened.
QColor materialFill(const Theme& theme) {
    return withOpacity(theme.background.mixed(theme.isDark ? Color::black() : Color::white(), 0.3), 0.3);
}

} // namespace

GlassPanel::GlassPanel(Theme theme, double cornerRadius, double rimEmphasis, QWidget* parent)
    : QWidget(parent), m_theme(std::move(theme)), m_cornerRadius(cornerRadius), m_rimEmphasis(rimEmphasis) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(shadowMargins());
    layout->setSpacing(0);
    m_rim = new Rim(this);
}

Color GlassPanel::panelTint(const Theme& theme) {
    return theme.isDark ? theme.background.mixed(Color::white(), 0.07) : theme.background.mixed(Color::black(), 0.03);
}

std::pair<ShadowSpec, ShadowSpec> GlassPanel::shadows(const Theme& theme) {
    const double s = theme.isDark ? 0.5 : 0.18;
    return {ShadowSpec{QColor::fromRgbF(0, 0, 0, static_cast<float>(s)), 32, QPointF(0, 14)},
            ShadowSpec{QColor::fromRgbF(0, 0, 0, static_cast<float>(s * 0.6)), 4, QPointF(0, 1)}};
}

QMargins GlassPanel::shadowMargins() {
    // Enough for the wide shadow's visible part; its faintest tail is cut.
    return {28, 16, 28, 40};
}

QRectF GlassPanel::panelRect() const {
    return QRectF(rect()).marginsRemoved(QMarginsF(shadowMargins()));
}

void GlassPanel::setContent(QWidget* content) {
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content)
        layout()->addWidget(content);
    m_rim->raise();
}

void GlassPanel::paintBackground(QPainter& painter, const QRectF& panel, const Theme& theme, double cornerRadius) {
    const auto [wide, tight] = shadows(theme);
    // Shadows are cast by the panel's outline only: the panel is translucent, and a shadow
    // showing through it would darken it.
    QPainterPath outside;
    outside.addRect(panel.adjusted(-64, -64, 64, 64));
    QPainterPath shape;
    shape.addRoundedRect(panel, cornerRadius, cornerRadius);
    painter.save();
    painter.setClipPath(outside.subtracted(shape));
    ShadowCache::instance().drawRoundedRect(painter, panel, cornerRadius, wide);
    ShadowCache::instance().drawRoundedRect(painter, panel, cornerRadius, tight);
    painter.restore();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(materialFill(theme));
    painter.drawRoundedRect(panel, cornerRadius, cornerRadius);
    painter.setBrush(withOpacity(panelTint(theme), 0.72));
    painter.drawRoundedRect(panel, cornerRadius, cornerRadius);
    painter.restore();
}

void GlassPanel::paintRim(QPainter& painter, const QRectF& panel, const Theme& theme, double cornerRadius,
                          double rimEmphasis) {
    strokeInside(painter, panel, cornerRadius, 1.0, DesignPaint::vertical(panel, theme.rimStroke(rimEmphasis)));
}

void GlassPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackground(painter, panelRect(), m_theme, m_cornerRadius);
}

void GlassPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_rim->setGeometry(rect());
    m_rim->raise();
}

void GlassPanel::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (event->added() && m_rim && event->child() != m_rim)
        m_rim->raise();
}

GlassPanel* glassPanel(QWidget* content, const Theme& theme, double cornerRadius, double rim) {
    auto* panel = new GlassPanel(theme, cornerRadius, rim);
    panel->setContent(content);
    return panel;
}

} // namespace kelvra

#include "moc_GlassPanel.cpp"
