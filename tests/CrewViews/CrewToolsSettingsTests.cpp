#include "AppModel/AppModelFixture.h"
#include "CrewViews/CrewToolsSettingsRow.h"
#include "ToolInstallers/FakeClaude.h"
#include "ToolInstallers/ToolInstall.h"
#include "core/DataPaths.h"
#include "support/QtWait.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QTest>

#include <fstream>

namespace kelvra::test {
namespace {

namespace fs = std::filesystem;
using CLI = CrewInstaller::CLI;

void putText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void installHelper() { CrewInstaller::installBinary(KELVRA_CREW_BINARY, CrewInstaller::installedPath()); }

void markPresent(CLI cli) {
    const fs::path marker = CrewInstaller::presenceMarker(cli, testHome());
    if (cli == CLI::claudeCode)
        putText(marker, "{}");
    else
        fs::create_directories(marker);
}

// The row on screen over the application model, its first refresh done.
class CrewToolsRowTest : public AppModelTest {
public:
    void show() {
        row = std::make_unique<CrewToolsSettingsRow>(*model);
        row->resize(520, 120);
        bool refreshed = false;
        QObject::connect(&row->state(), &CrewToolsSettings::changed, [&] { refreshed = true; });
        row->show();
        ASSERT_TRUE(waitUntil([&] { return refreshed; }));
    }
    // Clicks the chip and waits until its toast is shown and the files are read again.
    void clickAndWait(CLI cli) {
        bool finished = false;
        bool sawBusy = false;
        QAbstractButton* chip = row->chip(cli);
        ASSERT_NE(chip, nullptr);
        // A quick installer may answer within the click: the busy state is caught as it is set.
        const auto watch = QObject::connect(&row->state(), &CrewToolsSettings::changed, row.get(), [&] {
            sawBusy = sawBusy || (row->state().isBusy(cli) && !row->chip(cli)->isEnabled());
        });
        QObject::connect(&row->state(), &CrewToolsSettings::toggleFinished, row.get(),
                         [&](CLI done) { finished = finished || done == cli; });
        QTest::mouseClick(chip, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        QObject::disconnect(watch);
        EXPECT_TRUE(sawBusy) << "a running change shows its spinner and takes no second click";
        EXPECT_FALSE(row->state().isBusy(cli));
    }
    std::vector<std::string> toastTexts() const {
        std::vector<std::string> texts;
        for (const Toast& toast : model->toasts())
            texts.push_back(toast.text);
        return texts;
    }
    std::unique_ptr<CrewToolsSettingsRow> row;
};

struct DescriptionRow {
    const char* name;
    bool helper;
    std::vector<CLI> markers;
    std::string description;
    bool chipsEnabled;
};

class CrewToolsDescriptionTest : public CrewToolsRowTest, public testing::WithParamInterface<DescriptionRow> {};

TEST_P(CrewToolsDescriptionTest, DescribesTheStateAndOffersChipsOnlyWhereTheyCanWork) {
    const DescriptionRow& row_ = GetParam();
    if (row_.helper)
        installHelper();
    for (const CLI cli : row_.markers)
        markPresent(cli);
    show();
    EXPECT_EQ(row->descriptionText().toStdString(), row_.description);
    EXPECT_EQ(row->state().present(), row_.markers);
    for (const CLI cli : CrewInstaller::allCLIs()) {
        const bool shown = std::find(row_.markers.begin(), row_.markers.end(), cli) != row_.markers.end();
        QAbstractButton* chip = row->chip(cli);
        ASSERT_EQ(chip != nullptr, shown) << CrewInstaller::rawValue(cli);
        if (chip) {
            EXPECT_TRUE(chip->isVisible());
            EXPECT_EQ(chip->isEnabled(), row_.chipsEnabled);
            EXPECT_EQ(chip->text(), CrewToolsSettings::chipName(cli));
        }
    }
}

const std::string kNotInstalled =
    "The kelvra-crew helper is not installed yet. It is set up the next time Kelvra starts with this switch on.";
const std::string kNoCLI = "No supported agent CLI has been used on this computer yet. Other agents reach the crew by "
                           "running \"$KELVRA_CREW_CLI\" in their shell.";
const std::string kChips = "The kelvra-crew MCP server gives an agent the tools to list, message, read and start the "
                           "other agents of its workspace. It offers no tools outside Kelvra. Click a CLI to add or "
                           "remove it; running agents pick the change up on their next start.";

INSTANTIATE_TEST_SUITE_P(
    States, CrewToolsDescriptionTest,
    testing::Values(DescriptionRow{"HelperMissingEveryChipDisabled", false, {CLI::claudeCode, CLI::gemini, CLI::droid},
                                   kNotInstalled, false},
                    DescriptionRow{"HelperMissingNoMarkers", false, {}, kNotInstalled, false},
                    DescriptionRow{"NoMarkerNoChips", true, {}, kNoCLI, true},
                    DescriptionRow{"ChipsInCaseOrder", true, {CLI::codex, CLI::openCode, CLI::kimi}, kChips, true}),
    [](const testing::TestParamInfo<DescriptionRow>& info) { return std::string(info.param.name); });

TEST_F(CrewToolsRowTest, AMarkerWithoutConfigurationIsNotRegisteredAndAHandWrittenEntryIs) {
    installHelper();
    markPresent(CLI::codex);
    markPresent(CLI::gemini);
    putText(CrewInstaller::configFile(CLI::gemini, testHome()),
            R"({"mcpServers":{"kelvra-crew":{"command":"/somewhere/by-hand"}}})");
    show();
    EXPECT_FALSE(row->state().isRegistered(CLI::codex));
    EXPECT_EQ(row->chip(CLI::codex)->toolTip().toStdString(), "Add the crew tools to Codex");
    EXPECT_TRUE(row->state().isRegistered(CLI::gemini));
    EXPECT_EQ(row->chip(CLI::gemini)->toolTip().toStdString(), "Gemini has the crew tools — click to remove them");
    EXPECT_FALSE(row->state().registered().contains(CLI::claudeCode)) << "absent command lines get no entry";
}

TEST_F(CrewToolsRowTest, AddingAndRemovingRunTheInstallerRecordTheCLIOnceAndRefresh) {
    installHelper();
    markPresent(CLI::codex);
    markPresent(CLI::droid);
    show();
    const fs::path config = CrewInstaller::configFile(CLI::codex, testHome());

    clickAndWait(CLI::codex);
    EXPECT_TRUE(CrewInstaller::isRegistered(CLI::codex, testHome())) << readText(config);
    EXPECT_TRUE(row->state().isRegistered(CLI::codex)) << "the chip shows the file as it now is";
    EXPECT_TRUE(row->chip(CLI::codex)->isEnabled());
    EXPECT_EQ(model->settings().crewRegisteredCLIs, std::vector<std::string>{"codex"});
    EXPECT_EQ(toastTexts().back(), "Crew tools: added to Codex.");
    EXPECT_EQ(model->toasts().back().kind, ToastKind::success);

    clickAndWait(CLI::codex);
    EXPECT_FALSE(CrewInstaller::isRegistered(CLI::codex, testHome()));
    EXPECT_FALSE(row->state().isRegistered(CLI::codex));
    EXPECT_EQ(model->settings().crewRegisteredCLIs, std::vector<std::string>{"codex"}) << "recorded once";
    EXPECT_EQ(toastTexts().back(), "Crew tools: removed Codex.");

    clickAndWait(CLI::droid);
    EXPECT_EQ(model->settings().crewRegisteredCLIs, (std::vector<std::string>{"codex", "droid"}));
    EXPECT_EQ(Json::parse(readText(DataPaths::configDirectory() / "settings.json")).value("crewRegisteredCLIs", Json()),
              Json({"codex", "droid"}))
        << "the settings are saved";
}

TEST_F(CrewToolsRowTest, AFailedChangeShowsTheErrorLeavesTheSettingsAndStillRefreshes) {
    installHelper();
    markPresent(CLI::openCode);
    // The configuration file cannot be written: a folder stands where it belongs.
    fs::create_directories(CrewInstaller::configFile(CLI::openCode, testHome()));
    show();
    clickAndWait(CLI::openCode);
    ASSERT_FALSE(model->toasts().empty());
    const Toast& toast = model->toasts().back();
    EXPECT_EQ(toast.text, "Crew tools could not be changed");
    EXPECT_EQ(toast.kind, ToastKind::error);
    ASSERT_TRUE(toast.detail.has_value());
    EXPECT_FALSE(toast.detail->empty());
    EXPECT_TRUE(model->settings().crewRegisteredCLIs.empty());
    EXPECT_FALSE(row->state().isBusy(CLI::openCode));
    EXPECT_TRUE(row->chip(CLI::openCode)->isEnabled());
    EXPECT_FALSE(row->state().isRegistered(CLI::openCode));
}

TEST_F(CrewToolsRowTest, ClaudeCodeAccountsAreReprovisionedBeforeTheToast) {
    installHelper();
    FakeClaude claude;
    // The accounts model finds the agent on the application's own search path.
    qputenv("PATH", QByteArray::fromStdString((testHome() / "fakebin").string()) + ":" + qgetenv("PATH"));
    markPresent(CLI::claudeCode);
    const AgentAccount account = model->agentAccounts().addAccount(AgentAccountKind::claude, "Work");
    const fs::path accountConfig = fs::path(account.directory) / ".claude.json";
    putText(accountConfig, "{}");
    show();
    ASSERT_FALSE(row->state().isRegistered(CLI::claudeCode));
    // What `claude mcp add` leaves in the user's own configuration (the stand-in records only).
    putText(testHome() / ".claude.json", R"({"mcpServers":{"kelvra-crew":{"command":"kelvra-crew"}}})");
    std::optional<std::string> accountAtToast;
    QObject::connect(model.get(), &AppModel::toastsChanged, row.get(), [&] {
        if (!accountAtToast && !model->toasts().empty())
            accountAtToast = readText(accountConfig);
    });
    clickAndWait(CLI::claudeCode);
    EXPECT_EQ(toastTexts().back(), "Crew tools: added to Claude Code (user scope).");
    ASSERT_TRUE(accountAtToast.has_value());
    EXPECT_NE(accountAtToast->find("kelvra-crew"), std::string::npos)
        << "the account follows the change before the toast: " << *accountAtToast;
    EXPECT_NE(claude.recorded().find("add"), std::string::npos);
}

TEST(CrewToolsSettingsText, TheSuccessTextIsQuotedWithItsFirstLetterLowered) {
    EXPECT_EQ(CrewToolsSettings::successToast("Added to Kimi Code.").toStdString(), "Crew tools: added to Kimi Code.");
    EXPECT_EQ(CrewToolsSettings::successToast("Ändert X.").toStdString(), "Crew tools: ändert X.");
    EXPECT_EQ(CrewToolsSettings::successToast("").toStdString(), "Crew tools: ");
}

} // namespace
} // namespace kelvra::test
