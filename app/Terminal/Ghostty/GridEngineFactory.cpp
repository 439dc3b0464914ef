#include "Terminal/Ghostty/GridEngineFactory.h"

#include "Terminal/Ghostty/GhosttyGridEngine.h"
#include "Terminal/TerminalGridModel.h"

namespace kelvra {

std::unique_ptr<GridEngine> makeGridEngine(TerminalEnginePreference preference, std::int64_t columns, std::int64_t rows) {
    if (preference != TerminalEnginePreference::builtin) {
        if (auto engine = GhosttyGridEngine::create(columns, rows))
            return engine;
    }
    return std::make_unique<TerminalGridModel>(columns, rows);
}

} // namespace kelvra
