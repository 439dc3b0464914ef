#include "Blocks/GridKeyHandler.h"

#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>

#include "Terminal/ProgramPaste.h"
#include "Terminal/TerminalKeyEncoder.h"
#include "Terminal/TerminalSession.h"

namespace kelvra {

namespace {

constexpr Qt::KeyboardModifiers chordMask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

bool scrollbackNavigation(const QKeyEvent& event, TerminalSession& session) {
    GridEngine& grid = session.grid();
    if (!grid.supportsScrollback() || grid.activeScreenIsAlternate() || session.declaredAlternateScreen())
        return false;
    const auto flags = event.modifiers() & chordMask;
    const std::int64_t page = std::max<std::int64_t>(grid.rows() - 1, 1);
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    switch (event.key()) {
    case Qt::Key_PageUp:
        if (flags != Qt::ShiftModifier)
            return false;
        session.scrollGrid(-page);
        return true;
    case Qt::Key_PageDown:
        if (flags != Qt::ShiftModifier)
            return false;
        session.scrollGrid(page);
        return true;
    case Qt::Key_Home:
        if (flags != ctrlShift)
            return false;
        session.scrollGridToTop();
        return true;
    case Qt::Key_End:
        if (flags != ctrlShift)
            return false;
        session.scrollGridToBottom();
        return true;
    default:
        return false;
    }
}

bool applicationChord(const QKeyEvent& event, const GridKeyHandler::Context& context) {
    TerminalSession& session = *context.session;
    if (event.key() == Qt::Key_C && context.selection && *context.selection) {
        const std::string text = session.gridSelectionText(**context.selection);
        if (!text.empty()) {
            context.copyText(QString::fromStdString(text));
            return true;
        }
    }
    if (event.key() != Qt::Key_V)
        return false;
    const QMimeData* data = context.clipboard ? context.clipboard() : nullptr;
    if (!data)
        return false;
    std::optional<QString> imagePath = context.imagePaste ? context.imagePaste(*data) : std::nullopt;
    QString text;
    if (imagePath)
        text = *imagePath;
    else if (data->hasText() && !data->text().isEmpty())
        text = data->text();
    else
        return false;
    if (context.skillMention)
        context.skillMention->reset();
    if (context.onKeystroke)
        context.onKeystroke(PromptKeystroke::typed(text));
    const std::string bytes = text.toStdString();
    if (session.bracketedPasteEnabled())
        session.sendBracketedPaste(bytes, !imagePath.has_value());
    else if (context.agent && bytes.find('\n') != std::string::npos)
        // A line feed would submit each line to the agent as its own prompt.
        session.sendRaw(ProgramPaste::withAgentLineBreaks(bytes));
    else
        session.sendRaw(bytes);
    return true;
}

} // namespace

bool GridKeyHandler::handleKey(const QKeyEvent& event, const Context& context) {
    TerminalSession& session = *context.session;
    if (scrollbackNavigation(event, session))
        return true;
    if (const auto& chat = session.aiChat(); chat && chat->handleKey(event))
        return true;
    if (KeyEncoder::isApplicationChord(event.modifiers()))
        return applicationChord(event, context);
    if (context.agent && context.skillMention &&
        context.skillMention->intercept(PassthroughSkillMention::Key::from(event), context.mentionHandlers))
        return true;
    const auto bytes =
        KeyEncoder::encode(TerminalKeyPress::fromEvent(event), {.applicationCursorKeys = session.applicationCursorKeys()});
    if (!bytes)
        return false;
    if (!isNavigationKey(event.key()) && context.onTypedInput)
        context.onTypedInput();
    if (context.onKeystroke)
        context.onKeystroke(PromptKeystroke::fromKeyEvent(event));
    session.scrollGridToBottom();
    session.sendRaw(*bytes);
    return true;
}

} // namespace kelvra
