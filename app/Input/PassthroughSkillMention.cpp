#include "Input/PassthroughSkillMention.h"

#include <QKeyEvent>

#include <algorithm>

#include "Completion/UnicodeText.h"

namespace kelvra {

namespace {

bool isOneOf(int key, std::initializer_list<int> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A control character (U+0000 to U+001F, U+007F; single bytes in UTF-8) or one of the private
// range U+F700 to U+F8FF (EF 9C 80 to EF A3 BF) where macOS puts function and cursor keys.
bool hasUntypable(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x1F || c == 0x7F)
            return true;
        if (c == 0xEF && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x9C && next <= 0xA3)
                return true;
        }
    }
    return false;
}

} // namespace

PassthroughSkillMention::Key PassthroughSkillMention::Key::from(const QKeyEvent& event) {
    return {event.key(), event.modifiers(), event.text().toStdString(), std::nullopt};
}

bool PassthroughSkillMention::intercept(const Key& key, const Handlers& handlers) {
    const bool command = key.modifiers.testFlag(Qt::ControlModifier);
    const bool control = key.modifiers.testFlag(Qt::MetaModifier);
    const bool option = key.modifiers.testFlag(Qt::AltModifier);
    const bool shift = key.modifiers.testFlag(Qt::ShiftModifier);
    const bool hasMatches = !m_matches.empty();
    if (command) {
        reset();
        return false;
    }
    if (isOneOf(key.key, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Backtab})) {
        const bool shiftedReturn = shift && key.key != Qt::Key_Tab && key.key != Qt::Key_Backtab;
        if (shiftedReturn || !hasMatches) {
            reset();
            return false;
        }
        accept(handlers);
        return true;
    }
    if (key.key == Qt::Key_Backspace) {
        if (control || option) {
            reset();
            return false;
        }
        const auto characters = UnicodeText::characters(m_buffer);
        if (!characters.empty())
            m_buffer.resize(m_buffer.size() - characters.back().size());
        afterEdit(handlers);
        return false;
    }
    if (key.key == Qt::Key_Escape) {
        if (!hasMatches) {
            reset();
            return false;
        }
        m_dismissed = true;
        refresh(handlers);
        return true;
    }
    if (key.key == Qt::Key_Up || key.key == Qt::Key_Down) {
        if (!hasMatches) {
            reset();
            return false;
        }
        const int last = int(m_matches.size()) - 1;
        const int current = int(selectionIndex());
        setSelection(key.key == Qt::Key_Down ? std::min(current + 1, last) : std::max(current - 1, 0));
        return true;
    }
    if (isOneOf(key.key, {Qt::Key_Home, Qt::Key_PageUp, Qt::Key_Delete, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Left,
                          Qt::Key_Right}) ||
        control) {
        reset();
        return false;
    }
    const auto typed = typedCharacters(key, option);
    if (!typed) {
        reset();
        return false;
    }
    m_buffer += *typed;
    const auto characters = UnicodeText::characters(m_buffer);
    if (characters.size() > bufferLimit)
        m_buffer.erase(0, std::size_t(characters[characters.size() - bufferLimit].data() - m_buffer.data()));
    afterEdit(handlers);
    return false;
}

void PassthroughSkillMention::reset() {
    m_buffer.clear();
    setSelection(0);
    m_dismissed = false;
    setMatches({});
}

std::size_t PassthroughSkillMention::selectionIndex() const {
    const int last = m_matches.empty() ? 0 : int(m_matches.size()) - 1;
    return std::size_t(std::clamp(m_selection, 0, last));
}

void PassthroughSkillMention::refresh(const Handlers& handlers) {
    const auto query = m_dismissed ? std::nullopt : Skill::mentionQuery(m_buffer);
    setMatches(query ? handlers.suggest(*query) : std::vector<Skill>{});
}

void PassthroughSkillMention::afterEdit(const Handlers& handlers) {
    setSelection(0);
    m_dismissed = false;
    refresh(handlers);
}

void PassthroughSkillMention::accept(const Handlers& handlers) {
    // A copy: picking replaces the matches.
    const Skill skill = m_matches[selectionIndex()];
    pick(skill, handlers);
}

void PassthroughSkillMention::pickRow(std::size_t row, const Handlers& handlers) {
    if (row >= m_matches.size())
        return;
    // A copy: the pick replaces the matches.
    const Skill skill = m_matches[row];
    pick(skill, handlers);
}

void PassthroughSkillMention::pick(const Skill& skill, const Handlers& handlers) {
    const auto query = Skill::mentionQuery(m_buffer);
    if (!query)
        return;
    const auto text = handlers.attach(skill);
    if (!text) {
        m_dismissed = true;
        refresh(handlers);
        return;
    }
    handlers.erase(UnicodeText::characters(*query).size() + 1);
    handlers.insert(*text + " ");
    reset();
}

void PassthroughSkillMention::setMatches(std::vector<Skill> matches) {
    if (matches == m_matches)
        return;
    m_matches = std::move(matches);
    if (m_observers.matchesChanged)
        m_observers.matchesChanged();
}

void PassthroughSkillMention::setSelection(int selection) {
    if (selection == m_selection)
        return;
    m_selection = selection;
    if (m_observers.selectionChanged)
        m_observers.selectionChanged();
}

std::optional<std::string> PassthroughSkillMention::typedCharacters(const Key& key, bool altComposed) {
    if (key.text.empty())
        return std::nullopt;
    if (!altComposed)
        return hasUntypable(key.text) ? std::nullopt : std::optional<std::string>(key.text);
    const std::string& plain = key.textIgnoringModifiers ? *key.textIgnoringModifiers : key.text;
    if (plain == key.text)
        return std::nullopt;
    if (std::any_of(key.text.begin(), key.text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return std::nullopt;
    return key.text;
}

} // namespace kelvra
