#include "Crew/CrewNaming.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>

#include "Agents/AgentPaneNames.h"

namespace kelvra {
namespace {

struct RequestedNameCase {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
};

class CrewNamingRequestedTest : public ::testing::TestWithParam<RequestedNameCase> {};

TEST_P(CrewNamingRequestedTest, Normalizes) {
    EXPECT_EQ(CrewNaming::normalizedRequestedName(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CrewNamingRequestedTest,
    ::testing::Values(RequestedNameCase{"LowerCase", "maya", "Maya"},
                      RequestedNameCase{"UpperCase", "MAYA", "Maya"},
                      RequestedNameCase{"MixedCase", "mAyA", "Maya"},
                      RequestedNameCase{"SurroundingBlanksAndNewline", "  nova \n", "Nova"},
                      RequestedNameCase{"UnicodeSpacesTrimmed", "\u00A0nova\u3000", "Nova"},
                      RequestedNameCase{"TwoLetters", "bo", "Bo"},
                      RequestedNameCase{"SixteenLetters", "abcdefghijklmnop", "Abcdefghijklmnop"},
                      RequestedNameCase{"OneLetter", "a", std::nullopt},
                      RequestedNameCase{"SeventeenLetters", "abcdefghijklmnopq", std::nullopt},
                      RequestedNameCase{"Empty", "   ", std::nullopt},
                      RequestedNameCase{"Digit", "r2d", std::nullopt},
                      RequestedNameCase{"Hyphen", "mary-jo", std::nullopt},
                      RequestedNameCase{"BlankInside", "mary jo", std::nullopt},
                      RequestedNameCase{"AccentedLetter", "zoë", std::nullopt},
                      // Two characters, each a letter with a combining mark: short enough, not ASCII.
                      RequestedNameCase{"CombiningMarks", "e\u0301e\u0301", std::nullopt},
                      RequestedNameCase{"OrchestratorWord", "lead", std::nullopt},
                      RequestedNameCase{"EveryoneWordAnyCase", "Everybody", std::nullopt},
                      RequestedNameCase{"OrchestratorItself", "ORCHESTRATOR", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

std::set<std::string> wholePool() {
    return {AgentPaneNames::names().begin(), AgentPaneNames::names().end()};
}

bool noFolder(const std::string&) {
    return false;
}

TEST(CrewNaming, FolderNameIsTheSlugOrAgent) {
    EXPECT_EQ(CrewNaming::folderName("Mia 417"), "mia-417");
    EXPECT_EQ(CrewNaming::folderName("Luca"), "luca");
    EXPECT_EQ(CrewNaming::folderName("日本"), "agent");
}

TEST(CrewNaming, PicksTheOnlyFreePoolNameWhateverTheCaseOfTakenNames) {
    std::set<std::string> taken;
    bool upper = false;
    for (std::string_view name : AgentPaneNames::names()) {
        if (name == "Luca")
            continue;
        std::string variant(name);
        for (char& c : variant)
            c = char(upper ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
        upper = !upper;
        taken.insert(variant);
    }
    std::mt19937_64 random(1);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(CrewNaming::pickName(taken, noFolder, random), "Luca");
}

TEST(CrewNaming, NeverPicksAPoolNameWhoseFolderIsInTheWay) {
    std::set<std::string> taken = wholePool();
    taken.erase("Luca");
    taken.erase("Mia");
    const auto lucaFolderExists = [](const std::string& folder) { return folder == "luca"; };
    std::mt19937_64 random(2);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(CrewNaming::pickName(taken, lucaFolderExists, random), "Mia");
}

TEST(CrewNaming, DrawsEveryFreePoolName) {
    const std::set<std::string> taken{"Aria", "zoe"};
    std::mt19937_64 random(3);
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert(CrewNaming::pickName(taken, noFolder, random));
    EXPECT_EQ(seen.size(), AgentPaneNames::names().size() - 2);
    EXPECT_FALSE(seen.contains("Aria"));
    EXPECT_FALSE(seen.contains("Zoe"));
}

TEST(CrewNaming, EveryPoolNameTakenGivesAFreeNumberedName) {
    std::set<std::string> taken = wholePool();
    std::mt19937_64 random(4);
    for (int i = 0; i < 100; ++i) {
        const std::string name = CrewNaming::pickName(taken, noFolder, random);
        ASSERT_THAT(name, testing::MatchesRegex("[A-Z][a-z]+ [0-9]+"));
        EXPECT_TRUE(wholePool().contains(name.substr(0, name.find(' '))));
        EXPECT_FALSE(taken.contains(name));
        taken.insert(name); // the next member must get another one
    }
}

// Every name a draw can give is in use: the search goes on past what the pool draws (where the
// unchecked 33rd draw would have repeated a callsign).
TEST(CrewNaming, EveryDrawableNameTakenStillGivesAFreeName) {
    std::set<std::string> taken = wholePool();
    for (std::string_view name : AgentPaneNames::names())
        for (int number = 2; number <= 999; ++number)
            taken.insert(std::string(name) + " " + std::to_string(number));
    std::mt19937_64 random(5);
    EXPECT_EQ(CrewNaming::pickName(taken, noFolder, random), "Aria 1000");
}

// An empty probe reports no folder in the way, in the pool and among the numbered names alike.
TEST(CrewNaming, EmptyProbeFindsNoFolderInTheWay) {
    std::set<std::string> taken = wholePool();
    taken.erase("Luca");
    std::mt19937_64 random(7);
    EXPECT_EQ(CrewNaming::pickName(taken, {}, random), "Luca");
    taken.insert("Luca");
    for (std::string_view name : AgentPaneNames::names())
        for (int number = 2; number <= 999; ++number)
            taken.insert(std::string(name) + " " + std::to_string(number));
    EXPECT_EQ(CrewNaming::pickName(taken, {}, random), "Aria 1000");
}

TEST(CrewNaming, NumberedNamesAvoidFoldersInTheWay) {
    // The folder of every pool name and of every numbered Aria is in the way.
    const auto folderExists = [](const std::string& folder) {
        return folder.find('-') == std::string::npos || folder.starts_with("aria-");
    };
    std::set<std::string> taken = wholePool();
    std::mt19937_64 random(6);
    for (int i = 0; i < 20; ++i) {
        const std::string name = CrewNaming::pickName(taken, folderExists, random);
        EXPECT_FALSE(folderExists(CrewNaming::folderName(name))) << name;
        EXPECT_FALSE(taken.contains(name)) << name;
    }
    const auto everyFolderExists = [](const std::string&) { return true; };
    EXPECT_EQ(CrewNaming::pickName(taken, everyFolderExists, random), "Aria 1000");
}

} // namespace
} // namespace kelvra
