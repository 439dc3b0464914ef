// The git output parsers on large inputs: the unified diff parser on a generated 100 MB patch
// (throughput and peak memory), beside `git apply --numstat` reading the same patch; the two
// porcelain status parsers and the numstat parser on 100,000 records each.
#include "Git/GitNumstatParser.h"
#include "Git/GitStatusParser.h"
#include "Git/GitWorkingStatusParser.h"
#include "Git/UnifiedDiffParser.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchProcess.h"

namespace {

using namespace kelvra;

constexpr std::size_t kPatchBytes = 100u * 1000u * 1000u;
constexpr std::size_t kRecords = 100000;

// A small deterministic generator, so every run parses the same bytes.
class Random final {
public:
    std::uint64_t next() {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return m_state >> 33;
    }
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

private:
    std::uint64_t m_state = 0x9E3779B97F4A7C15ULL;
};

// One source-like line: indentation and identifiers, 0 to about 100 bytes, now and then a
// non-ASCII word.
void appendCodeLine(std::string& out, Random& random) {
    static const char* const words[] = {"return", "auto",  "const", "value", "std::string", "if",
                                        "for",    "index", "=",     "+=",    "result",      "(",
                                        ")",      "{",     "}",     ";",     "nullptr",     "size_t",
                                        "count",  "//",    "TODO",  "café",  "->",          "::"};
    const std::size_t indent = random.below(4) * 4;
    out.append(indent, ' ');
    const std::size_t wordCount = random.below(12);
    for (std::size_t i = 0; i < wordCount; ++i) {
        if (i)
            out.push_back(' ');
        out.append(words[random.below(std::size(words))]);
    }
}

// A patch in git's format of about `bytes` bytes: modified files with a few hunks each, now and
// then a new, deleted or renamed file and a line too long to keep whole. Hunk counts are exact,
// so `git apply` accepts it.
std::string generatePatch(std::size_t bytes) {
    std::string patch;
    patch.reserve(bytes + (1u << 20));
    Random random;
    std::size_t fileIndex = 0;
    while (patch.size() < bytes) {
        const std::string path = "src/module_" + std::to_string(fileIndex % 97) + "/file_" +
                                 std::to_string(fileIndex) + ".cpp";
        const std::size_t kind = fileIndex % 50;
        ++fileIndex;
        if (kind == 7) {
            // A new file.
            const std::size_t lines = 50 + random.below(400);
            patch += "diff --git a/" + path + " b/" + path + "\nnew file mode 100644\nindex 0000000..1a2b3c4\n"
                     "--- /dev/null\n+++ b/" + path + "\n@@ -0,0 +1," + std::to_string(lines) + " @@\n";
            for (std::size_t i = 0; i < lines; ++i) {
                patch.push_back('+');
                appendCodeLine(patch, random);
                patch.push_back('\n');
            }
            continue;
        }
        if (kind == 13) {
            const std::size_t lines = 20 + random.below(100);
            patch += "diff --git a/" + path + " b/" + path + "\ndeleted file mode 100644\nindex 1a2b3c4..0000000\n"
                     "--- a/" + path + "\n+++ /dev/null\n@@ -1," + std::to_string(lines) + " +0,0 @@\n";
            for (std::size_t i = 0; i < lines; ++i) {
                patch.push_back('-');
                appendCodeLine(patch, random);
                patch.push_back('\n');
            }
            continue;
        }
        const std::string newPath = kind == 21 ? path.substr(0, path.size() - 4) + "_renamed.cpp" : path;
        patch += "diff --git a/" + path + " b/" + newPath + "\n";
        if (kind == 21)
            patch += "similarity index 91%\nrename from " + path + "\nrename to " + newPath + "\n";
        patch += "index 3f4e5d6..7a8b9c0 100644\n--- a/" + path + "\n+++ b/" + newPath + "\n";
        std::int64_t oldLine = 1 + static_cast<std::int64_t>(random.below(40));
        std::int64_t newLine = oldLine;
        const std::size_t hunks = 1 + random.below(5);
        for (std::size_t h = 0; h < hunks; ++h) {
            const std::size_t before = 3, after = 3;
            const std::size_t deleted = random.below(12);
            // git refuses a hunk that changes nothing.
            const std::size_t added = deleted == 0 ? 1 + random.below(15) : random.below(16);
            std::string body;
            for (std::size_t i = 0; i < before; ++i) {
                body.push_back(' ');
                appendCodeLine(body, random);
                body.push_back('\n');
            }
            for (std::size_t i = 0; i < deleted; ++i) {
                body.push_back('-');
                appendCodeLine(body, random);
                body.push_back('\n');
            }
            for (std::size_t i = 0; i < added; ++i) {
                body.push_back('+');
                if (fileIndex % 997 == 0 && i == 0)
                    body.append(6000, 'x');
                else
                    appendCodeLine(body, random);
                body.push_back('\n');
            }
            for (std::size_t i = 0; i < after; ++i) {
                body.push_back(' ');
                appendCodeLine(body, random);
                body.push_back('\n');
            }
            const auto oldCount = static_cast<std::int64_t>(before + deleted + after);
            const auto newCount = static_cast<std::int64_t>(before + added + after);
            patch += "@@ -" + std::to_string(oldLine) + "," + std::to_string(oldCount) + " +" +
                     std::to_string(newLine) + "," + std::to_string(newCount) + " @@ void function_" +
                     std::to_string(h) + "()\n";
            patch += body;
            const auto gap = 20 + static_cast<std::int64_t>(random.below(200));
            oldLine += oldCount + gap;
            newLine += newCount + gap;
        }
    }
    return patch;
}

const std::string& patch() {
    static const std::string text = generatePatch(kPatchBytes);
    return text;
}

// The patch as a file, for git.
const std::string& patchFile() {
    static kelvra::bench::BenchTempDir folder("diff-bench");
    static const std::string path = [] {
        const auto file = folder.path() / "big.patch";
        std::ofstream(file, std::ios::binary) << patch();
        return file.string();
    }();
    return path;
}

void BM_UnifiedDiffParser(benchmark::State& state) {
    const std::string& text = patch();
    std::size_t files = 0;
    for (auto _ : state) {
        auto result = UnifiedDiffParser::parse(text);
        files = result.size();
        state.PauseTiming();
        result = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_UnifiedDiffParser)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_Peer_GitApplyNumstat(benchmark::State& state) {
    if (!kelvra::bench::hasProgram("git")) {
        state.SkipWithError("git is not installed");
        return;
    }
    const std::string& file = patchFile();
    const auto environment = kelvra::bench::currentEnvironment();
    for (auto _ : state) {
        std::string output;
        const int status = kelvra::bench::runProgram({"git", "apply", "--numstat", file}, environment, &output);
        if (status != 0) {
            state.SkipWithError("git apply --numstat failed");
            return;
        }
        benchmark::DoNotOptimize(output);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * patch().size()));
}
BENCHMARK(BM_Peer_GitApplyNumstat)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

std::size_t statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoul(line.substr(std::string(field).size()));
    return 0;
}

