#include "RecycleViews/RecycleContextChip.h"

#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/SymbolIcon.h"
#include "Memory/MemoryModel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kelvra {

namespace {

constexpr double kHeight = 18;
constexpr double kPadding = 5;
constexpr double kIconPoints = 9;
constexpr double kGap = 3;

QFont labelFont() { return DesignPaint::font(9.5, QFont::DemiBold, true); }

} // namespace

RecycleContextChip::RecycleContextChip(MemoryModel& memory, Uuid paneID, std::int64_t thresholdTokens, Theme theme,
                                       QWidget* parent)
    : QAbstractButton(parent), m_memory(&memory), m_paneID(paneID), m_threshold(thresholdTokens),
      m_theme(std::move(theme)) {
    setObjectName(QStringLiteral("recycleContextChip"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&memory, &MemoryModel::contextEstimatesChanged, this, &RecycleContextChip::refresh);
    connect(&memory, &MemoryModel::recyclingPaneIDsChanged, this, &RecycleContextChip::refresh);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_memory)
            m_memory->recycleContext(m_paneID);
    });
    refresh();
}

void RecycleContextChip::setThresholdTokens(std::int64_t tokens) {
    m_threshold = tokens;
    refresh();
}

void RecycleContextChip::setTheme(Theme theme) {
    m_theme = std::move(theme);
    update();
}

bool RecycleContextChip::shouldShow() const {
    if (!m_memory)
        return false;
    const auto& estimates = m_memory->contextEstimates();
    const auto found = estimates.find(m_paneID);
    return found != estimates.end() && found->second.tokens >= m_threshold;
}

void RecycleContextChip::refresh() {
    if (!shouldShow()) {
        setVisible(false);
        return;
    }
    const std::int64_t tokens = m_memory->contextEstimates().at(m_paneID).tokens;
    m_label = QString::fromStdString(MemoryModel::tokenCountLabel(tokens));
    setToolTip(QStringLiteral("Context is ~") + m_label +
               QStringLiteral(" tokens \u2014 every message re-reads all of it. Click to recycle: distill this session, "
                              "clear the agent, and stage a fresh briefing."));
    setAccessibleName(QStringLiteral("Recycle context, ~") + m_label + QStringLiteral(" tokens"));
    setEnabled(!m_memory->recyclingPaneIDs().contains(m_paneID));
    updateGeometry();
    setVisible(true);
    update();
}

QSize RecycleContextChip::sizeHint() const {
    const double width = kPadding + kIconPoints + kGap + QFontMetricsF(labelFont()).horizontalAdvance(m_label) + kPadding;
    return {int(std::ceil(width)), int(kHeight)};
}

void RecycleContextChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    const Color& yellow = m_theme.ansiNormal[3];
    const QRectF frame(0, (height() - kHeight) / 2, width(), kHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DesignPaint::withOpacity(yellow, 0.14));
    painter.drawRoundedRect(frame, kHeight / 2, kHeight / 2);
    const QRectF icon(frame.left() + kPadding, frame.center().y() - kIconPoints / 2, kIconPoints, kIconPoints);
    SymbolIcon::paint(painter, icon, QStringLiteral("arrow.3.trianglepath"), kIconPoints, yellow.toQColor());
    painter.setFont(labelFont());
    painter.setPen(yellow.toQColor());
    painter.drawText(QRectF(icon.right() + kGap, frame.top(), frame.right() - icon.right() - kGap, kHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

} // namespace kelvra

#include "moc_RecycleContextChip.cpp"
