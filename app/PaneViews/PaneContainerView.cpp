#include "PaneViews/PaneContainerView.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/ShadowCache.h"
#include "PaneViews/PaneCardHost.h"
#include "PaneViews/PaneHeaderView.h"
#include "PaneViews/SubtreeEventObserver.h"

namespace kelvra {

namespace {

QPainterPath cardShape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, PaneContainerView::cornerRadius, PaneContainerView::cornerRadius);
    return path;
}

QBrush gradientBrush(const LinearGradientSpec& spec, const QRectF& rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    const std::size_t count = spec.stops.size();
    for (std::size_t i = 0; i < count; ++i)
        gradient.setColorAt(count == 1 ? 0 : double(i) / double(count - 1), spec.stops[i].toQColor());
    return gradient;
}

// The ring's shadow, behind the card in the host's margin.
class RingShadow final : public QWidget {
public:
    RingShadow(std::function<void(QPainter&)> paint, QWidget* parent)
        : QWidget(parent), m_paint(std::move(paint)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_paint(painter);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

constexpr double tapSlop = 4;

} // namespace

PaneContainerView::PaneContainerView(AppModel& app, const PaneCardRequest& request,
                                     std::shared_ptr<const PaneCardMounts> mounts, QWidget* parent)
    : QWidget(parent), m_mounts(std::move(mounts)),
      m_model(app, request.workspace, request.leaf, *m_mounts, &request.dragController) {
    PaneActivationKey.write(this, m_model.activation());
    m_header = new PaneHeaderView(m_model, request.dragController, request.withStructuralAnimation, this);
    m_contentArea = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(m_contentArea);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    m_frame = new PaneCardFrame(m_model, this);

    WorkspaceTab& tab = request.workspace;
    for (auto signal : {&WorkspaceTab::paneTabsChanged, &WorkspaceTab::activePaneTabIndexChanged,
                        &WorkspaceTab::borderColorIndexChanged, &WorkspaceTab::colorIndexChanged,
                        &WorkspaceTab::groupIDChanged, &WorkspaceTab::customTitleChanged})
        connect(&tab, signal, this, &PaneContainerView::refresh);
    for (auto signal : {&AppModel::themeChanged, &AppModel::settingsChanged, &AppModel::groupsChanged,
                        &AppModel::agentStateGenerationChanged, &AppModel::paneTitleGenerationChanged,
                        &AppModel::paneAgentMenuPaneIDChanged})
        connect(&app, signal, this, &PaneContainerView::refresh);
    connect(&app.agentAccounts(), &AgentAccountsModel::stateChanged, this, &PaneContainerView::refresh);
    connect(&request.dragController, &PaneDragController::dragChanged, this, &PaneContainerView::refresh);
    if (m_mounts->observe)
        m_mountConnections = m_mounts->observe(this, [this] { refresh(); });

    new SubtreeEventObserver(this, [this](QObject*, QEvent* event) { observeTap(event); });
    refresh();
    m_frame->finishAnimations();
}

PaneContainerView::~PaneContainerView() {
    // What follows announces changes this card no longer wants to hear of.
    m_model.tab().disconnect(this);
    m_model.app().disconnect(this);
    m_model.app().agentAccounts().disconnect(this);
    for (const QMetaObject::Connection& connection : m_mountConnections)
        QObject::disconnect(connection);
    if (PaneDragController* controller = m_model.dragController())
        controller->disconnect(this);
    // A drag of this pane ends with its card (the header's drag resets the controller), and so
    // does the pane's agent menu.
    delete m_header;
    if (m_model.isAgentMenuOpen())
        m_model.app().setPaneAgentMenuPaneID(std::nullopt);
}

PaneCardFactory PaneContainerView::factory(AppModel& app, std::shared_ptr<const PaneCardMounts> mounts) {
    return [&app, mounts](const PaneCardRequest& request) -> QWidget* {
        return new PaneContainerView(app, request, mounts);
    };
}

void PaneContainerView::refresh() {
    m_header->refresh();
    refreshContent();
    m_frame->refresh();
    update();
}

void PaneContainerView::refreshContent() {
    const PaneContentChoice choice = m_model.content();
    const bool focused = m_model.isFocused();
    if (!m_hasChoice || choice != m_choice || !m_contentView) {
        delete m_contentView;
        m_setContentFocused = {};
        m_contentFocused.reset();
        m_choice = choice;
        m_hasChoice = true;
        QWidget* view = nullptr;
        if (choice.form == PaneContentChoice::Form::view) {
            const auto& make = m_mounts->contentViews.at(m_model.leaf().kind);
            PaneContentView made =
                make({m_model.app(), m_model.tab(), m_model.leaf().id, focused, m_contentArea});
            view = made.widget;
            m_setContentFocused = std::move(made.setPaneFocused);
            m_contentFocused = focused;
        } else if (choice.form == PaneContentChoice::Form::notice) {
            auto* notice = new QLabel(choice.notice, m_contentArea);
            notice->setTextFormat(Qt::PlainText);
            notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            notice->setContentsMargins(12, 10, 12, 10);
            view = notice;
        }
        if (!view)
            view = new QWidget(m_contentArea);
        m_contentView = view;
        m_contentArea->layout()->addWidget(view);
        view->show();
        m_frame->raise();
    }
    if (auto* notice = qobject_cast<QLabel*>(m_contentView.data())) {
        QPalette palette = notice->palette();
        palette.setColor(QPalette::WindowText, m_model.app().theme().foreground.withOpacity(0.55).toQColor());
        notice->setPalette(palette);
    }
    if (m_setContentFocused && m_contentFocused != focused) {
        m_contentFocused = focused;
        m_setContentFocused(focused);
    }
}

void PaneContainerView::layoutParts() {
    m_header->setGeometry(0, 0, width(), PaneHeaderView::height);
    m_contentArea->setGeometry(0, PaneHeaderView::height, width(),
                               std::max(0, height() - PaneHeaderView::height));
    m_frame->setGeometry(rect());
    m_frame->raise();
}

void PaneContainerView::resizeEvent(QResizeEvent*) {
    layoutParts();
}

void PaneContainerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The frame draws the rim over the face.
    m_face.paint(painter, rect(), cornerRadius, m_model.app().theme().background.toQColor(), Qt::transparent);
}

