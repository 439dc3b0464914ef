#include "SettingsViews/KeyboardSettingsSection.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

#include "AppModel/AppModel.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/GhostButtonStyle.h"
#include "DesignSystem/IconButtonStyle.h"
#include "DesignSystem/KeyCap.h"
#include "DesignSystem/Presence.h"
#include "DesignSystem/SpringValue.h"
#include "DesignSystem/SymbolIcon.h"
#include "Input/ReservedShortcuts.h"
#include "SettingsViews/SettingsSearchHost.h"
#include "SettingsViews/ShortcutRow.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

const char* const anchorProperty = "settingsSearchAnchor";
// Marks the views that come and go with the filter.
const char* const enteringProperty = "kelvraFilterEntering";

void markEntering(QWidget* view) {
    view->setProperty(enteringProperty, true);
}

// Shows a filtered view: it fades in with `spring` when it appears and leaves at once.
void showFiltered(QWidget* view, bool shown, const Spring& spring) {
    if (Presence* presence = Presence::of(view); presence && shown)
        presence->setShown(true, spring);
    else if (presence)
        presence->setShownNow(false);
    else
        view->setVisible(shown);
}

void setAnchor(QWidget* view, const QString& anchor) {
    view->setProperty(anchorProperty, anchor);
}

// A view painted from the current theme by a function.
class Painted final : public QWidget {
public:
    using Paint = std::function<void(QPainter&, const QRectF&)>;
    Painted(Paint paint, QWidget* parent) : QWidget(parent), m_paint(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, QRectF(rect()));
    }

private:
    Paint m_paint;
};

void paintCard(QPainter& painter, const QRectF& rect, const Theme& theme) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(neutral(theme, 0.04));
    painter.drawRoundedRect(rect, 12, 12);
    strokeInside(painter, rect, 12, 1, vertical(rect, theme.rimStroke(0.7)));
}

} // namespace

KeyboardSettingsSection::KeyboardSettingsSection(AppModel& app, SettingsSearchHost* host,
                                                 std::shared_ptr<Scheduler> scheduler, QWidget* parent)
    : QWidget(parent), m_app(app), m_host(host), m_scheduler(scheduler), m_model(app, scheduler) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);

    auto* toolbar = new QWidget(this);
    setAnchor(toolbar, QStringLiteral("keyboard-toolbar"));
    buildToolbar(toolbar);
    layout->addWidget(toolbar);

    m_empty = new Painted([this](QPainter& painter, const QRectF& rect) { paintCard(painter, rect, m_app.theme()); },
                          this);
    auto* emptyLayout = new QHBoxLayout(m_empty);
    emptyLayout->setContentsMargins(14, 14, 14, 14);
    emptyLayout->setSpacing(12);
    auto* keyboard = new Painted(
        [this](QPainter& painter, const QRectF& rect) {
            SymbolIcon::paint(painter, rect, QStringLiteral("keyboard"), 14, withOpacity(m_app.theme().foreground, 0.35));
        },
        m_empty);
    keyboard->setFixedSize(18, 18);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setTextFormat(Qt::PlainText);
    m_emptyText->setFont(DesignPaint::font(11.5, QFont::Normal, true));
    emptyLayout->addWidget(keyboard);
    emptyLayout->addWidget(m_emptyText, 1);
    markEntering(m_empty);
    layout->addWidget(m_empty);

    for (ShortcutGroup group : allShortcutGroups())
        layout->addWidget(buildGroup(group));
    m_reserved = buildReserved();
    markEntering(m_reserved);
    layout->addWidget(m_reserved);
    layout->addStretch(1);
    // Extra height goes below the page, never into its cards.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* item = layout->itemAt(i)->widget())
            item->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Filtered views fade in where they appear and leave at once, so a hidden row never keeps
    // its recorder listening; the badge and reset-all grow from 0.9 as they fade both ways.
    for (QWidget* view : findChildren<QWidget*>())
        if (view->property(enteringProperty).toBool())
            new Presence(view, 1.0);
    new Presence(m_badge, 0.9);
    new Presence(m_resetAll, 0.9);

    connect(&m_model, &KeyboardSettingsModel::changed, this, &KeyboardSettingsSection::refresh);
    connect(m_filter, &QLineEdit::textChanged, &m_model, &KeyboardSettingsModel::setFilter);
    connect(&m_model, &KeyboardSettingsModel::filterChanged, this, [this] {
        if (m_filter->text() != m_model.filter())
            m_filter->setText(m_model.filter());
    });
    if (m_host) {
        connect(m_host, &SettingsSearchHost::settingsSearchActiveChanged, &m_model,
                &KeyboardSettingsModel::setSettingsSearchActive);
        connect(m_host, &SettingsSearchHost::settingsSearchTargetChanged, this, &KeyboardSettingsSection::revealTarget);
    }
    refresh();
}

