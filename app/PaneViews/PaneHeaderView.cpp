#include "PaneViews/PaneHeaderView.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "DesignSystem/ButtonLabelPainter.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/SpringValue.h"
#include "PaneViews/PaneAccountChip.h"
#include "PaneViews/PaneAgentMenuAnchor.h"
#include "PaneViews/PaneDragGrip.h"
#include "PaneViews/PaneHeaderDrag.h"
#include "PaneViews/PaneHeaderIconButton.h"
#include "PaneViews/PaneNewAgentButton.h"
#include "PaneViews/SubtreeEventObserver.h"

namespace kelvra {

namespace {

// The contrast tint of headers and pressed backgrounds: white at 8 % on dark, black at 7 % on light.
Color contrastTint(bool dark) {
    return dark ? Color::grey(1).withOpacity(0.08) : Color::grey(0).withOpacity(0.07);
}

QFont headerFont(const QFont& base, double points, QFont::Weight weight) {
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

} // namespace

// The agent's status: a 6-point dot.
class PaneStatusDot final : public QWidget {
public:
    explicit PaneStatusDot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }
    void setColor(const QColor& color) {
        if (color == m_color)
            return;
        m_color = color;
        update();
    }
    const QColor& color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

// The pane's title on one line, cut short with an ellipsis where the header runs out of room.
// Program-given titles are plain text. A double-click asks for a rename.
class PaneHeaderTitle final : public QWidget {
public:
    PaneHeaderTitle(std::function<void()> onDoubleClick, QWidget* parent)
        : QWidget(parent), m_onDoubleClick(std::move(onDoubleClick)) {
        setFont(headerFont(font(), 12, QFont::Medium));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setTitle(const QString& text, const QColor& color) {
        if (text == m_text && color == m_color)
            return;
        m_text = text;
        m_color = color;
        updateGeometry();
        update();
    }
    const QString& text() const { return m_text; }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(m_text) + 2, fontMetrics().height()};
    }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(m_color);
        const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_onDoubleClick();
    }

private:
    std::function<void()> m_onDoubleClick;
    QString m_text;
    QColor m_color;
};

PaneHeaderFade::PaneHeaderFade(QWidget* widget)
    : QObject(widget), m_widget(widget), m_opacity(DS::hover(), 1, this) {
    m_shown = !widget->isHidden();
    connect(&m_opacity, &SpringValue::changed, this, [this] {
        if (m_effect)
            m_effect->setOpacity(std::clamp(m_opacity.value(), 0.0, 1.0));
    });
    connect(&m_opacity, &SpringValue::settled, this, &PaneHeaderFade::settle);
}

double PaneHeaderFade::opacity() const {
    if (m_widget->isHidden())
        return 0;
    return m_effect ? std::clamp(m_opacity.value(), 0.0, 1.0) : 1.0;
}

void PaneHeaderFade::setShown(bool shown, bool animated) {
    if (shown == m_shown)
        return;
    m_shown = shown;
    QWidget* parent = m_widget->parentWidget();
    // Off screen there is nothing to watch: jump.
    if (!animated || !parent || !parent->isVisible()) {
        m_opacity.snapTo(shown ? 1 : 0);
        settle();
        return;
    }
    // Snapping settles, which drops the effect: snap before the effect is made.
    if (shown && m_widget->isHidden())
        m_opacity.snapTo(0);
    if (!m_effect) {
        m_effect = new QGraphicsOpacityEffect(m_widget);
        m_widget->setGraphicsEffect(m_effect);
    }
    m_effect->setOpacity(std::clamp(m_opacity.value(), 0.0, 1.0));
    if (shown)
        m_widget->show();
    m_opacity.setTarget(shown ? 1 : 0);
}

void PaneHeaderFade::settle() {
    // At rest the widget paints as itself.
    if (m_effect)
        m_widget->setGraphicsEffect(nullptr);
    m_widget->setVisible(m_shown);
}

void PaneRenameField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit committed();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

