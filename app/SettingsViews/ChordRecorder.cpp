#include "SettingsViews/ChordRecorder.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/Presence.h"
#include "DesignSystem/SpringValue.h"
#include "SettingsViews/ChordCaps.h"
#include "SettingsViews/PulseModifier.h"
#include "SettingsViews/SettingsSearchHost.h"

namespace kelvra {

using namespace DesignPaint;

namespace {

const QString recordingText = QStringLiteral("press keys…");
const QString unassignedText = QStringLiteral("unassigned");
// How far the glow reaches past the button on every side.
constexpr int glowMargin = 4;

QFont recordingFont() {
    return DesignPaint::font(11.5, QFont::DemiBold, true);
}
QFont unassignedFont() {
    return DesignPaint::font(11, QFont::Medium, true);
}

// The button of the recorder: draws the chord, "unassigned" or the recording label.
class RecorderButton final : public QAbstractButton {
public:
    RecorderButton(ChordRecorder& recorder, QWidget* parent) : QAbstractButton(parent), m_recorder(recorder) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(&m_pulse, &PulseModifier::changed, this, qOverload<>(&QWidget::update));
        connect(&m_hover, &SpringValue::changed, this, qOverload<>(&QWidget::update));
        connect(&m_recording, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    }

    void finishAnimations() {
        m_hover.snapTo(m_hover.target());
        m_recording.snapTo(m_recording.target());
    }

    void sync() {
        const bool recording = m_recorder.model().isRecording();
        m_recording.setTarget(recording ? 1 : 0);
        if (recording && !m_pulse.isRunning())
            m_pulse.start();
        else if (!recording && m_pulse.isRunning())
            m_pulse.stop();
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        const QSizeF content = contentSize();
        const double width = std::max(96.0, content.width() + 2 * padding());
        const double height = std::max(28.0, content.height());
        return {int(std::ceil(width)) + 2 * glowMargin, int(std::ceil(height)) + 2 * glowMargin};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = m_recorder.theme();
        const bool recording = m_recorder.model().isRecording();
        const auto& chord = m_recorder.chord();
        const QRectF frame = QRectF(rect()).adjusted(glowMargin, glowMargin, -glowMargin, -glowMargin);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double glow = m_recording.value();
        if (glow > 0) {
            // The glow: the accent fading out around the frame.
            for (int i = glowMargin; i > 0; --i) {
                const double reach = i;
                const double fade = glow * 0.28 * (1.0 - reach / (glowMargin + 1)) / 2.0;
                painter.setPen(Qt::NoPen);
                painter.setBrush(withOpacity(theme.accent, fade));
                painter.drawRoundedRect(frame.adjusted(-reach, -reach, reach, reach), 6 + reach, 6 + reach);
            }
        }
        const QColor rest = lerp(neutral(theme, 0.04), hoverFill(theme), m_hover.value());
        painter.setPen(Qt::NoPen);
        painter.setBrush(lerp(rest, withOpacity(theme.accent, 0.12), glow));
        painter.drawRoundedRect(frame, 6, 6);

        QPen border(lerp(neutral(theme, 0.12), withOpacity(theme.accent, 1.0), glow), 1);
        if (!chord && !recording)
            border.setDashPattern({3, 3});
        painter.setPen(border);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);

        if (recording) {
            const QFontMetricsF metrics(recordingFont());
            const double width = 6 + 6 + metrics.horizontalAdvance(recordingText);
            const double x = frame.center().x() - width / 2;
            const QRectF dot(x, frame.center().y() - 3, 6, 6);
            painter.save();
            painter.setOpacity(m_pulse.opacity());
            scaleAbout(painter, dot, m_pulse.scale());
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(theme.accent, 1.0));
            painter.drawEllipse(dot);
            painter.restore();
            painter.setFont(recordingFont());
            painter.setPen(withOpacity(theme.accent, 1.0));
            painter.drawText(QRectF(x + 12, frame.top(), width, frame.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             recordingText);
        } else if (chord) {
            ChordCaps::paint(painter, frame, *chord, theme);
        } else {
            painter.setFont(unassignedFont());
            painter.setPen(withOpacity(theme.foreground, 0.35));
            painter.drawText(frame, Qt::AlignCenter, unassignedText);
        }
    }

