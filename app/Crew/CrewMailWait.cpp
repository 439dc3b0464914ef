#include "Crew/CrewMailWait.h"

namespace kelvra {

std::string explanation(CrewMailWait wait, std::string_view name) {
    const std::string who(name);
    switch (wait) {
    case CrewMailWait::held:
        return "Waiting for you. Nothing is typed into " + who + "'s prompt until you hand it over. " + who +
               " can also collect it when you ask it to check its messages.";
    case CrewMailWait::personWriting:
        return "Goes in as soon as the text in " + who +
               "'s prompt is sent or cleared. Nothing is typed into a prompt you are writing in.";
    case CrewMailWait::agentBusy:
        break;
    }
    return "Goes in as soon as " + who + " can take a prompt: it is starting up, or waiting for an answer from you.";
}

} // namespace kelvra
