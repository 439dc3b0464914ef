#include "AppModel/TerminalPaneFixture.h"
#include "Crew/CrewModel.h"
#include "support/QtWait.h"

#include <fstream>
#include <iterator>

namespace kelvra::test {

namespace {

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// Real shells in real pseudo-terminals, started by the application model's own registration.
class CrewPtyTest : public TerminalPaneTest {
public:
    CrewPtyTest() {
        const auto script = tools.write("codex", std::string("#!/bin/sh\nexec '") + KELVRA_PTY_HELPER + "' record \"$@\"\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        ::setenv("PATH", (tools.path().string() + ":" + std::getenv("PATH")).c_str(), 1);
    }
    TempDir tools{"kelvra-crew-recorder"};
};

TEST_F(CrewPtyTest, APaneShellCarriesTheCrewVariablesAndItsAgentIsSeated) {
    PaneOptions options;
    options.launchCommand = "claude";
    const Uuid pane = openPane(std::move(options));
    ASSERT_TRUE(waitForRecord("claude"));
    const auto environment = recorded("claude", "env");
    const auto has = [&](const std::string& line) {
        return std::find(environment.begin(), environment.end(), line) != environment.end();
    };
    EXPECT_TRUE(has("KELVRA_CREW_PANE=" + pane.toString()));
    EXPECT_TRUE(has("KELVRA_CREW_SOCKET=" + model->crew().socketPath()));
    EXPECT_TRUE(has("KELVRA_CREW_CLI=" + (DataPaths::homeDirectory() / ".kelvra-ide/bin/kelvra-crew").string()));
    const auto token = std::find_if(environment.begin(), environment.end(),
                                    [](const std::string& line) { return line.starts_with("KELVRA_CREW_TOKEN="); });
    ASSERT_NE(token, environment.end());
    EXPECT_TRUE(model->crew().isToken(token->substr(18), pane));
    ASSERT_TRUE(waitUntil([&] { return model->crew().member(pane).has_value(); }));
    EXPECT_EQ(model->crew().member(pane)->role, CrewRole::orchestrator);
}

TEST_F(CrewPtyTest, PromptsAndInterruptsReachTheAgentsTerminal) {
    const auto file = tools.path() / "read";
    PaneOptions options;
    options.launchCommand = "codex " + file.string() + " raw paste";
    const Uuid pane = openPane(std::move(options));
    ASSERT_TRUE(waitUntil([&] {
        return std::filesystem::exists(file.string() + ".ready") && session(pane).bracketedPasteEnabled() &&
               model->crew().member(pane).has_value();
    }));
    advance(std::chrono::seconds(1)); // the link's first readiness tick
    CrewModel& crew = model->crew();
    const std::string name = crew.member(pane)->name;

    const auto answer = crew.send(std::nullopt, model->workspaceTab(pane)->id(), name, "line one\nline two");
    ASSERT_TRUE(answer.ok) << answer.text;
    crew.runtime().at(pane).link->deliver("hello there", std::nullopt);
    const std::string message = "[Kelvra crew] Message from the person at the terminal:\n\nline one\nline two\n\n"
                                "(Answer with send_message to \"the person at the terminal\" if an answer is needed.)";
    const std::string typed = "\x1b[200~" + message + "\x1b[201~\r" + "hello there\r";
    // Prompts to an agent wait for its checkpoint before they are typed; an interrupt goes at once.
    ASSERT_TRUE(waitUntil([&] { return fileBytes(file).size() >= typed.size(); }));
    EXPECT_EQ(fileBytes(file), typed);

    EXPECT_TRUE(crew.interrupt(pane));
    ASSERT_TRUE(waitUntil([&] { return fileBytes(file).size() > typed.size(); }));
    EXPECT_EQ(fileBytes(file), typed + "\x1b");
}

} // namespace kelvra::test