KeyboardSettingsSection::~KeyboardSettingsSection() = default;

void KeyboardSettingsSection::buildToolbar(QWidget* toolbar) {
    auto* column = new QVBoxLayout(toolbar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    column->addLayout(line);

    m_filterFrame = new Painted(
        [this](QPainter& painter, const QRectF& rect) {
            const Theme& theme = m_app.theme();
            painter.setPen(Qt::NoPen);
            painter.setBrush(neutral(theme, 0.04));
            painter.drawRoundedRect(rect, 8, 8);
            if (m_model.filter().isEmpty()) {
                strokeInside(painter, rect, 8, 1, vertical(rect, theme.rimStroke(0.7)));
            } else {
                QLinearGradient diagonal(rect.topLeft(), rect.bottomRight());
                diagonal.setColorAt(0, withOpacity(theme.accent, 0.45));
                diagonal.setColorAt(1, withOpacity(theme.accent, 0.15));
                strokeInside(painter, rect, 8, 1, diagonal);
            }
        },
        toolbar);
    m_filterFrame->setFixedSize(300, 30);
    auto* field = new QHBoxLayout(m_filterFrame);
    field->setContentsMargins(10, 0, 10, 0);
    field->setSpacing(8);
    auto* glass = new Painted(
        [this](QPainter& painter, const QRectF& rect) {
            const Theme& theme = m_app.theme();
            const QColor color = m_model.filter().isEmpty() ? withOpacity(theme.foreground, 0.35)
                                                            : withOpacity(theme.accent, 1.0);
            SymbolIcon::paint(painter, rect, QStringLiteral("magnifyingglass"), 12, color);
        },
        m_filterFrame);
    glass->setFixedSize(14, 14);
    m_filter = new QLineEdit(m_filterFrame);
    m_filter->setFrame(false);
    m_filter->setPlaceholderText(QStringLiteral("Filter actions or keys…"));
    m_filter->setFont(DesignPaint::font(12, QFont::Normal));
    m_filter->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_clearFilter = new IconButtonBody(IconButtonStyle{m_app.theme(), 20}, QStringLiteral("xmark.circle.fill"),
                                       m_filterFrame);
    m_clearFilter->setToolTip(QStringLiteral("Clear filter"));
    connect(m_clearFilter, &QAbstractButton::clicked, this, [this] { m_model.setFilter({}); });
    field->addWidget(glass);
    field->addWidget(m_filter, 1);
    field->addWidget(m_clearFilter);
    line->addWidget(m_filterFrame);
    line->addSpacing(12);
    line->addStretch(1);

    m_badge = new Painted(
        [this](QPainter& painter, const QRectF& rect) {
            const Theme& theme = m_app.theme();
            const double radius = rect.height() / 2;
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(theme.accent, 0.12));
            painter.drawRoundedRect(rect, radius, radius);
            strokeInside(painter, rect, radius, 1, withOpacity(theme.accent, 0.35));
            painter.setFont(DesignPaint::font(10.5, QFont::DemiBold, true));
            painter.setPen(withOpacity(theme.accent, 1.0));
            painter.drawText(rect, Qt::AlignCenter, QStringLiteral("%1 customized").arg(m_model.customizedCount()));
        },
        toolbar);
    line->addWidget(m_badge, 0, Qt::AlignVCenter);
    line->addSpacing(8);
    auto* resetAll = new GhostButtonBody(GhostButtonStyle{m_app.theme()}, QStringLiteral("Reset all"), toolbar);
    resetAll->setSymbol(QStringLiteral("arrow.counterclockwise"));
    resetAll->setToolTip(QStringLiteral("Restore every shortcut to Kelvra's default"));
    connect(resetAll, &QAbstractButton::clicked, &m_model, &KeyboardSettingsModel::pressResetAll);
    m_resetAll = resetAll;
    m_armed = new SpringValue(DS::hover(), 0, this);
    connect(m_armed, &SpringValue::changed, this, &KeyboardSettingsSection::styleResetAll);
    line->addWidget(m_resetAll, 0, Qt::AlignVCenter);

    m_hint = new QLabel(
        QStringLiteral("// click a shortcut, then press the new keys · Backspace removes it · esc cancels · ↺ restores "
                       "the default"),
        toolbar);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setFont(DesignPaint::font(10.5, QFont::Normal, true));
    column->addWidget(m_hint);
}

