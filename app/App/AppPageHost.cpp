#include "App/AppPageHost.h"

#include <QPainter>
#include <QVBoxLayout>

#include "App/ShellText.h"
#include "AppModel/AppModel.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SymbolIcon.h"

namespace kelvra {

using ShellText::fromView;

// The dashboard, Claude chat, routines, Mission Control, plugins and skills views join here,
// each made for its page with what it is given.
AppPageHost::AppPageHost(AppModel& app, AppPage page, QWidget* parent) : QWidget(parent), m_page(page) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new TitlePage(app.theme(), fromView(systemImage(page)), fromView(title(page)), fromView(subtitle(page)),
                           tint(page, app.theme()).toQColor());
    layout->addWidget(m_view);
}

TitlePage::TitlePage(const Theme& theme, QString symbol, QString title, QString description, QColor tint,
                     QWidget* parent)
    : QWidget(parent), m_theme(theme), m_symbol(std::move(symbol)), m_title(std::move(title)),
      m_description(std::move(description)), m_tint(tint) {
    setAccessibleName(m_title);
}

void TitlePage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    SymbolIcon::paint(painter, QRectF(centre.x() - 20, centre.y() - 64, 40, 40), m_symbol, 28, m_tint);
    painter.setFont(DesignPaint::font(20, QFont::Bold));
    painter.setPen(m_theme.foreground.toQColor());
    painter.drawText(QRectF(0, centre.y() - 16, width(), 28), Qt::AlignCenter, m_title);
    painter.setFont(DesignPaint::font(12, QFont::Normal));
    painter.setPen(DesignPaint::withOpacity(m_theme.foreground, 0.55));
    painter.drawText(QRectF(0, centre.y() + 16, width(), 20), Qt::AlignCenter, m_description);
}

} // namespace kelvra
