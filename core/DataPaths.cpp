#include "core/DataPaths.h"

#include "core/FileError.h"
#include "core/PrivateDirectory.h"
#include "core/SecureRandom.h"
#include "core/TextTrim.h"
#include "core/Utf8.h"
#include "core/WriteFully.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvra {

namespace fs = std::filesystem;

namespace {

// A data folder that cannot be made or narrowed shows up as a failed read or write where it is used.
fs::path ownedDirectory(fs::path dir) {
    try {
        PrivateDirectory::createOwned(dir);
    } catch (const FileError&) {
    }
    return dir;
}

// Temporary files no longer collide, but saves of one file from this process still wait for each
// other: otherwise a slow save could rename its older content over one that began after it.
std::mutex& writeLockFor(const fs::path& file) {
    static std::mutex tableLock;
    static std::map<fs::path, std::mutex> locks;
    std::lock_guard guard(tableLock);
    return locks[file];
}

// A new, owner-only file beside `file` under a name no other writer uses, so that saves from
// other processes (the app, a second instance, a command-line tool) never share one.
struct Temporary {
    int fd;
    fs::path path;
};

Temporary createTemporaryBeside(const fs::path& file, mode_t creationMode) {
    constexpr int kAttempts = 8;
    const std::string prefix = "." + file.filename().string() + ".";
    for (int attempt = 1;; ++attempt) {
        fs::path path = file.parent_path() / (prefix + SecureRandom::hex(6) + ".tmp");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, creationMode);
        if (fd >= 0)
            return {fd, std::move(path)};
        if (errno != EEXIST || attempt == kAttempts)
            throw FileError("write", file, errno);
    }
}

constexpr std::array<std::string_view, 10> kLocalEnvKeys = {
    "KELVRA_LOCAL_AI_ENABLED", "KELVRA_LOCAL_AI_PROVIDER", "KELVRA_LOCAL_AI_MODEL",
    "KELVRA_LOCAL_AI_ALLOW_EMPTY_KEY", "OPENAI_API_KEY", "OPENAI_BASE_URL", "OPENAI_MODEL",
    "ANTHROPIC_API_KEY", "ANTHROPIC_BASE_URL", "ANTHROPIC_MODEL",
};

bool hasQuotePair(std::string_view value, char quote) {
    return value.size() >= 2 && value.front() == quote && value.back() == quote;
}

} // namespace

std::optional<std::string> DataPaths::activeProfile() {
    const char* value = std::getenv("KELVRA_DATA_PROFILE");
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

fs::path DataPaths::homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home);
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return fs::path(entry->pw_dir);
    return fs::path("/");
}

fs::path DataPaths::directoryOfProfile(const std::optional<std::string>& profile) {
    return homeDirectory() / (profile ? ".kelvra-ide-" + *profile : std::string(".kelvra-ide"));
}

fs::path DataPaths::configDirectory() { return ownedDirectory(directoryOfProfile(activeProfile())); }

fs::path DataPaths::subdirectory(const char* name) { return ownedDirectory(configDirectory() / name); }

fs::path DataPaths::inspectorDirectory() { return subdirectory("inspector"); }
fs::path DataPaths::checkpointsDirectory() { return subdirectory("checkpoints"); }
fs::path DataPaths::sessionsDirectory() { return subdirectory("sessions"); }
fs::path DataPaths::usageDirectory() { return subdirectory("usage"); }

std::optional<std::string> DataPaths::readBounded(const fs::path& file, std::uint64_t maxBytes) {
    // Non-blocking so that a FIFO or device at a store path cannot hang the caller; it is refused
    // below as not a regular file.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> result;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && std::uint64_t(info.st_size) <= maxBytes) {
        std::string data(std::size_t(info.st_size), '\0');
        std::size_t done = 0;
        bool ok = true;
        while (done < data.size()) {
            const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0; // the file shrank while we read it: keep what is there
                break;
            }
            done += std::size_t(n);
        }
        data.resize(done);
        if (ok)
            result = std::move(data);
    }
    ::close(fd);
    return result;
}

