#pragma once

#include <QtCore/qnamespace.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Skills/Skill.h"

class QKeyEvent;

namespace kelvra {

// "#" skill mentions while a pane passes every key straight to an agent's own prompt: it keeps a
// copy of what was typed since the last reset and, while that copy ends in a mention, offers the
// matching skills; Tab or Return picks one by erasing the "#" and query in the agent's prompt and
// typing the skill's attach text. One per terminal pane view (the passthrough bar, the full-screen
// view), owned by it for its life; the view offers it each key before encoding it and shows the
// skill popup over matches(). Plain state; main thread only.
class PassthroughSkillMention final {
public:
    // One key-down event, by Qt key. Modifiers follow Qt's mapping: Ctrl is the command key, Meta
    // the control key, Alt the option key (AltGr-typed characters come without Alt).
    struct Key {
        int key = 0; // Qt::Key
        Qt::KeyboardModifiers modifiers;
        std::string text; // what the key types, UTF-8
        // What it would type without its modifiers, when the platform says.
        std::optional<std::string> textIgnoringModifiers;

        static Key from(const QKeyEvent& event);
    };

    // What the host does for the mention; built for every call.
    struct Handlers {
        std::function<std::vector<Skill>(const std::string& query)> suggest; // best first
        std::function<std::optional<std::string>(const Skill&)> attach;      // none: cannot attach
        std::function<void(std::size_t count)> erase; // delete characters before the cursor (DEL each)
        std::function<void(const std::string&)> insert;
    };

    // Told when matches() or selection() changed value, never otherwise.
    struct Observers {
        std::function<void()> matchesChanged;
        std::function<void()> selectionChanged;
    };

    static constexpr std::size_t bufferLimit = 96;

    void observe(Observers observers) { m_observers = std::move(observers); }

    // True when the key was used here and must not reach the terminal.
    bool intercept(const Key& key, const Handlers& handlers);
    // Forgets the mention (the host calls it when it types dropped paths itself).
    void reset();
    // A skill chosen in the popup with the mouse: attached as Tab or Return would attach the
    // highlighted one. Nothing happens once the mention has gone; a failed attach dismisses the
    // popup for this query and leaves the prompt as typed.
    void pick(const Skill& skill, const Handlers& handlers);
    // The same for the popup's row; a row past the matches does nothing.
    void pickRow(std::size_t row, const Handlers& handlers);

    const std::vector<Skill>& matches() const { return m_matches; }
    int selection() const { return m_selection; }
    // The highlighted row: selection() clamped to the list.
    std::size_t selectionIndex() const;

private:
    void refresh(const Handlers& handlers);
    void afterEdit(const Handlers& handlers);
    void accept(const Handlers& handlers);
    void setMatches(std::vector<Skill> matches);
    void setSelection(int selection);
    static std::optional<std::string> typedCharacters(const Key& key, bool altComposed);

    std::vector<Skill> m_matches;
    int m_selection = 0;
    std::string m_buffer;
    bool m_dismissed = false;
    Observers m_observers;
};

} // namespace kelvra
