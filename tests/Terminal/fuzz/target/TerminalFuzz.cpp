// Any byte stream, cut into arbitrary chunks, through the parser into the block recorder and the
// built-in grid (resized now and then): no crash, no undefined behaviour, bounded memory, and the
// invariants the views rely on (among them: the recorder's live output updated in place equals
// a fresh snapshot).
#include "FuzzInputs.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "Terminal/AnsiParser.h"
#include "Terminal/BlockRecorder.h"
#include "Terminal/TerminalGridModel.h"

using namespace kelvra;

namespace {

void checkGrid(TerminalGridModel& grid) {
    require(grid.cursorRow() >= 0 && grid.cursorRow() < grid.rows());
    require(grid.cursorCol() >= 0 && grid.cursorCol() < grid.columns());
    require(grid.scrollTop() >= 0 && grid.scrollTop() <= grid.scrollBottom() && grid.scrollBottom() < grid.rows());
    const auto& lines = grid.styledLines();
    require(std::int64_t(lines.size()) == grid.rows());
    for (const auto& line : lines)
        require(!line.runs.empty() && !line.plainText().empty());
}

} // namespace

void fuzzTerminal(std::string_view bytes) {
    if (bytes.size() < 3)
        return;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    TerminalGridModel grid(data[0] % 120, data[1] % 50);
    BlockRecorder recorder(1 + data[2] % 200);
    AnsiParser parser;
    std::string_view rest = bytes.substr(3);
    unsigned salt = data[2];
    std::deque<StyledLine> live;
    while (!rest.empty()) {
        const std::size_t length = readLength(rest.size(), salt);
        parser.feed(rest.substr(0, length), [&](const AnsiToken& token) {
            recorder.handle(token);
            grid.handle(token);
            require(recorder.cursorRow() >= 0 && recorder.cursorRow() < recorder.lineCount());
            require(recorder.cursorCol() >= 0);
        });
        rest.remove_prefix(length);
        if (++salt % 7 == 0)
            grid.resize(std::int64_t(salt % 90) - 3, std::int64_t(salt % 31) - 2);
        if (salt % 5 == 0) {
            // The live output kept in place must always equal a fresh snapshot.
            recorder.updateSnapshot(live);
            const auto fresh = recorder.snapshot();
            require(std::equal(live.begin(), live.end(), fresh.begin(), fresh.end()));
        }
        checkGrid(grid);
    }
    // So must the final form brought about in place.
    recorder.updateFinalSnapshot(live);
    const auto final = recorder.finalSnapshot();
    require(std::equal(live.begin(), live.end(), final.begin(), final.end()));
    TerminalGridFrame::fromGrid(grid);
}