// The "$ title // comment" line over a card.
static QWidget* promptLabel(const QString& title, const QString& comment, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* dollar = new QLabel(QStringLiteral("$"), header);
    auto* name = new QLabel(title, header);
    auto* note = new QLabel(QStringLiteral("// ") + comment, header);
    dollar->setObjectName(QStringLiteral("accent"));
    name->setObjectName(QStringLiteral("title"));
    note->setObjectName(QStringLiteral("comment"));
    for (QLabel* label : {dollar, name})
        label->setFont(DesignPaint::font(12, QFont::DemiBold, true));
    note->setFont(DesignPaint::font(10.5, QFont::Normal, true));
    line->addWidget(dollar);
    line->addWidget(name);
    line->addWidget(note);
    line->addStretch(1);
    return header;
}

QWidget* KeyboardSettingsSection::cardSection(const QString& title, const QString& comment, QWidget*& card) {
    auto* section = new QWidget(this);
    markEntering(section);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QWidget* header = promptLabel(title, comment, section);
    setAnchor(header, title);
    column->addWidget(header);
    card = new Painted([this](QPainter& painter, const QRectF& rect) { paintCard(painter, rect, m_app.theme()); },
                       section);
    column->addWidget(card);
    return section;
}

QWidget* KeyboardSettingsSection::buildGroup(ShortcutGroup group) {
    QWidget* card = nullptr;
    QWidget* section =
        cardSection(KeyboardSettingsModel::groupTitle(group), KeyboardSettingsModel::groupComment(group), card);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(14, 14, 14, 14);
    rows->setSpacing(12);

    GroupSlot slot{group, section, {}};
    std::vector<std::optional<ShortcutAction>> keys;
    if (group == ShortcutGroup::app)
        keys.push_back(std::nullopt);
    for (ShortcutAction action : allShortcutActions())
        if (kelvra::group(action) == group)
            keys.push_back(action);
    for (const auto& key : keys) {
        QWidget* divider = nullptr;
        if (!slot.rows.empty()) {
            divider = new Painted(
                [this](QPainter& painter, const QRectF& rect) {
                    painter.setOpacity(0.6);
                    painter.fillRect(QRectF(rect.left() + 38, rect.top(), rect.width() - 38, 1),
                                     neutral(m_app.theme(), 0.12));
                },
                card);
            divider->setFixedHeight(1);
            markEntering(divider);
            rows->addWidget(divider);
        }
        auto* row = new ShortcutRow(m_host, m_scheduler, card);
        markEntering(row);
        if (key)
            setAnchor(row, QStringLiteral("shortcut-") + QString::fromLatin1(rawValue(*key)));
        rows->addWidget(row);
        slot.rows.push_back({key, row, divider});
    }
    m_groups.push_back(std::move(slot));
    return section;
}

