// Bad paths: unreadable settings and layout files are set aside and the application starts anyway;
// a shell that exits closes its pane; a full disk while saving loses nothing already saved.

#include <gtest/gtest.h>

#include <QProcess>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <fstream>

#include "E2eSession.h"
#include "JourneySteps.h"
#include "support/TestEnvironment.h"

namespace kelvra::e2e {
namespace {

using nlohmann::json;

// A small tmpfs over the data directory for the test's length; unmounted after the application
// has ended (declared before the session, so destroyed after it).
class SmallDisk final {
public:
    explicit SmallDisk(std::filesystem::path directory) : m_directory(std::move(directory)) {
        std::filesystem::create_directories(m_directory);
        m_mounted = ::mount("tmpfs", m_directory.c_str(), "tmpfs", 0, "size=2m,mode=0700") == 0;
        if (!m_mounted)
            m_error = std::strerror(errno);
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(m_directory.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& error() const { return m_error; }
    bool full() const {
        struct statvfs info {};
        return ::statvfs(m_directory.c_str(), &info) == 0 && info.f_bavail == 0;
    }

private:
    std::filesystem::path m_directory;
    bool m_mounted = false;
    std::string m_error;
};

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The file in `directory` whose name starts with `prefix`, if any.
std::optional<std::filesystem::path> fileStartingWith(const std::filesystem::path& directory, const std::string& prefix) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
        if (entry.path().filename().string().starts_with(prefix))
            return entry.path();
    return std::nullopt;
}


std::size_t savedLeaves(const std::optional<json>& saved) {
    if (!saved || layout::workspaces(*saved).empty())
        return 0;
    std::size_t count = 0;
    for (const json& workspace : layout::workspaces(*saved))
        for (const json& paneTab : layout::paneTabs(workspace))
            count += layout::leaves(layout::root(paneTab)).size();
    return count;
}

TEST(BadPathsJourney, UnreadableStoresAreSetAsideAndTheApplicationStarts) {
    QString whyNot;
    const auto session = E2eSession::create(&whyNot);
    if (!session)
        GTEST_SKIP() << whyNot.toStdString();
    const std::filesystem::path data = session->dataDirectory();
    std::filesystem::create_directories(data);
    const std::string badSettings = "{\"theme\": ";
    const std::string badLayout = "not a layout at all";
    writeFile(data / "settings.json", badSettings);
    writeFile(data / "session_layout.json", badLayout);

    session->launch();
    ASSERT_TRUE(session->waitForWindow()) << "the application did not start:\n" << session->output().toStdString();
    // Both files are kept, byte for byte, under their set-aside names.
    std::optional<std::filesystem::path> keptSettings;
    std::optional<std::filesystem::path> keptLayout;
    EXPECT_TRUE(E2eSession::waitUntil([&] {
        keptSettings = fileStartingWith(data, "settings.json.unreadable-");
        keptLayout = fileStartingWith(data, "session_layout.json.unreadable-");
        return keptSettings && keptLayout;
    })) << "the unreadable stores were not set aside";
    if (keptSettings)
        EXPECT_EQ(E2eSession::readFile(*keptSettings), badSettings);
    if (keptLayout)
        EXPECT_EQ(E2eSession::readFile(*keptLayout), badLayout);

    // Without its settings the application is no fresh install and, with no password yet, the
    // app lock asks for one: its screen covers the whole window, not a corner of it.
    const std::optional<QRect> heading = session->waitForText("Protect Kelvra");
    ASSERT_TRUE(heading) << "the lock screen never showed; the screen read: " << joined(session->readText()).toStdString();
    const QRect window = session->windowGeometry();
    EXPECT_GT(heading->center().x(), window.width() / 3);
    EXPECT_GT(heading->center().y(), window.height() / 4);
    EXPECT_FALSE(session->findText("Plain terminal")) << "the content shows through the lock";
    session->checkpoint("lock-setup");
}

// A fresh home on a small disk whose layout file is unreadable: a shell that exits closes its
// pane, and a full disk while saving loses nothing already saved.
TEST(BadPathsJourney, ExitingShellAndAFullDisk) {
    const std::filesystem::path data = test::testHome() / ".kelvra-ide";
    const SmallDisk disk(data);
    QString whyNot;
    const auto session = E2eSession::create(&whyNot);
    if (!session)
        GTEST_SKIP() << whyNot.toStdString();
    if (!disk.mounted())
        std::cerr << "A tmpfs cannot be mounted here (" << disk.error()
                  << "): the full-disk part of this journey is left out." << std::endl;
    writeFile(data / "session_layout.json", "{\"version\": ");
    std::string failure;
    ASSERT_TRUE(steps::startFirstRun(*session, &failure)) << failure;
    EXPECT_TRUE(fileStartingWith(data, "session_layout.json.unreadable-")) << "the unreadable layout was not set aside";
    const std::optional<pid_t> first = steps::openPlainTerminal(*session);
    ASSERT_TRUE(first) << "no terminal opened";

    // A shell that exits closes its pane, without asking.
    auto before = session->paneShells();
    session->key("ctrl+shift+d");
    const std::optional<ProcessInfo> second = steps::waitForNewShell(*session, before);
    ASSERT_TRUE(second);
    ASSERT_TRUE(E2eSession::waitUntil([&] { return savedLeaves(session->layout()) == 2; }));
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        const QImage shown = session->windowImage();
        const auto border = pixels::accentColumn(shown, shown.height() / 2, shown.width() / 3);
        return border && *border > shown.width() / 2;
    })) << "the new pane never showed focused";
    session->typeLine("exit");
    EXPECT_TRUE(E2eSession::waitUntil([&] { return E2eSession::processEnded(second->pid); })) << "the shell never exited";
    EXPECT_TRUE(E2eSession::waitUntil([&] { return savedLeaves(session->layout()) == 1; }))
        << "the exited shell's pane stayed";
    EXPECT_FALSE(session->findText("Close this pane?")) << "an exited shell's pane asked before closing";
    EXPECT_TRUE(session->isRunning());
    session->checkpoint("shell-exited");

