#include "LargeGitRepository.h"

#include <fstream>
#include <stdexcept>

#include "BenchProcess.h"

namespace kelvra::bench {

namespace {

void appendData(std::string& stream, const std::string& data) {
    stream += "data " + std::to_string(data.size()) + "\n" + data + "\n";
}

void importHistory(const std::filesystem::path& repo, std::size_t files, std::size_t commits) {
    BenchProcess importer({"git", "-C", repo.string(), "fast-import", "--quiet"}, currentEnvironment());
    std::string stream;
    for (std::size_t commit = 1; commit <= commits; ++commit) {
        stream += "commit refs/heads/main\nmark :" + std::to_string(commit) + "\n";
        stream += "committer Bench <bench@example.invalid> " + std::to_string(1600000000 + commit * 60) + " +0000\n";
        appendData(stream, "Change number " + std::to_string(commit));
        if (commit == 1) {
            for (std::size_t file = 0; file < files; ++file) {
                stream += "M 100644 inline " + LargeGitRepository::filePath(file) + "\n";
                appendData(stream, LargeGitRepository::fileContent(file, 0));
                if (stream.size() > (1u << 20)) {
                    importer.write(stream);
                    stream.clear();
                }
            }
        } else {
            stream += "from :" + std::to_string(commit - 1) + "\n";
            for (std::size_t k = 0; k < 1 + commit % 2; ++k) {
                const std::size_t file = (commit * 7919 + k * 104729) % files;
                stream += "M 100644 inline " + LargeGitRepository::filePath(file) + "\n";
                appendData(stream, LargeGitRepository::fileContent(file, commit));
            }
        }
        if (stream.size() > (1u << 20)) {
            importer.write(stream);
            stream.clear();
        }
    }
    importer.write(stream);
    importer.closeInput();
    if (importer.finish() != 0)
        throw std::runtime_error("git fast-import failed");
}

} // namespace

std::string LargeGitRepository::filePath(std::size_t index) {
    return "dir_" + std::to_string(index / 100) + "/sub_" + std::to_string(index / 10 % 10) + "/file_" +
           std::to_string(index) + ".txt";
}

std::string LargeGitRepository::fileContent(std::size_t index, std::size_t version) {
    std::string content = "file " + std::to_string(index) + " version " + std::to_string(version) + "\n";
    for (int line = 1; line <= 12; ++line)
        content += "line " + std::to_string(line) + " of file " + std::to_string(index) + "\n";
    return content;
}

void LargeGitRepository::git(const std::filesystem::path& repo, std::vector<std::string> arguments,
                             std::string* output) {
    arguments.insert(arguments.begin(), {"git", "-C", repo.string()});
    if (runProgram(arguments, currentEnvironment(), output) != 0)
        throw std::runtime_error("git failed: " + arguments.at(3));
}

std::filesystem::path LargeGitRepository::make(const std::string& name, const std::string& version,
                                               std::size_t files, std::size_t commits,
                                               const std::function<void(const std::filesystem::path&)>& prepare) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("kelvra-" + name + "-" + version);
    const auto repo = root / "repo";
    if (std::filesystem::exists(root / "ready"))
        return repo;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(repo);
    git(repo, {"init", "--quiet", "--initial-branch=main"});
    importHistory(repo, files, commits);
    git(repo, {"reset", "--quiet", "--hard", "main"});
    prepare(repo);
    std::ofstream(root / "ready") << version << "\n";
    return repo;
}

} // namespace kelvra::bench