QWidget* KeyboardSettingsSection::buildReserved() {
    QWidget* card = nullptr;
    QWidget* section = cardSection(QStringLiteral("reserved"), QStringLiteral("desktop conventions · fixed"), card);
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(14, 14, 14, 14);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    const auto& entries = ReservedShortcuts::entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* cell = new QWidget(card);
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // Drawn from the current theme on every paint, so a theme change reaches the caps.
        auto* cap = new Painted(
            [this, text = entries[i].display](QPainter& painter, const QRectF& rect) {
                KeyCap::paint(painter, rect, text, m_app.theme());
            },
            cell);
        cap->setFixedSize(KeyCap::frameSize(entries[i].display).toSize() + QSize(1, 1));
        line->addWidget(cap);
        auto* title = new QLabel(QString::fromStdString(entries[i].title), cell);
        title->setObjectName(QStringLiteral("reservedTitle"));
        title->setFont(DesignPaint::font(11.5, QFont::Normal));
        line->addWidget(title);
        line->addStretch(1);
        grid->addWidget(cell, int(i / 3), int(i % 3), Qt::AlignLeft);
    }
    for (int c = 0; c < 3; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 10);
    }
    return section;
}

QWidget* KeyboardSettingsSection::groupSection(ShortcutGroup group) const {
    for (const GroupSlot& slot : m_groups)
        if (slot.group == group)
            return slot.section;
    return nullptr;
}

ShortcutRow* KeyboardSettingsSection::row(std::optional<ShortcutAction> action) const {
    for (const GroupSlot& slot : m_groups)
        for (const RowSlot& rowSlot : slot.rows)
            if (rowSlot.action == action)
                return rowSlot.row;
    return nullptr;
}

QWidget* KeyboardSettingsSection::anchorView(const QString& anchor) const {
    for (QWidget* view : findChildren<QWidget*>())
        if (view->property(anchorProperty).toString() == anchor)
            return view;
    return nullptr;
}

void KeyboardSettingsSection::finishAnimations() {
    for (Presence* presence : findChildren<Presence*>())
        presence->finish();
    for (ShortcutRow* row : findChildren<ShortcutRow*>())
        row->finishAnimations();
    m_armed->snapTo(m_armed->target());
}

