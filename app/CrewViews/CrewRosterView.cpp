#include "CrewViews/CrewRosterView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "Crew/CrewModel.h"
#include "CrewViews/CrewPopoverHeader.h"
#include "CrewViews/CrewRosterRow.h"
#include "CrewViews/CrewViewStyle.h"
#include "DesignSystem/DesignPaint.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

const QString kPlaceSeparator = QStringLiteral(" · ");

} // namespace

CrewRosterView::CrewRosterView(AppModel& app, Uuid workspaceID, std::optional<Uuid> focusedPaneID,
                               std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_app(app), m_workspaceID(workspaceID), m_focusedPaneID(focusedPaneID),
      m_onDismiss(std::move(onDismiss)) {
    QVBoxLayout* column = CrewViewStyle::makePopoverColumn(this, width);
    m_header = new CrewPopoverHeader(QStringLiteral("$ crew"), this);
    column->addWidget(m_header);
    m_firstRule = CrewViewStyle::makeRule(app.theme(), this);
    column->addWidget(m_firstRule);
    m_list = new QWidget(this);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(6, 6, 6, 6);
    m_listLayout->setSpacing(2);
    column->addWidget(m_list);
    m_secondRule = CrewViewStyle::makeRule(app.theme(), this);
    column->addWidget(m_secondRule);
    m_footnote = new QLabel(QStringLiteral("Agents here see, message and read each other. The orchestrator starts and "
                                           "dismisses workers."),
                            this);
    m_footnote->setWordWrap(true);
    m_footnote->setFont(DesignPaint::font(10.5, QFont::Normal));
    m_footnote->setContentsMargins(14, 10, 14, 10);
    column->addWidget(m_footnote);

    CrewModel& crew = app.crew();
    connect(&crew, &CrewModel::membersChanged, this, &CrewRosterView::scheduleRender);
    connect(&crew, &CrewModel::changed, this, &CrewRosterView::scheduleRender);
    connect(&app, &AppModel::agentStateGenerationChanged, this, &CrewRosterView::scheduleRender);
    connect(&app, &AppModel::tabsChanged, this, &CrewRosterView::scheduleRender);
    connect(&app, &AppModel::themeChanged, this, &CrewRosterView::scheduleRender);
    renderNow();
}

CrewRosterView::~CrewRosterView() = default;

QSize CrewRosterView::sizeHint() const { return CrewViewStyle::popoverSizeHint(this, width); }

CrewRosterRow* CrewRosterView::row(const Uuid& pane) const {
    for (CrewRosterRow* candidate : m_rows)
        if (candidate->member().paneID == pane)
            return candidate;
    return nullptr;
}

QString CrewRosterView::footnote() const { return m_footnote->text(); }

QString CrewRosterView::placeText(const AppModel& app, const CrewMember& member) {
    if (member.worktree)
        return QStringLiteral(".worktree/") + CrewViewStyle::lastPathComponent(member.worktree->path) + kPlaceSeparator +
               QString::fromStdString(member.worktree->branch);
    QString folder;
    QString branch;
    if (const TerminalSession* session = app.terminalSessions().find(member.paneID)) {
        folder = CrewViewStyle::lastPathComponent(session->hostWorkingDirectory());
        branch = QString::fromStdString(session->gitBranch().value_or(std::string()));
    }
    QString text = member.role == CrewRole::orchestrator ? folder : QStringLiteral("shared") + kPlaceSeparator + folder;
    if (!branch.isEmpty())
        text += kPlaceSeparator + branch;
    return text;
}

QString CrewRosterView::presenceWord(const CrewPresence& presence) {
    switch (presence.kind()) {
    case CrewPresence::Kind::working: return QStringLiteral("working");
    case CrewPresence::Kind::idle: return QStringLiteral("idle");
    case CrewPresence::Kind::needsInput: return QStringLiteral("needs input");
    case CrewPresence::Kind::launching: return QStringLiteral("starting");
    case CrewPresence::Kind::offline: break;
    }
    return QStringLiteral("offline");
}

QColor CrewRosterView::presenceColor(const Theme& theme, const CrewPresence& presence) {
    switch (presence.kind()) {
    case CrewPresence::Kind::working: return theme.accent.toQColor();
    case CrewPresence::Kind::idle: return theme.ansiNormal[2].toQColor();
    case CrewPresence::Kind::needsInput: return theme.ansiNormal[3].toQColor();
    case CrewPresence::Kind::launching: return withOpacity(theme.foreground, 0.55);
    case CrewPresence::Kind::offline: break;
    }
    return withOpacity(theme.foreground, 0.35);
}

CrewRosterRowLook CrewRosterView::look(const CrewMember& member) const {
    const Theme& theme = m_app.theme();
    const CrewPresence presence = m_app.crew().presence(member.paneID);
    const CLIAgent agent = member.agent.value_or(CLIAgent::unknown);
    const QString name = QString::fromStdString(member.name);
    CrewRosterRowLook look;
    look.glyph = CrewViewStyle::roleGlyph(member);
    look.isOrchestrator = member.role == CrewRole::orchestrator;
    look.name = name;
    look.nameColor = presence.kind() == CrewPresence::Kind::offline ? withOpacity(theme.foreground, 0.55)
                                                                     : agent.chartColor(theme).toQColor();
    look.agentName = QString::fromUtf8(agent.displayName().data(), qsizetype(agent.displayName().size()));
    look.isThisPane = m_focusedPaneID == member.paneID;
    look.place = placeText(m_app, member);
    look.task = QString::fromStdString(member.task.value_or(std::string()));
    look.presenceWord = presenceWord(presence);
    look.presenceColor = presenceColor(theme, presence);
    look.toolTip = QStringLiteral("Go to ") + name + QStringLiteral("'s pane");
    look.accessibleName = name + QStringLiteral(", ") +
                          (look.isOrchestrator ? QStringLiteral("orchestrator") : QStringLiteral("worker")) +
                          QStringLiteral(", ") + look.agentName + QStringLiteral(", ") + look.presenceWord;
    return look;
}

void CrewRosterView::rowEntered(const Uuid& pane) {
    if (m_hoveredPaneID == pane)
        return;
    m_hoveredPaneID = pane;
    emit hoverChanged();
}

void CrewRosterView::rowLeft(const Uuid& pane) {
    // The next row's entry may come before this row's exit; it keeps its highlight.
    if (m_hoveredPaneID != pane)
        return;
    m_hoveredPaneID.reset();
    emit hoverChanged();
}

void CrewRosterView::activateRow(const Uuid& pane) {
    m_app.focusPane(pane);
    if (m_onDismiss)
        m_onDismiss();
}

void CrewRosterView::makeOrchestrator(const Uuid& pane) { m_app.crew().makeOrchestrator(pane); }

void CrewRosterView::scheduleRender() {
    // Rows are replaced later, never inside the call (a click on a row) that changed the crew.
    if (m_renderPending)
        return;
    m_renderPending = true;
    QMetaObject::invokeMethod(this, &CrewRosterView::renderNow, Qt::QueuedConnection);
}

void CrewRosterView::renderNow() {
    m_renderPending = false;
    const Theme& theme = m_app.theme();
    CrewViewStyle::paintPopoverBackground(this, theme);
    CrewViewStyle::recolorRule(m_firstRule, theme);
    CrewViewStyle::recolorRule(m_secondRule, theme);
    CrewViewStyle::setTextColor(m_footnote, withOpacity(theme.foreground, 0.35));

    const std::vector<CrewMember> members = m_app.crew().members(m_workspaceID);
    m_header->setContent(theme, QString::fromStdString(m_app.crew().workspaceTitle(m_workspaceID)),
                         int(members.size()));
    for (CrewRosterRow* old : m_rows) {
        m_listLayout->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_rows.clear();
    for (const CrewMember& member : members) {
        auto* row = new CrewRosterRow(*this, member, m_list);
        m_listLayout->addWidget(row);
        m_rows.push_back(row);
    }
    adjustSize();
    if (QWidget* window = this->window(); window != this)
        window->adjustSize();
}

} // namespace kelvra

#include "moc_CrewRosterView.cpp"