void PaneContainerView::observeTap(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            m_tapStart = mouse->globalPosition();
        break;
    }
    case QEvent::MouseButtonRelease: {
        // A tap anywhere in the card, whoever handles it, focuses the pane; a drag does not.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !m_tapStart)
            break;
        const QPointF moved = mouse->globalPosition() - *m_tapStart;
        m_tapStart.reset();
        if (std::hypot(moved.x(), moved.y()) < tapSlop)
            m_model.activation().action();
        break;
    }
    default:
        break;
    }
}

PaneCardFrame::PaneCardFrame(const PaneCardModel& model, QWidget* card)
    : QWidget(card), m_model(model), m_card(card), m_inactive(DS::hover(), 0, this),
      m_dragged(DS::hover(), 0, this), m_ring(DS::hover(), 0, this) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (SpringValue* value : {&m_inactive, &m_dragged, &m_ring})
        connect(value, &SpringValue::changed, this, [this] {
            update();
            if (m_shadow)
                m_shadow->update();
        });
    card->installEventFilter(this);
}

PaneCardFrame::~PaneCardFrame() {
    delete m_shadow;
}

void PaneCardFrame::refresh() {
    m_inactive.setTarget(m_model.inactiveDimming());
    m_dragged.setTarget(m_model.dragDimming());
    m_ring.setTarget(m_model.showsFocusRing() ? 1 : 0);
    if (!m_shadow && m_card->parentWidget()) {
        m_shadow = new RingShadow(
            [this](QPainter& painter) {
                const double opacity = m_ring.value();
                if (opacity <= 0 || !m_card)
                    return;
                const QRectF shape = QRectF(m_card->geometry()).translated(-m_shadow->pos());
                ShadowCache::instance().drawRoundedRect(
                    painter, shape, PaneContainerView::cornerRadius,
                    {m_model.ringColor().withOpacity(0.4 * opacity).toQColor(), 10, {}});
            },
            m_card->parentWidget());
        placeShadow();
        m_shadow->setVisible(m_card->isVisible());
    }
    update();
    if (m_shadow)
        m_shadow->update();
}

void PaneCardFrame::finishAnimations() {
    for (SpringValue* value : {&m_inactive, &m_dragged, &m_ring})
        value->snapTo(value->target());
}

void PaneCardFrame::placeShadow() {
    if (!m_shadow)
        return;
    const int margin = PaneCardHost::cardInset;
    m_shadow->setGeometry(m_card->geometry().adjusted(-margin, -margin, margin, margin));
    m_shadow->stackUnder(m_card);
}

bool PaneCardFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_card) {
        switch (event->type()) {
        case QEvent::ParentChange:
            delete m_shadow;
            refresh();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            placeShadow();
            break;
        case QEvent::Show:
            if (m_shadow)
                m_shadow->show();
            placeShadow();
            break;
        case QEvent::Hide:
            if (m_shadow)
                m_shadow->hide();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PaneCardFrame::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = m_model.app().theme();
    const QRectF bounds(rect());
    // Output streaming inside the card repaints it under the changed text only, away from its
    // corners and rims: their paths (a path subtraction each) would be clipped away entirely.
    const double edge = PaneContainerView::cornerRadius + 1;
    const bool touchesEdges = !bounds.adjusted(edge, edge, -edge, -edge).contains(QRectF(event->rect()));

    if (touchesEdges) {
        QPainterPath corners;
        corners.addRect(bounds);
        painter.fillPath(corners.subtracted(cardShape(bounds)), theme.background.toQColor());
    }

    // The dimming layers fill the whole card at every repaint: sliced faces, not paths.
    const double dim = m_inactive.value();
    if (dim > 0)
        m_inactiveFace.paint(painter, rect(), PaneContainerView::cornerRadius,
                             theme.background.withOpacity(dim).toQColor(), Qt::transparent);
    const double dragged = m_dragged.value();
    if (dragged > 0)
        m_draggedFace.paint(painter, rect(), PaneContainerView::cornerRadius,
                            theme.background.withOpacity(dragged).toQColor(), Qt::transparent);

    if (!touchesEdges)
        return;
    const QRectF rim = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(gradientBrush(theme.rimStroke(0.55), bounds), 1));
    painter.drawRoundedRect(rim, PaneContainerView::cornerRadius - 0.5,
                            PaneContainerView::cornerRadius - 0.5);

    const double ring = m_ring.value();
    if (ring > 0) {
        const Color color = m_model.ringColor();
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
        gradient.setColorAt(0, color.withOpacity(0.95 * ring).toQColor());
        gradient.setColorAt(1, color.withOpacity(0.6 * ring).toQColor());
        const QRectF inner = bounds.adjusted(1, 1, -1, -1);
        painter.setPen(QPen(QBrush(gradient), 2));
        painter.drawRoundedRect(inner, PaneContainerView::cornerRadius - 1,
                                PaneContainerView::cornerRadius - 1);
    }
}

} // namespace kelvra

#include "moc_PaneContainerView.cpp"
