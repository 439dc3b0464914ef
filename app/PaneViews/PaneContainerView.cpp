#include "PaneViews/PaneContainerView.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/ShadowCache.h"
#include "PaneViews/PaneCardHost.h"
#include "PaneViews/PaneHeaderView.h"
#include "PaneViews/SubtreeEventObserver.h"

namespace kelvra {

namespace {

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

// Springs overshoot: a layer moving past an end of its range takes the nearest opacity it can.
QColor layerColor(const Color& color, double opacity) {
    return color.withOpacity(std::clamp(opacity, 0.0, 1.0)).toQColor();
}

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
    // Most refreshes change nothing the face shows: a change of the tree's weights must not
    // repaint every card of the pane tab.
    const QColor face = m_model.app().theme().background.toQColor();
    if (face != m_faceColor) {
        m_faceColor = face;
        update();
    }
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
        if (palette != notice->palette())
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
    m_face.paint(painter, rect(), cornerRadius, m_faceColor, Qt::transparent);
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
    const Theme& theme = m_model.app().theme();
    const Color ringColor = m_model.ringColor();
    LinearGradientSpec rim = theme.rimStroke(0.55);
    const bool recoloured = ringColor != m_ringColor;
    const bool restyled = recoloured || theme.background != m_background || rim != m_rim;
    m_background = theme.background;
    m_rim = std::move(rim);
    m_ringColor = ringColor;
    if (!m_shadow && m_card->parentWidget()) {
        m_shadow = new RingShadow(
            [this](QPainter& painter) {
                const double opacity = m_ring.value();
                if (opacity <= 0 || !m_card)
                    return;
                const QRectF shape = QRectF(m_card->geometry()).translated(-m_shadow->pos());
                ShadowCache::instance().drawRoundedRect(
                    painter, shape, PaneContainerView::cornerRadius,
                    {m_ringColor.withOpacity(0.4 * opacity).toQColor(), 10, {}});
            },
            m_card->parentWidget());
        placeShadow();
        m_shadow->setVisible(m_card->isVisible());
    }
    if (restyled)
        update();
    if (recoloured && m_shadow)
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
    m_chrome.paint(painter, rect(), PaneContainerView::cornerRadius,
                   {m_background.toQColor(), layerColor(m_background, m_inactive.value()),
                    layerColor(m_background, m_dragged.value()), m_rim});

    // Output streaming inside the card repaints it under the changed text only, clear of the
    // ring: its gradient stroke would be clipped away entirely.
    const double ring = m_ring.value();
    const double edge = PaneContainerView::cornerRadius + 2;
    const bool touchesRing = !QRectF(rect()).adjusted(edge, edge, -edge, -edge).contains(QRectF(event->rect()));
    if (ring > 0 && touchesRing) {
        const QRectF bounds(rect());
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
        gradient.setColorAt(0, layerColor(m_ringColor, 0.95 * ring));
        gradient.setColorAt(1, layerColor(m_ringColor, 0.6 * ring));
        painter.setRenderHint(QPainter::Antialiasing);
        DesignPaint::strokeInside(painter, bounds, PaneContainerView::cornerRadius, 2, gradient);
    }
}

} // namespace kelvra

#include "moc_PaneContainerView.cpp"
