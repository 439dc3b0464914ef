#include "PaneActions/PaneActionHooks.h"

namespace kelvra {

PaneActionHooks& PaneActionHooks::shared() {
    static PaneActionHooks hooks;
    return hooks;
}

} // namespace kelvra