// Peak resident memory of one parse, in a child process so that nothing the benchmark did before
// is counted: from before the input existed to the highest point of the parse, as a multiple of
// the input's size. "owned" hands the text over (what the review model does) and so counts the
// input; "copied" parses a view and counts only what the parse adds beside the caller's text.
double peakMemoryRatio(bool owned) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::malloc_trim(0);
        std::string text = generatePatch(kPatchBytes);
        const double size = static_cast<double>(text.size());
        const std::size_t before = statusKilobytes("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";
        std::size_t base = owned ? before - static_cast<std::size_t>(size / 1024) : before;
        std::size_t files = 0;
        if (owned)
            files = UnifiedDiffParser::parseOwned(std::move(text)).size();
        else
            files = UnifiedDiffParser::parse(text).size();
        benchmark::DoNotOptimize(files);
        const double ratio = static_cast<double>(statusKilobytes("VmHWM:") - base) * 1024.0 / size;
        [[maybe_unused]] auto written = ::write(pipeEnds[1], &ratio, sizeof ratio);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    double ratio = -1;
    if (::read(pipeEnds[0], &ratio, sizeof ratio) != sizeof ratio)
        ratio = -1;
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return ratio;
}

void BM_UnifiedDiffParserPeakMemory(benchmark::State& state) {
    const bool owned = state.range(0) == 1;
    double ratio = 0;
    for (auto _ : state)
        ratio = peakMemoryRatio(owned);
    state.SetLabel(owned ? "owned text, input counted" : "copied text, input not counted");
    state.counters["peak_x_input"] = ratio;
}
BENCHMARK(BM_UnifiedDiffParserPeakMemory)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// 100,000 porcelain records: modified, untracked, staged, renamed (with the old name's piece),
// deleted and conflicted files.
const std::string& porcelain() {
    static const std::string text = [] {
        static const char* const letters[] = {" M", "??", "M ", "A ", " D", "R ", "UU", "MM"};
        std::string out;
        for (std::size_t i = 0; i < kRecords; ++i) {
            const char* xy = letters[i % std::size(letters)];
            out += xy;
            out += " src/module_" + std::to_string(i % 97) + "/file_" + std::to_string(i) + ".cpp";
            out.push_back('\0');
            if (xy[0] == 'R') {
                out += "src/old/file_" + std::to_string(i) + ".cpp";
                out.push_back('\0');
            }
        }
        return out;
    }();
    return text;
}

const std::string& numstat() {
    static const std::string text = [] {
        std::string out;
        for (std::size_t i = 0; i < kRecords; ++i) {
            if (i % 50 == 0)
                out += "-\t-\t";
            else
                out += std::to_string(i % 300) + "\t" + std::to_string(i % 70) + "\t";
            out += "src/module_" + std::to_string(i % 97) + "/file_" + std::to_string(i) + ".cpp\n";
        }
        return out;
    }();
    return text;
}

// Parses the same text over and over; freeing the result is not part of the measured time.
template <typename Result> void parseRepeatedly(benchmark::State& state, const std::string& text,
                                                Result (*parse)(std::string_view)) {
    for (auto _ : state) {
        auto result = parse(text);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        result = {};
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(kRecords);
}

void BM_GitStatusParser(benchmark::State& state) {
    parseRepeatedly(state, porcelain(), &GitStatusParser::parse);
}
BENCHMARK(BM_GitStatusParser)->Unit(benchmark::kMillisecond);

void BM_GitWorkingStatusParser(benchmark::State& state) {
    parseRepeatedly(state, porcelain(), &GitWorkingStatusParser::parse);
}
BENCHMARK(BM_GitWorkingStatusParser)->Unit(benchmark::kMillisecond);

void BM_GitNumstatParser(benchmark::State& state) {
    parseRepeatedly(state, numstat(), &GitNumstatParser::parse);
}
BENCHMARK(BM_GitNumstatParser)->Unit(benchmark::kMillisecond);

} // namespace