    bool hitButton(const QPoint& pos) const override {
        return QRectF(rect()).adjusted(glowMargin, glowMargin, -glowMargin, -glowMargin).contains(pos);
    }
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        m_hover.setTarget(1);
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        m_hover.setTarget(0);
    }

private:
    double padding() const {
        if (m_recorder.model().isRecording())
            return 12;
        return m_recorder.chord() ? 8 : 12;
    }
    QSizeF contentSize() const {
        if (m_recorder.model().isRecording()) {
            const QFontMetricsF metrics(recordingFont());
            return {12 + metrics.horizontalAdvance(recordingText), metrics.height()};
        }
        if (const auto& chord = m_recorder.chord())
            return ChordCaps::size(*chord);
        const QFontMetricsF metrics(unassignedFont());
        return {metrics.horizontalAdvance(unassignedText), metrics.height()};
    }

    ChordRecorder& m_recorder;
    PulseModifier m_pulse;
    SpringValue m_hover{DS::hover(), 0, this};
    SpringValue m_recording{DS::hover(), 0, this};
};

} // namespace

ChordRecorder::ChordRecorder(SettingsSearchHost* host, std::shared_ptr<Scheduler> scheduler, QWidget* parent)
    : QWidget(parent), m_model(std::move(scheduler)), m_rejection(new QLabel(this)),
      m_button(new RecorderButton(*this, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10 - glowMargin);
    layout->addWidget(m_rejection);
    layout->addWidget(m_button);
    m_rejection->setFont(DesignPaint::font(10.5, QFont::Medium));
    m_rejection->setTextFormat(Qt::PlainText);
    m_rejection->setWordWrap(false);
    m_rejection->hide();
    // The refusal fades in from the trailing edge and goes back the same way.
    new Presence(m_rejection, 1.0, 1.0);
    m_button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_button, &QAbstractButton::clicked, &m_model, &ChordRecorderModel::toggleRecording);
    connect(m_button, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (auto menu = contextMenu())
            menu->exec(m_button->mapToGlobal(at));
    });
    connect(&m_model, &ChordRecorderModel::changed, this, &ChordRecorder::refresh);
    if (host) {
        connect(host, &SettingsSearchHost::settingsSearchInteractionChanged, &m_model,
                &ChordRecorderModel::noteSearchInteraction);
        connect(host, &SettingsSearchHost::settingsSearchActiveChanged, &m_model,
                &ChordRecorderModel::setSettingsSearchActive);
    }
    refresh();
}

ChordRecorder::~ChordRecorder() = default;

void ChordRecorder::setContent(std::optional<KeyChord> chord, bool allowsUnassign, Theme theme,
                               ChordRecorderModel::Record record) {
    m_chord = std::move(chord);
    m_theme = std::move(theme);
    m_model.setAllowsUnassign(allowsUnassign);
    m_model.setRecord(std::move(record));
    refresh();
}

QAbstractButton* ChordRecorder::button() const {
    return m_button;
}

std::unique_ptr<QMenu> ChordRecorder::contextMenu() {
    if (!m_model.offersRemoval(m_chord.has_value()))
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    menu->addAction(QStringLiteral("Remove Shortcut"), &m_model, &ChordRecorderModel::removeChord);
    return menu;
}

void ChordRecorder::finishAnimations() {
    static_cast<RecorderButton*>(m_button)->finishAnimations();
    Presence::of(m_rejection)->finish();
}

void ChordRecorder::hideEvent(QHideEvent* event) {
    // A minimised window hides spontaneously; only leaving the page ends recording.
    if (!event->spontaneous())
        m_model.stopRecording();
    QWidget::hideEvent(event);
}

void ChordRecorder::refresh() {
    const bool recording = m_model.isRecording();
    m_button->setToolTip(recording ? QStringLiteral("Press the new shortcut — Backspace removes, esc cancels")
                                   : QStringLiteral("Click, then press the new shortcut"));
    QPalette palette = m_rejection->palette();
    palette.setColor(QPalette::WindowText, withOpacity(m_theme.ansiNormal[3], 1.0));
    m_rejection->setPalette(palette);
    // A leaving refusal keeps its text until it has gone.
    if (const auto& rejection = m_model.rejection())
        m_rejection->setText(*rejection);
    Presence::of(m_rejection)->setShown(m_model.rejection().has_value(), DS::hover());
    static_cast<RecorderButton*>(m_button)->sync();
}

} // namespace kelvra

#include "moc_ChordRecorder.cpp"