PaneHeaderView::PaneHeaderView(PaneCardModel& model, PaneDragController& dragController,
                               StructuralAnimation animated, QWidget* parent)
    : QWidget(parent), m_model(model),
      m_drag(std::make_unique<PaneHeaderDrag>(model.app(), model.tab(), dragController, model.leaf().id,
                                              std::move(animated))) {
    setFixedHeight(height);
    setAttribute(Qt::WA_Hover);
    const Theme& theme = m_model.app().theme();
    const Uuid pane = m_model.leaf().id;
    AppModel& app = m_model.app();

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 0, 12, 0);
    m_row->setSpacing(8);

    m_dot = new PaneStatusDot(this);
    m_row->addWidget(m_dot);
    m_callsign = new QLabel(this);
    m_callsign->setTextFormat(Qt::PlainText);
    m_callsign->setFont(headerFont(font(), 11, QFont::DemiBold));
    m_row->addWidget(m_callsign);
    m_crewBadgeSlot = makeSlot();
    m_crewMailSlot = makeSlot();
    m_accountSlot = makeSlot();

    m_title = new PaneHeaderTitle([this] { startRename(); }, this);
    m_row->addWidget(m_title);
    m_renameField = new PaneRenameField(this);
    m_renameField->setFrame(false);
    m_renameField->setMaximumWidth(240);
    m_renameField->setFont(headerFont(font(), 12, QFont::Normal));
    m_renameField->hide();
    m_row->addWidget(m_renameField);
    connect(m_renameField, &PaneRenameField::committed, this, &PaneHeaderView::commitRename);
    connect(m_renameField, &PaneRenameField::cancelled, this, &PaneHeaderView::cancelRename);
    m_row->addStretch(1);

    m_cloudSlot = makeSlot();
    m_checkpointSlot = makeSlot();
    m_recycleSlot = makeSlot();

    const auto iconButton = [&](const char* symbol, PaneHeaderGlyph glyph, const QString& tooltip,
                                QWidget* parent) {
        auto* button = new PaneHeaderIconButton(theme, QString::fromUtf8(symbol), glyph, parent);
        button->setToolTip(tooltip);
        button->setFocusPolicy(Qt::NoFocus);
        qobject_cast<QHBoxLayout*>(parent->layout())->addWidget(button);
        return button;
    };
    m_chat = iconButton("bubble.left.and.bubble.right", {9, QFont::DemiBold}, QStringLiteral("Chat about this session"), this);
    m_chatFade = new PaneHeaderFade(m_chat);
    m_controlGroup = new QWidget(this);
    auto* group = new QHBoxLayout(m_controlGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(8);
    m_row->addWidget(m_controlGroup);
    m_groupFade = new PaneHeaderFade(m_controlGroup);
    connect(m_chat, &QAbstractButton::clicked, this, [this, pane] {
        if (m_model.mounts().openPaneChat)
            m_model.mounts().openPaneChat(pane);
    });
    m_maximize = iconButton("arrow.up.left.and.arrow.down.right", {9, QFont::Bold}, {}, m_controlGroup);
    connect(m_maximize, &QAbstractButton::clicked, this, [&app, pane] { app.toggleMaximizePane(pane); });
    m_newAgent = new PaneNewAgentButton(theme, m_controlGroup);
    m_newAgent->setToolTip(QStringLiteral("New agent pane"));
    m_newAgent->setFocusPolicy(Qt::NoFocus);
    publishPaneAgentMenuAnchor(m_newAgent, pane);
    group->addWidget(m_newAgent);
    connect(m_newAgent, &QAbstractButton::clicked, this, [this, &app, pane] {
        const PaneDragController* controller = m_model.dragController();
        const QSizeF grid =
            controller ? QSizeF(controller->gridSize().width, controller->gridSize().height) : QSizeF();
        app.togglePaneAgentMenu(pane, grid);
    });
    m_optionsSlot = makeSlot(m_controlGroup);
    m_close = iconButton("xmark", {9, QFont::Bold}, QStringLiteral("Close pane (Alt skips confirmation)"), m_controlGroup);
    connect(m_close, &QAbstractButton::clicked, this, [&app, pane] { app.requestClosePane(pane); });

    const PaneCardMounts& mounts = m_model.mounts();
    if (mounts.crewMailButton)
        fillSlot(m_crewMailSlot, mounts.crewMailButton(pane, m_crewMailSlot));
    if (mounts.cloudChip)
        fillSlot(m_cloudSlot, mounts.cloudChip(pane, m_cloudSlot));
    if (mounts.checkpointButton)
        fillSlot(m_checkpointSlot, mounts.checkpointButton(pane, m_checkpointSlot));
    if (mounts.optionsButton)
        fillSlot(m_optionsSlot, mounts.optionsButton(pane, [this] { startRename(); }, m_optionsSlot));

    // The controls the plan lets in and drops fade as it changes.
    for (QWidget* governed : {static_cast<QWidget*>(m_callsign), m_crewBadgeSlot, m_crewMailSlot, m_accountSlot,
                              m_cloudSlot, m_checkpointSlot, m_recycleSlot, static_cast<QWidget*>(m_maximize),
                              static_cast<QWidget*>(m_newAgent), m_optionsSlot})
        new PaneHeaderFade(governed);

    // Made last of the strip's widgets, so it lies over the row without being raised (raising
    // repaints it, and the header is refreshed at every change of the pane tab).
    m_grip = new PaneDragGrip(theme, this);
    m_grip->hide();
    new SubtreeEventObserver(this,
                             [this](QObject* watched, QEvent* event) { observePointer(watched, event); });
    refresh();
}

