#include "Terminal/TerminalOscHandler.h"

#include "Terminal/OscCommand.h"

namespace kelvra {

void TerminalOscHandler::handleOsc(std::string_view payload) {
    const auto split = OscCommand::split(payload);
    if (!split)
        return;
    const std::string_view argument = split->argument;
    switch (split->number) {
    case 0:
    case 2:
        m_target.titleReceived(OscCommand::capped(argument));
        return;
    case 7:
        if (auto path = OscCommand::fileURLPath(argument))
            m_target.workingDirectoryReported(std::move(*path));
        return;
    case 9:
        m_target.notificationReceived(OscCommand::capped(argument));
        return;
    case 10:
    case 11:
    case 12:
        answerColorQuery(split->number, argument);
        return;
    case 52: {
        const auto parts = OscCommand::pieces(argument, ';', 2);
        if (parts.size() != 2)
            return;
        if (auto text = OscCommand::decodeClipboardPayload(parts[1]); text && !text->empty())
            m_target.clipboardReceived(*text);
        return;
    }
    case 133: {
        const auto fields = OscCommand::pieces(argument, ';');
        const std::optional<std::string_view> code = fields.size() > 1 ? std::optional(fields[1]) : std::nullopt;
        m_target.promptMarkReceived(PromptMark{fields.front(), OscCommand::exitCode(code)});
        return;
    }
    case 777:
        handleOsc777(argument);
        return;
    case 6973:
        if (auto command = OscCommand::decodeCommandReport(argument))
            m_target.commandReported(std::move(*command));
        return;
    default:
        return;
    }
}

void TerminalOscHandler::answerColorQuery(std::int64_t number, std::string_view argument) {
    // Setting a colour is not supported; only the query is answered.
    if (argument != "?")
        return;
    const auto [foreground, background] = m_target.queryColors();
    const Color& color = number == 11 ? background : foreground;
    m_target.reply("\x1b]" + std::to_string(number) + ";" + OscCommand::colorString(color) + "\x1b\\");
}

void TerminalOscHandler::handleOsc777(std::string_view argument) {
    if (auto event = CLIAgentEvent::parse(argument)) {
        m_target.agentEventReceived(*event);
        return;
    }
    const auto parts = OscCommand::pieces(argument, ';', 3);
    if (parts.size() != 3 || parts[0] != "notify")
        return;
    m_target.notificationReceived(OscCommand::capped(parts[2]));
}

bool TerminalOscHandler::answerQuery(const AnsiToken& token) {
    const auto reply = TerminalQueryResponder::reply(token.params, token.intermediates, token.final, token.isPrivate,
                                                     [this] { return m_target.cursorPosition(); });
    if (!reply)
        return false;
    m_target.reply(*reply);
    return true;
}

} // namespace kelvra