namespace {

// The temporary file is made exclusively under a fresh name, so a planted entry beside the
// target cannot redirect the write. `mode` none keeps the default mode the umask leaves.
void replaceThroughTemporary(std::string_view data, const fs::path& file, std::optional<mode_t> mode, bool flush) {
    std::lock_guard guard(writeLockFor(file));
    Temporary temporary = createTemporaryBeside(file, mode ? 0600 : 0666);
    auto failWith = [&](const char* operation, int error) {
        if (temporary.fd >= 0)
            ::close(temporary.fd);
        ::unlink(temporary.path.c_str());
        throw FileError(operation, file, error);
    };
    // The creation mode went through the umask; set the wanted bits before any byte lands.
    if (mode && ::fchmod(temporary.fd, *mode) != 0)
        failWith("set permissions of", errno);
    if (const int error = writeFully(temporary.fd, data))
        failWith("write", error);
    if (flush && ::fsync(temporary.fd) != 0)
        failWith("write", errno);
    const int closed = ::close(temporary.fd);
    temporary.fd = -1;
    if (closed != 0)
        failWith("write", errno);
    if (::rename(temporary.path.c_str(), file.c_str()) != 0)
        failWith("replace", errno);
}

} // namespace

void DataPaths::writeAtomically(std::string_view data, const fs::path& file) {
    replaceThroughTemporary(data, file, mode_t(0600), true);
}

void DataPaths::writeKeepingMode(std::string_view data, const fs::path& file, Flush flush) {
    struct stat info {};
    std::optional<mode_t> mode;
    if (::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        mode = info.st_mode & 0777; // never carry set-id bits over to a file we wrote
    replaceThroughTemporary(data, file, mode, flush == Flush::eachFile);
}

void DataPaths::flushFileSystemsOf(const std::vector<std::string>& files) {
    std::set<dev_t> flushed;
    for (const std::string& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && flushed.insert(info.st_dev).second)
            ::syncfs(fd);
        ::close(fd);
    }
}

bool DataPaths::writeExclusively(std::string_view data, const fs::path& file) {
    const int claim = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (claim < 0) {
        if (errno == EEXIST)
            return false;
        throw FileError("create", file, errno);
    }
    ::close(claim);
    try {
        writeAtomically(data, file);
    } catch (const FileError&) {
        ::unlink(file.c_str()); // our own empty claim
        throw;
    }
    return true;
}

namespace {

fs::path setAsideName(const fs::path& file, Date now) {
    fs::path target = file;
    target += ".unreadable-" + std::to_string(IsoDate::unixSeconds(now));
    return target;
}

// A rename that fails with EEXIST instead of replacing what lies at `to`. Returns 0 or the errno.
int renameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link refuses a taken name as well.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

} // namespace

std::optional<fs::path> DataPaths::setAside(const fs::path& file, Date now) {
    fs::path target = setAsideName(file, now);
    if (renameWithoutReplacing(file, target) != 0)
        return std::nullopt;
    return target;
}

fs::path DataPaths::setAsideUnderFreeName(const fs::path& file, Date now) {
    constexpr int kNumbers = 1000;
    const fs::path base = setAsideName(file, now);
    int error = 0;
    for (int number = 0; number <= kNumbers; ++number) {
        fs::path target = base;
        if (number > 0)
            target += "-" + std::to_string(number);
        error = renameWithoutReplacing(file, target);
        if (error == 0)
            return target;
        if (error != EEXIST)
            break;
    }
    throw FileError("set aside", file, error);
}

void DataPaths::loadLocalEnvFile() {
    std::ifstream in(configDirectory() / ".env.local", std::ios::binary);
    if (!in)
        return;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !isValidUtf8(text))
        return;

    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line = TextTrim::spacesAndTabs(std::string_view(text).substr(start, end - start));
        start = end + 1;

        if (line.empty() || line.front() == '#')
            continue;
        if (line.starts_with("export "))
            line.remove_prefix(7);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string key(TextTrim::spacesAndTabs(line.substr(0, equals)));
        bool allowed = false;
        for (auto candidate : kLocalEnvKeys)
            allowed = allowed || candidate == key;
        if (!allowed || std::getenv(key.c_str()) != nullptr)
            continue;
        std::string_view value = TextTrim::spacesAndTabs(line.substr(equals + 1));
        if (hasQuotePair(value, '"'))
            value = value.substr(1, value.size() - 2);
        if (hasQuotePair(value, '\''))
            value = value.substr(1, value.size() - 2);
        ::setenv(key.c_str(), std::string(value).c_str(), 0);
    }
}

std::string DataPaths::abbreviatingHome(const std::string& path) {
    const std::string home(TextTrim::trimmedTrailingSlash(homeDirectory().string()));
    if (home.empty() || home == "/" || !path.starts_with(home))
        return path;
    if (path.size() == home.size())
        return "~";
    if (path[home.size()] != '/')
        return path;
    return "~" + path.substr(home.size());
}

} // namespace kelvra