    if (!disk.mounted())
        return;

    // The disk fills up (from the remaining pane's shell); a layout change then cannot be saved,
    // and the layout saved before stays whole.
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        const QImage shown = session->windowImage();
        return pixels::accentColumn(shown, shown.height() / 2, shown.width() / 5).has_value();
    }));
    const std::string savedBefore = E2eSession::readFile(data / "session_layout.json");
    ASSERT_EQ(savedLeaves(json::parse(savedBefore, nullptr, false)), 1u);
    session->typeLine(QStringLiteral("cat /dev/zero > %1/filler").arg(QString::fromStdString(data.string())));
    ASSERT_TRUE(E2eSession::waitUntil([&] { return disk.full(); })) << "the disk never filled";
    before = session->paneShells();
    session->key("ctrl+shift+d");
    const std::optional<ProcessInfo> third = steps::waitForNewShell(*session, before);
    ASSERT_TRUE(third) << "no pane opened on a full disk";
    // The save is attempted and fails; the application goes on, and the saved file is the old one.
    ASSERT_TRUE(E2eSession::waitUntil([&] {
        const QImage shown = session->windowImage();
        const auto border = pixels::accentColumn(shown, shown.height() / 2, shown.width() / 3);
        return border && *border > shown.width() / 2;
    }));
    EXPECT_TRUE(session->isRunning());
    EXPECT_EQ(E2eSession::readFile(data / "session_layout.json"), savedBefore)
        << "the saved layout changed on a full disk";
    session->checkpoint("disk-full");

    // Space comes back: the next change is saved whole.
    session->typeLine(QStringLiteral("rm %1/filler").arg(QString::fromStdString(data.string())));
    ASSERT_TRUE(E2eSession::waitUntil([&] { return !std::filesystem::exists(data / "filler"); }));
    before = session->paneShells();
    session->key("ctrl+shift+d");
    ASSERT_TRUE(steps::waitForNewShell(*session, before));
    EXPECT_TRUE(E2eSession::waitUntil([&] { return savedLeaves(session->layout()) == 3; }))
        << "the layout was not saved once space came back: "
        << E2eSession::readFile(data / "session_layout.json");
    std::vector<std::string> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(data))
        if (entry.path().filename().string().ends_with(".tmp"))
            leftovers.push_back(entry.path().filename().string());
    EXPECT_TRUE(leftovers.empty()) << "a failed save left " << leftovers.front();
}

} // namespace
} // namespace kelvra::e2e
