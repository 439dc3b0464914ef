#include "CrewViews/CrewMailView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "Crew/CrewModel.h"
#include "CrewViews/CrewMailRow.h"
#include "CrewViews/CrewPopoverHeader.h"
#include "CrewViews/CrewViewStyle.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/GhostButtonStyle.h"
#include "DesignSystem/PrimaryButtonStyle.h"

namespace kelvra {

using namespace DesignPaint;

CrewMailView::CrewMailView(AppModel& app, CrewMember member, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_app(app), m_member(std::move(member)), m_onDismiss(std::move(onDismiss)) {
    QVBoxLayout* column = CrewViewStyle::makePopoverColumn(this, width);
    m_header = new CrewPopoverHeader(QStringLiteral("$ mail"), this);
    column->addWidget(m_header);
    m_firstRule = CrewViewStyle::makeRule(app.theme(), this);
    column->addWidget(m_firstRule);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    column->addLayout(m_body);

    CrewModel& crew = app.crew();
    connect(&crew, &CrewModel::mailChanged, this, &CrewMailView::scheduleRender);
    connect(&crew, &CrewModel::changed, this, &CrewMailView::scheduleRender);
    connect(&app, &AppModel::themeChanged, this, &CrewMailView::scheduleRender);
    renderNow();
}

CrewMailView::~CrewMailView() = default;

QSize CrewMailView::sizeHint() const { return CrewViewStyle::popoverSizeHint(this, width); }

void CrewMailView::scheduleRender() {
    // Never replaced inside the click (a row's discard) that changed the mail.
    if (m_renderPending)
        return;
    m_renderPending = true;
    QMetaObject::invokeMethod(this, &CrewMailView::renderNow, Qt::QueuedConnection);
}

void CrewMailView::clearBody() {
    for (QWidget* widget : m_bodyWidgets) {
        m_body->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    m_bodyWidgets.clear();
    m_rows.clear();
    m_empty = nullptr;
    m_explanation = nullptr;
    m_discardAll = nullptr;
    m_handOver = nullptr;
    m_typeInNow = nullptr;
    m_scroll = nullptr;
}

void CrewMailView::renderNow() {
    m_renderPending = false;
    const Theme& theme = m_app.theme();
    const Uuid pane = m_member.paneID;
    const QString name = QString::fromStdString(m_member.name);
    const std::vector<CrewMail> mail = m_app.crew().waitingMail(pane);
    const std::optional<CrewMailWait> wait = m_app.crew().mailWait(pane);

    CrewViewStyle::paintPopoverBackground(this, theme);
    CrewViewStyle::recolorRule(m_firstRule, theme);
    m_header->setContent(theme, QStringLiteral("for ") + name, int(mail.size()));
    clearBody();

    const auto add = [this](QWidget* widget) {
        m_body->addWidget(widget);
        m_bodyWidgets.push_back(widget);
    };
    if (mail.empty()) {
        m_empty = new QLabel(QStringLiteral("Nothing is waiting for ") + name + QStringLiteral("."), this);
        m_empty->setTextFormat(Qt::PlainText);
        m_empty->setFont(DesignPaint::font(11.5, QFont::Normal));
        m_empty->setContentsMargins(14, 14, 14, 14);
        CrewViewStyle::setTextColor(m_empty, withOpacity(theme.foreground, 0.55));
        add(m_empty);
        adjustSize();
        return;
    }

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* listWidget = new QWidget;
    listWidget->setAutoFillBackground(false);
    auto* listLayout = new QVBoxLayout(listWidget);
    listLayout->setContentsMargins(8, 8, 8, 8);
    listLayout->setSpacing(6);
    for (const CrewMail& message : mail) {
        auto* row = new CrewMailRow(theme, message, listWidget);
        const Uuid id = message.id;
        connect(row, &CrewMailRow::discardClicked, this, [this, pane, id] { m_app.crew().discardMail(pane, id); });
        listLayout->addWidget(row);
        m_rows.push_back(row);
    }
    m_scroll->setWidget(listWidget);
    listWidget->setFixedWidth(width);
    const int listHeight = listLayout->heightForWidth(width) > 0 ? listLayout->heightForWidth(width)
                                                                  : listWidget->sizeHint().height();
    m_scroll->setFixedHeight(std::min(listHeight, listMaximumHeight));
    m_scroll->setVerticalScrollBarPolicy(listHeight > listMaximumHeight ? Qt::ScrollBarAlwaysOn
                                                                        : Qt::ScrollBarAlwaysOff);
    add(m_scroll);
    add(CrewViewStyle::makeRule(theme, this));

    if (wait) {
        m_explanation = new QLabel(QString::fromStdString(explanation(*wait, m_member.name)), this);
        m_explanation->setTextFormat(Qt::PlainText);
        m_explanation->setWordWrap(true);
        m_explanation->setFont(DesignPaint::font(10.5, QFont::Normal));
        m_explanation->setContentsMargins(14, 10, 14, 0);
        CrewViewStyle::setTextColor(m_explanation, withOpacity(theme.foreground, 0.35));
        add(m_explanation);
    }

    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 10, 12, 10);
    barLayout->setSpacing(8);
    const bool one = mail.size() == 1;
    auto* discard = new GhostButtonBody(GhostButtonStyle{theme}, one ? QStringLiteral("Discard") : QStringLiteral("Discard all"), bar);
    discard->setToolTip(one ? QStringLiteral("Throw it away. The sender is not told.")
                            : QStringLiteral("Throw them away. The sender is not told."));
    connect(discard, &QAbstractButton::clicked, this, &CrewMailView::discardAll);
    m_discardAll = discard;
    barLayout->addWidget(discard);
    barLayout->addStretch(1);
    barLayout->addSpacing(8);
    if (wait == CrewMailWait::held) {
        auto* handOver = new PrimaryButtonBody(PrimaryButtonStyle{theme, theme.accent},
                                               QStringLiteral("Hand over to ") + name, bar);
        handOver->setToolTip((one ? QStringLiteral("Type it into ") : QStringLiteral("Type them into ")) + name +
                             QStringLiteral("'s prompt as one message"));
        connect(handOver, &QAbstractButton::clicked, this, &CrewMailView::handOver);
        m_handOver = handOver;
        barLayout->addWidget(handOver);
    } else if (wait == CrewMailWait::personWriting) {
        auto* typeIn = new GhostButtonBody(GhostButtonStyle{theme}, QStringLiteral("Type in now"), bar);
        typeIn->setToolTip(QStringLiteral("The text in ") + name +
                           QStringLiteral("'s prompt is submitted together with it"));
        connect(typeIn, &QAbstractButton::clicked, this, &CrewMailView::typeInNow);
        m_typeInNow = typeIn;
        barLayout->addWidget(typeIn);
    }
    add(bar);
    adjustSize();
    if (QWidget* window = this->window(); window != this)
        window->adjustSize();
}

void CrewMailView::discardAll() {
    m_app.crew().discardMail(m_member.paneID, std::nullopt);
    if (m_onDismiss)
        m_onDismiss();
}

void CrewMailView::handOver() {
    m_app.crew().handOver(m_member.paneID, false);
    // Held mail that still cannot go in stays on show with its new reason.
    if (!m_app.crew().mailWait(m_member.paneID) && m_onDismiss)
        m_onDismiss();
}

void CrewMailView::typeInNow() {
    m_app.crew().handOver(m_member.paneID, true);
    if (m_onDismiss)
        m_onDismiss();
}

} // namespace kelvra

#include "moc_CrewMailView.cpp"
