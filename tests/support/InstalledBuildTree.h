#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "support/TempDir.h"

namespace kelvra::test {

// The record fields of one build as an install writes them into Contents/Info.plist.
struct BuildRecord {
    std::string stamp;
    std::optional<std::string> hash;
    std::optional<std::string> version;
};

inline std::string infoPlistOf(const BuildRecord& build) {
    std::string entries = "<key>CFBundleVersion</key><string>" + build.stamp + "</string>";
    if (build.hash)
        entries += "<key>KelvraBuildHash</key><string>" + *build.hash + "</string>";
    if (build.version)
        entries += "<key>CFBundleShortVersionString</key><string>" + *build.version + "</string>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>" + entries +
           "</dict>\n</plist>\n";
}

// An install tree in a temporary folder: <folder>/<bundle name>/Contents/Info.plist and
// bin/KelvraIDE. The record is replaced the way an install does it: written aside, then renamed.
class InstalledBuildTree final {
public:
    explicit InstalledBuildTree(const BuildRecord& running, const std::string& bundleName = "KelvraIDE.app")
        : m_bundle(m_dir.path() / bundleName) {
        install(running);
    }

    void install(const BuildRecord& build) const { replaceRecord(infoPlistOf(build)); }
    // Bytes that are no record at all, as a half-written file would be.
    void installGarbage() const { replaceRecord("<plist><dict><key>CFBundleVersion</key>"); }

    const std::filesystem::path& bundle() const { return m_bundle; }
    std::filesystem::path infoPlist() const { return m_bundle / "Contents/Info.plist"; }
    std::filesystem::path launcher() const { return m_bundle / "bin/KelvraIDE"; }
    const TempDir& folder() const { return m_dir; }

private:
    void replaceRecord(const std::string& bytes) const {
        const std::filesystem::path aside = m_dir.write((m_bundle / "Contents/.Info.plist.new").lexically_relative(m_dir.path()), bytes);
        std::filesystem::rename(aside, infoPlist());
    }

    TempDir m_dir{"kelvra-install"};
    std::filesystem::path m_bundle;
};

} // namespace kelvra::test