PaneHeaderView::~PaneHeaderView() = default;

QWidget* PaneHeaderView::makeSlot(QWidget* parent) {
    auto* slot = new QWidget(parent ? parent : this);
    auto* layout = new QHBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    slot->hide();
    if (parent)
        qobject_cast<QHBoxLayout*>(parent->layout())->addWidget(slot);
    else
        m_row->addWidget(slot);
    return slot;
}

void PaneHeaderView::fillSlot(QWidget* slot, QWidget* view) {
    QLayoutItem* old = nullptr;
    while ((old = slot->layout()->takeAt(0))) {
        delete old->widget();
        delete old;
    }
    if (view) {
        slot->layout()->addWidget(view);
        view->show();
    }
}

QWidget* PaneHeaderView::mountSlot(PaneHeaderControl control) const {
    switch (control) {
    case PaneHeaderControl::crew:
        return m_crewBadgeSlot;
    case PaneHeaderControl::crewMail:
        return m_crewMailSlot;
    case PaneHeaderControl::account:
        return m_accountSlot;
    case PaneHeaderControl::cloud:
        return m_cloudSlot;
    case PaneHeaderControl::checkpoints:
        return m_checkpointSlot;
    case PaneHeaderControl::recycle:
        return m_recycleSlot;
    case PaneHeaderControl::kebab:
        return m_optionsSlot;
    default:
        return nullptr;
    }
}

void PaneHeaderView::observePointer(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return;
    if (!watched->isWidgetType())
        return;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // An event a child ignores passes through here again on its way up; the drag's steps are
    // idempotent for the same point, so seeing it twice changes nothing.
    const QPointF point = mapFromGlobal(mouse->globalPosition());
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
        m_drag->press(point);
    else if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton))
        m_drag->move(point);
    else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
        m_drag->release(point);
}

void PaneHeaderView::enterEvent(QEnterEvent*) {
    m_hovered = true;
    refresh();
}

void PaneHeaderView::leaveEvent(QEvent*) {
    m_hovered = false;
    refresh();
}

QString PaneHeaderView::titleText() const {
    return m_title->text();
}

QWidget* PaneHeaderView::titleView() const {
    return m_title;
}

std::optional<QColor> PaneHeaderView::dotColor() const {
    if (m_dot->isHidden())
        return std::nullopt;
    return m_dot->color();
}

QWidget* PaneHeaderView::controlWidget(PaneHeaderControl control) const {
    switch (control) {
    case PaneHeaderControl::callsign:
        return m_callsign;
    case PaneHeaderControl::chat:
        return m_chat;
    case PaneHeaderControl::maximize:
        return m_maximize;
    case PaneHeaderControl::newAgent:
        return m_newAgent;
    case PaneHeaderControl::close:
        return m_controlGroup;
    default:
        return mountSlot(control);
    }
}

double PaneHeaderView::controlOpacity(PaneHeaderControl control) const {
    const QWidget* widget = controlWidget(control);
    const auto* fade = widget->findChild<PaneHeaderFade*>(QString(), Qt::FindDirectChildrenOnly);
    return fade ? fade->opacity() : double(!widget->isHidden());
}

