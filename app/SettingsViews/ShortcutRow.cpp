#include "SettingsViews/ShortcutRow.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/IconButtonStyle.h"
#include "DesignSystem/SpringValue.h"
#include "DesignSystem/SymbolIcon.h"
#include "SettingsViews/ChordRecorder.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

ShortcutRow::ShortcutRow(SettingsSearchHost* host, std::shared_ptr<Scheduler> scheduler, QWidget* parent)
    : QWidget(parent), m_tile(new QWidget(this)), m_title(new QLabel(this)), m_note(new QLabel(this)),
      m_recorder(new ChordRecorder(host, std::move(scheduler), this)),
      m_reset(new IconButtonBody(IconButtonStyle{Theme::named("Dark"), 24}, QStringLiteral("arrow.counterclockwise"),
                                 this)),
      m_customized(new SpringValue(DS::hover(), 0, this)) {
    m_tile->setFixedSize(26, 26);
    m_tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setFont(DesignPaint::font(12.5, QFont::DemiBold));
    m_title->setTextFormat(Qt::PlainText);
    m_note->setFont(DesignPaint::font(10.5, QFont::Normal));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->setContentsMargins(0, 0, 0, 0);
    text->addWidget(m_title);
    text->addWidget(m_note);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_tile, 0, Qt::AlignVCenter);
    layout->addLayout(text, 1);
    layout->addSpacing(0); // the spacer of at least 12 is the layout's spacing
    layout->addWidget(m_recorder, 0, Qt::AlignVCenter);
    layout->addWidget(m_reset, 0, Qt::AlignVCenter);

    // Hidden by transparency rather than removal, so the row keeps its width.
    auto* fade = new QGraphicsOpacityEffect(m_reset);
    fade->setOpacity(0);
    m_reset->setGraphicsEffect(fade);
    connect(m_customized, &SpringValue::changed, this, [this, fade] {
        fade->setOpacity(m_customized->value());
        update();
    });
    connect(m_reset, &QAbstractButton::clicked, this, [this] {
        if (m_resetAction)
            m_resetAction();
    });
}

void ShortcutRow::setContent(const ShortcutRowSpec& spec, const Theme& theme,
                             ChordRecorderModel::Record record, std::function<void()> reset,
                             const Spring& transition) {
    m_spec = spec;
    m_theme = theme;
    m_resetAction = std::move(reset);
    m_title->setText(spec.title);
    setTextColor(m_title, withOpacity(theme.foreground, 1.0));
    m_note->setVisible(spec.note.has_value());
    m_note->setText(spec.note.value_or(QString()));
    setTextColor(m_note, spec.noteIsWarning ? withOpacity(theme.ansiNormal[3], 0.85)
                                            : withOpacity(theme.foreground, 0.35));
    m_recorder->setContent(spec.chord, spec.allowsUnassign, theme, std::move(record));
    static_cast<IconButtonBody*>(m_reset)->setStyle(IconButtonStyle{theme, 24});
    m_reset->setToolTip(resetToolTip(spec.defaultChord));
    m_reset->setEnabled(spec.isCustomized);
    // A row that is not on screen yet starts where it belongs; a shown one eases there.
    if (isVisible())
        m_customized->setTarget(spec.isCustomized ? 1 : 0, transition);
    else
        m_customized->snapTo(spec.isCustomized ? 1 : 0);
    update();
}

void ShortcutRow::finishAnimations() {
    m_customized->snapTo(m_customized->target());
    m_recorder->finishAnimations();
}

QString ShortcutRow::resetToolTip(const std::optional<KeyChord>& defaultChord) {
    if (defaultChord)
        return QStringLiteral("Reset to ") + defaultChord->displayText();
    return QStringLiteral("Remove the custom shortcut");
}

void ShortcutRow::paintEvent(QPaintEvent*) {
    // The icon tile, drawn here so the row owns all of its colours.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = QRectF(m_tile->geometry());
    painter.setPen(Qt::NoPen);
    const double customized = m_customized->value();
    painter.setBrush(lerp(neutral(m_theme, 0.04), withOpacity(m_theme.accent, 0.12), customized));
    painter.drawRoundedRect(tile, 6, 6);
    const QColor glyph = lerp(withOpacity(m_theme.foreground, 0.55), withOpacity(m_theme.accent, 1.0), customized);
    SymbolIcon::paint(painter, tile, m_spec.icon, 12, glyph);
}

} // namespace kelvra

#include "moc_ShortcutRow.cpp"