void KeyboardSettingsSection::refresh() {
    const Theme& theme = m_app.theme();
    // The page lies on the theme's background, whatever window hosts it.
    QPalette page = palette();
    page.setColor(QPalette::Window, theme.background.toQColor());
    setPalette(page);
    const auto color = [&](QLabel* label, const Color& base, double opacity) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, withOpacity(base, opacity));
        palette.setColor(QPalette::Text, withOpacity(base, opacity));
        palette.setColor(QPalette::PlaceholderText, withOpacity(base, 0.35));
        palette.setColor(QPalette::Base, Qt::transparent);
        label->setPalette(palette);
    };
    for (QLabel* label : findChildren<QLabel*>()) {
        const QString name = label->objectName();
        if (name == QLatin1String("accent"))
            color(label, theme.accent, 1.0);
        else if (name == QLatin1String("title") || name == QLatin1String("reservedTitle"))
            color(label, theme.foreground, 0.55);
        else if (name == QLatin1String("comment"))
            color(label, theme.foreground, 0.35);
    }
    color(m_hint, theme.foreground, 0.35);
    color(m_emptyText, theme.foreground, 0.35);
    QPalette fieldPalette = m_filter->palette();
    fieldPalette.setColor(QPalette::Text, withOpacity(theme.foreground, 1.0));
    fieldPalette.setColor(QPalette::PlaceholderText, withOpacity(theme.foreground, 0.35));
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_filter->setPalette(fieldPalette);

    const Spring& spring = m_model.transition();
    const int count = m_model.customizedCount();
    Presence::of(m_badge)->setShown(count >= 1, spring);
    m_badge->setFixedSize(
        int(std::ceil(QFontMetricsF(DesignPaint::font(10.5, QFont::DemiBold, true))
                          .horizontalAdvance(QStringLiteral("%1 customized").arg(count)))) + 20,
        22);
    Presence::of(m_resetAll)->setShown(count >= 1, spring);
    // A leaving button keeps its last label rather than shrinking to "Reset all" as it fades.
    if (count >= 1)
        m_resetAll->setText(m_model.resetAllLabel());
    if (isVisible())
        m_armed->setTarget(m_model.confirmingResetAll() ? 1 : 0, spring);
    else
        m_armed->snapTo(m_model.confirmingResetAll() ? 1 : 0);
    styleResetAll();
    static_cast<IconButtonBody*>(m_clearFilter)->setStyle(IconButtonStyle{theme, 20});
    m_clearFilter->setVisible(!m_model.filter().isEmpty());

    const auto visible = m_model.visibleGroups();
    showFiltered(m_empty, visible.empty(), spring);
    m_emptyText->setText(QStringLiteral("// no shortcut matches “") + m_model.trimmedFilter() + QStringLiteral("”"));
    showFiltered(m_reserved, m_model.showsReserved(), spring);

    for (GroupSlot& slot : m_groups) {
        const bool shown = std::find(visible.begin(), visible.end(), slot.group) != visible.end();
        const auto actions = m_model.actions(slot.group);
        bool anyBefore = false;
        for (RowSlot& rowSlot : slot.rows) {
            bool rowShown = false;
            if (!rowSlot.action) {
                rowShown = m_model.showsAssistantRow();
                rowSlot.row->setContent(
                    m_model.assistantRow(), theme,
                    [this](const std::optional<KeyChord>& chord) { return m_model.recordAssistant(chord); },
                    [this] { m_model.resetAssistant(); }, spring);
            } else {
                const ShortcutAction action = *rowSlot.action;
                rowShown = std::find(actions.begin(), actions.end(), action) != actions.end();
                rowSlot.row->setContent(
                    m_model.actionRow(action), theme,
                    [this, action](const std::optional<KeyChord>& chord) { return m_model.record(chord, action); },
                    [this, action] { m_model.reset(action); }, spring);
            }
            showFiltered(rowSlot.row, rowShown, spring);
            if (rowSlot.dividerBefore)
                showFiltered(rowSlot.dividerBefore, rowShown && anyBefore, spring);
            anyBefore = anyBefore || rowShown;
        }
        // After its rows, so that rows coming with their card arrive inside its fade.
        showFiltered(slot.section, shown, spring);
    }
    update();
}

GhostButtonStyle KeyboardSettingsSection::resetAllStyle() const {
    const Theme& theme = m_app.theme();
    GhostButtonStyle style{theme};
    if (const double armed = std::clamp(m_armed->value(), 0.0, 1.0); armed > 0) {
        // The quiet label is the foreground at 0.55 over the page; the tint is opaque, so start from that mix.
        const Color quiet = theme.foreground.mixed(theme.background, 0.45);
        style.tint = quiet.mixed(theme.ansiNormal[3], armed);
    }
    return style;
}

void KeyboardSettingsSection::styleResetAll() {
    static_cast<GhostButtonBody*>(m_resetAll)->setStyle(resetAllStyle());
}

void KeyboardSettingsSection::revealTarget(const QString& anchor) {
    update();
    QWidget* target = anchorView(anchor);
    if (!target)
        return;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(target);
            break;
        }
}

void KeyboardSettingsSection::paintEvent(QPaintEvent*) {
    // The highlight of the settings-search result being shown, behind its view.
    if (!m_host || m_host->settingsSearchTarget().isEmpty())
        return;
    QWidget* target = anchorView(m_host->settingsSearchTarget());
    if (!target || !target->isVisible())
        return;
    const QRect area(target->mapTo(this, QPoint(0, 0)), target->size());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(m_app.theme().accent, 0.12));
    painter.drawRoundedRect(QRectF(area).adjusted(0, -4, 0, 4), 6, 6);
}

} // namespace kelvra

#include "moc_KeyboardSettingsSection.cpp"