bool PaneHeaderView::isFading() const {
    const auto fades = findChildren<PaneHeaderFade*>();
    return std::any_of(fades.begin(), fades.end(), [](const PaneHeaderFade* fade) { return fade->isMoving(); });
}

void PaneHeaderView::setPresent(QWidget* widget, bool present) {
    widget->findChild<PaneHeaderFade*>(QString(), Qt::FindDirectChildrenOnly)->setShown(present, m_animateChanges);
}

bool PaneHeaderView::showsControlGroup() const {
    return m_groupFade->isShown();
}

bool PaneHeaderView::showsChat() const {
    return m_chatFade->isShown();
}

void PaneHeaderView::startRename() {
    m_renameField->setText(m_model.renameSeed());
    m_renaming = true;
    refresh();
    m_renameField->setFocus(Qt::OtherFocusReason);
    m_renameField->selectAll();
}

void PaneHeaderView::commitRename() {
    if (!m_renaming)
        return;
    m_renaming = false;
    m_model.app().renamePane(m_model.leaf().id, m_renameField->text().toStdString());
    refresh();
}

void PaneHeaderView::cancelRename() {
    m_renaming = false;
    refresh();
}

void PaneHeaderView::refreshStatusGroup(const PaneStatusGroup& group) {
    m_dot->setVisible(group.dot.has_value());
    if (group.dot)
        m_dot->setColor(group.dot->toQColor());
    setPresent(m_callsign, group.callsign.has_value());
    if (group.callsign) {
        m_callsign->setText(*group.callsign);
        m_callsign->setToolTip(group.callsignTooltip);
        QPalette palette = m_callsign->palette();
        palette.setColor(QPalette::WindowText, group.callsignColor.toQColor());
        m_callsign->setPalette(palette);
    }

    const PaneCardMounts& mounts = m_model.mounts();
    const Uuid pane = m_model.leaf().id;
    const bool dormant = group.form == PaneStatusGroup::Form::dormantCrew;
    if (group.showsCrewBadge && mounts.crewBadge && m_crewBadgeDormant != dormant) {
        fillSlot(m_crewBadgeSlot, mounts.crewBadge(pane, dormant, m_crewBadgeSlot));
        m_crewBadgeDormant = dormant;
    }
    setPresent(m_crewBadgeSlot, group.showsCrewBadge && m_crewBadgeDormant.has_value());
    // A member seated after the card was made gets its mail button on the first refresh that
    // shows mail.
    if (group.showsCrewMail && mounts.crewMailButton && m_crewMailSlot->layout()->count() == 0)
        fillSlot(m_crewMailSlot, mounts.crewMailButton(pane, m_crewMailSlot));
    setPresent(m_crewMailSlot, group.showsCrewMail && mounts.crewMailButton);

    const std::optional<PaneAgentAccount> account =
        group.showsAccount ? m_model.agentAccount() : std::nullopt;
    if (account && account != m_chipAccount) {
        m_accountChip = new PaneAccountChip(m_model.app(), pane, *account, group.accountCompact);
        m_accountChip->setFocusPolicy(Qt::NoFocus);
        fillSlot(m_accountSlot, m_accountChip);
        m_chipAccount = account;
    }
    if (m_accountChip)
        m_accountChip->setCompact(group.accountCompact);
    setPresent(m_accountSlot, account.has_value());
}

void PaneHeaderView::refreshMounts(bool terminal) {
    const PaneCardMounts& mounts = m_model.mounts();
    const bool revealed = m_hovered || m_focused;
    const bool showsCloud = m_plan.visible.contains(PaneHeaderControl::cloud) && mounts.cloudChip;
    if (showsCloud && mounts.updateCloudChip && m_cloudSlot->layout()->count() > 0)
        mounts.updateCloudChip(m_cloudSlot->layout()->itemAt(0)->widget(), revealed,
                               m_plan.compact.contains(PaneHeaderControl::cloud));
    setPresent(m_cloudSlot, showsCloud);
    setPresent(m_checkpointSlot, m_plan.visible.contains(PaneHeaderControl::checkpoints) && mounts.checkpointButton);

    // The chip is placed while the pane is not nudging, or while the plan keeps it; it draws
    // itself only while the estimate is over the threshold.
    const AppSettings& settings = m_model.app().settings();
    const std::optional<std::int64_t> threshold = MemoryModel::recycleChipThreshold(settings);
    const bool placesRecycle = terminal && threshold && mounts.recycleChip &&
                               (m_plan.visible.contains(PaneHeaderControl::recycle) || !m_model.isRecycleNudging());
    if (placesRecycle && m_recycleSlot->layout()->count() == 0)
        fillSlot(m_recycleSlot, mounts.recycleChip(m_model.leaf().id, *threshold, m_recycleSlot));
    setPresent(m_recycleSlot, placesRecycle && m_recycleSlot->layout()->count() > 0);
}

