#pragma once

#include <string>

#include "core/IsoDate.h"
#include "core/Uuid.h"

namespace kelvra {

// One message waiting in a member's inbox. Never persisted.
struct CrewMail final {
    Uuid id;            // fresh for every message
    std::string sender; // a callsign; "You" for the person, "Kelvra" for the application's notices
    std::string body;   // the message as sent, sanitised and trimmed
    std::string text;   // what is typed into the recipient's prompt, "[Kelvra crew]" header included
    std::string label;  // one-line summary for the held-mail list
    Date receivedAt;
    bool isHeld = false; // waits for the person's hand-over instead of the mail pump

    bool operator==(const CrewMail&) const = default;
};

} // namespace kelvra
