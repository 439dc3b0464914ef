// Saved presets: the validity rule, the JSON form and the store's file.
#include "Presets/PresetLaunchPlan.h"
#include "Presets/PresetStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace kelvra {
namespace {

SavedPreset presetNamed(std::string name, std::size_t panes = 1) {
    SavedPreset preset;
    preset.name = std::move(name);
    preset.cwd = "/tmp";
    preset.panes.assign(panes, PresetPaneType::claude);
    return preset;
}

struct ValidityRow {
    const char* name;
    SavedPreset preset;
    bool valid;
};

class SavedPresetValidity : public ::testing::TestWithParam<ValidityRow> {};

TEST_P(SavedPresetValidity, FollowsTheRule) {
    EXPECT_EQ(GetParam().preset.isValid(), GetParam().valid);
}

SavedPreset withCwd(std::string cwd) {
    SavedPreset preset = presetNamed("p");
    preset.cwd = std::move(cwd);
    return preset;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SavedPresetValidity,
    ::testing::Values(
        ValidityRow{"BlanksAroundAWordAreFine", presetNamed("  word  "), true},
        ValidityRow{"OnlyBlanksIsInvalid", presetNamed(" \t "), false},
        ValidityRow{"SixtyFourCharacters", presetNamed(std::string(64, 'a')), true},
        ValidityRow{"SixtyFiveCharacters", presetNamed(std::string(65, 'a')), false},
        // Each flag with its skin tone is one character as a reader counts them.
        ValidityRow{"CountsCharactersNotBytes", presetNamed([] {
                        std::string name;
                        for (int i = 0; i < 64; ++i)
                            name += "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
                        return name;
                    }()),
                    true},
        ValidityRow{"TabInsideTheName", presetNamed("a\tb"), false},
        ValidityRow{"LineSeparatorInsideTheName", presetNamed("a\xE2\x80\xA8" "b"), false},
        ValidityRow{"DeleteIsAllowed", presetNamed("a\x7F" "b"), true},
        ValidityRow{"EmptyFolder", withCwd(""), false},
        ValidityRow{"FolderOf4096", withCwd(std::string(4096, 'x')), true},
        ValidityRow{"FolderOf4097", withCwd(std::string(4097, 'x')), false},
        ValidityRow{"FolderWithNul", withCwd(std::string("/tm\0p", 5)), false},
        ValidityRow{"NoPanes", presetNamed("p", 0), false},
        ValidityRow{"TwelvePanes", presetNamed("p", 12), true},
        ValidityRow{"ThirteenPanes", presetNamed("p", 13), false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SavedPresetJson, WritesEveryKeyAndReadsItBack) {
    SavedPreset preset = presetNamed("Pair", 2);
    preset.panes = {PresetPaneType::openCode, PresetPaneType::browser};
    preset.codexYolo = preset.grokAlwaysApprove = preset.isolated = true;
    preset.isolationProfile = "team";
    preset.agentAccounts.emplace("claude", AgentAccountSelection::system());
    const Json json = preset.toJson();
    EXPECT_EQ(json.size(), 11u);
    EXPECT_EQ(json.at("panes"), Json::parse(R"(["opencode","browser"])"));
    EXPECT_EQ(json.at("agent_accounts"), Json::parse(R"({"claude":"system"})"));
    EXPECT_EQ(SavedPreset::fromJson(json), preset);
}

TEST(SavedPresetJson, MissingOptionalKeysTakeTheirDefaults) {
    const SavedPreset preset =
        SavedPreset::fromJson(Json::parse(R"({"name":"n","cwd":"/","panes":["claude"],"agent_accounts":7})"));
    EXPECT_FALSE(preset.isolated);
    EXPECT_EQ(preset.isolationProfile, "business");
    EXPECT_TRUE(preset.agentAccounts.empty());
}

TEST(SavedPresetJson, KeepsOnlyAccountsThatAreSystemOrAnId) {
    const SavedPreset preset = SavedPreset::fromJson(Json::parse(
        R"({"name":"n","cwd":"/","panes":["claude"],"agent_accounts":{"claude":"system","codex":"someone"}})"));
    ASSERT_EQ(preset.agentAccounts.size(), 1u);
    EXPECT_EQ(preset.agentAccounts.at("claude"), AgentAccountSelection::system());
}

TEST(SavedPresetJson, UnknownPaneKindOrMissingKeyFailsThePreset) {
    for (const char* text : {R"({"name":"n","cwd":"/","panes":["gemini"]})", R"({"name":"n","panes":["claude"]})",
                             R"({"name":"n","cwd":"/","panes":["openCode"]})"})
        EXPECT_THROW(SavedPreset::fromJson(Json::parse(text)), DecodeError) << text;
}

TEST(PresetLaunchPlanPins, KeepsKindsWithAccountsOnly) {
    const Uuid account = Uuid::random();
    const auto pins = PresetLaunchPlan::accountPinsFrom({{"claude", AgentAccountSelection::account(account)},
                                                         {"codex", AgentAccountSelection::system()},
                                                         {"gemini", AgentAccountSelection::system()}});
    EXPECT_EQ(pins, (std::map<AgentAccountKind, AgentAccountSelection>{
                        {AgentAccountKind::claude, AgentAccountSelection::account(account)},
                        {AgentAccountKind::codex, AgentAccountSelection::system()}}));
    EXPECT_TRUE(PresetLaunchPlan::accountPinsFrom({}).empty());
}

class PresetStoreFile : public ::testing::Test {
public:
    std::filesystem::path file() const { return dir.path() / "presets.json"; }
    PresetStore store() const { return PresetStore(file()); }
    void writeDocument(const Json& document) const { dir.write("presets.json", document.dump()); }
    std::vector<std::filesystem::path> setAside() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with("presets.json.unreadable-"))
                found.push_back(entry.path());
        return found;
    }

    test::TempDir dir{"kelvra-presets"};
};

TEST_F(PresetStoreFile, SavesTheFirstFiftyAndLoadsEveryValidOne) {
    std::vector<SavedPreset> presets;
    for (int i = 0; i < 60; ++i)
        presets.push_back(presetNamed("p" + std::to_string(i)));
    store().save(presets);
    EXPECT_EQ(store().load(), std::vector<SavedPreset>(presets.begin(), presets.begin() + 50));

    Json list = Json::array();
    for (const SavedPreset& preset : presets)
        list.push_back(preset.toJson());
    writeDocument({{"version", 1}, {"presets", list}});
    EXPECT_EQ(store().load().size(), 60u);
}

TEST_F(PresetStoreFile, WritesTheStoreFormat) {
    store().save({});
    EXPECT_EQ(test::readFile(file()), "{\n  \"presets\" : [],\n  \"version\" : 1\n}");
    EXPECT_EQ(std::filesystem::status(file()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(PresetStoreFile, DropsInvalidPresetsOneByOne) {
    writeDocument({{"version", 1},
                   {"presets", {presetNamed("ok").toJson(), presetNamed("too many", 13).toJson()}}});
    const auto loaded = store().load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.front().name, "ok");
    EXPECT_TRUE(setAside().empty());
}

struct UnusableRow {
    const char* name;
    std::string bytes;
};

class PresetStoreUnusable : public PresetStoreFile, public ::testing::WithParamInterface<UnusableRow> {};

// The only copy of the user's presets is kept aside rather than overwritten by the next save.
TEST_P(PresetStoreUnusable, LoadsNothingAndSetsTheFileAside) {
    dir.write("presets.json", GetParam().bytes);
    EXPECT_TRUE(store().load().empty());
    const auto aside = setAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::readFile(aside.front()), GetParam().bytes);
    store().save({presetNamed("new")});
    EXPECT_EQ(store().load().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PresetStoreUnusable,
    ::testing::Values(UnusableRow{"VersionTwo", R"({"version":2,"presets":[]})"},
                      UnusableRow{"NoVersion", R"({"presets":[]})"}, UnusableRow{"NotJson", "{"},
                      UnusableRow{"UnknownPaneKind",
                                  R"({"version":1,"presets":[{"name":"n","cwd":"/","panes":["gemini"]}]})"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PresetStoreFile, ReadsAFileOfExactlyOneMebibyteButNotOneByteMore) {
    const std::string document = Json{{"version", 1}, {"presets", {presetNamed("big").toJson()}}}.dump();
    const std::string padded = document + std::string(PresetStore::maxFileBytes - document.size(), ' ');
    dir.write("presets.json", padded);
    EXPECT_EQ(store().load().size(), 1u);
    dir.write("presets.json", padded + " ");
    EXPECT_TRUE(store().load().empty());
}

} // namespace
} // namespace kelvra