void PaneHeaderView::refresh() {
    const Theme& theme = m_model.app().theme();
    m_focused = m_model.isFocused();
    // The strip itself shows only the theme's tint; the controls repaint themselves as they change.
    if (theme.isDark != m_isDark) {
        m_isDark = theme.isDark;
        update();
    }
    PaneHeaderPlan plan = m_model.plan(width());
    // Only what the hover or the new plan brings in or takes out fades; the rest follows the
    // model at once.
    m_animateChanges = plan != m_plan || m_hovered != m_drawnHover;
    m_plan = std::move(plan);
    m_drawnHover = m_hovered;
    const bool terminal = m_model.leaf().kind == PaneKind::terminal;

    refreshStatusGroup(m_model.statusGroup(m_plan));

    m_title->setVisible(!m_renaming);
    m_renameField->setVisible(m_renaming);
    m_title->setTitle(m_model.title(), theme.foreground.withOpacity(m_focused ? 0.92 : 0.55).toQColor());
    QPalette palette = m_renameField->palette();
    palette.setColor(QPalette::Text, theme.foreground.toQColor());
    palette.setColor(QPalette::Base, Qt::transparent);
    // Setting a palette resolves it again, and the header is refreshed at every change of the tree.
    if (palette != m_renameField->palette())
        m_renameField->setPalette(palette);

    refreshMounts(terminal);

    const bool revealed = m_hovered || m_focused;
    const bool chat =
        m_plan.visible.contains(PaneHeaderControl::chat) && revealed && m_model.mounts().openPaneChat;
    m_chatFade->setShown(chat);
    const bool group = revealed || m_model.isAgentMenuOpen();
    m_groupFade->setShown(group);
    const bool maximized = m_model.isMaximized();
    m_maximize->setSymbol(maximized ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                    : QStringLiteral("arrow.up.left.and.arrow.down.right"));
    m_maximize->setToolTip(maximized ? QStringLiteral("Restore pane (Ctrl+Shift+Return)")
                                     : QStringLiteral("Maximize pane (Ctrl+Shift+Return)"));
    setPresent(m_maximize, m_plan.visible.contains(PaneHeaderControl::maximize));
    m_newAgent->setOpen(m_model.isAgentMenuOpen());
    setPresent(m_newAgent, m_plan.visible.contains(PaneHeaderControl::newAgent));
    setPresent(m_optionsSlot,
               m_plan.visible.contains(PaneHeaderControl::kebab) && m_optionsSlot->layout()->count() > 0);

    for (PaneHeaderIconButton* button : {m_chat, m_maximize, static_cast<PaneHeaderIconButton*>(m_newAgent), m_close})
        button->setTheme(theme);
    m_grip->setTheme(theme);
    m_grip->setVisible(m_model.canDrag());
    placeGrip();
}

void PaneHeaderView::placeGrip() {
    const QSize size = m_grip->sizeHint();
    m_grip->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height - size.height()) / 2), size));
}

void PaneHeaderView::resizeEvent(QResizeEvent*) {
    refresh();
}

void PaneHeaderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Color tint = contrastTint(m_isDark);
    painter.fillRect(rect(), tint.withOpacity(tint.opacity * 0.45).toQColor());
    const Color rule = m_isDark ? Color::grey(1).withOpacity(0.07) : Color::grey(0).withOpacity(0.08);
    painter.fillRect(QRectF(0, height - 1, width(), 1), rule.toQColor());
}

} // namespace kelvra

#include "moc_PaneHeaderView.cpp"
