#include "Agents/AgentPaneNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>

namespace kelvra {
namespace {

TEST(AgentPaneNames, PoolIsFiftyFourDistinctCallsigns) {
    const auto& names = AgentPaneNames::names();
    std::set<std::string> lowered;
    for (std::string_view name : names) {
        EXPECT_THAT(std::string(name), testing::MatchesRegex("[A-Z][a-z]{2,6}"));
        std::string lower(name);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        lowered.insert(lower);
    }
    EXPECT_EQ(lowered.size(), 54u); // fifty-four names, no two the same even ignoring case
    for (const char* reserved : {"all", "everyone", "everybody", "orchestrator", "lead", "leader"})
        EXPECT_FALSE(lowered.contains(reserved)) << reserved;
    EXPECT_EQ(names.front(), "Aria");
    EXPECT_EQ(names.back(), "Zoe");
}

TEST(AgentPaneNames, EmptySetNeverGivesANumberedName) {
    std::mt19937_64 random(7);
    const auto& names = AgentPaneNames::names();
    for (int i = 0; i < 500; ++i) {
        const std::string name = AgentPaneNames::generate({}, random);
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
}

TEST(AgentPaneNames, FullSetAlwaysGivesANumberedName) {
    const std::set<std::string> everyone(AgentPaneNames::names().begin(), AgentPaneNames::names().end());
    std::mt19937_64 random(11);
    for (int i = 0; i < 500; ++i) {
        const std::string name = AgentPaneNames::generate(everyone, random);
        ASSERT_THAT(name, testing::MatchesRegex("[A-Z][a-z]+ [0-9]+"));
        const std::size_t space = name.find(' ');
        EXPECT_TRUE(everyone.contains(name.substr(0, space)));
        const int number = std::stoi(name.substr(space + 1));
        EXPECT_GE(number, 2);
        EXPECT_LE(number, 999);
    }
}

TEST(AgentPaneNames, AvoidsTakenNamesWhileSomeAreFree) {
    // One free name out of 54: eight draws miss it often, so both outcomes occur; a bare name
    // must then always be the free one.
    std::set<std::string> taken(AgentPaneNames::names().begin(), AgentPaneNames::names().end());
    taken.erase("Wren");
    std::mt19937_64 random(3);
    int bare = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::string name = AgentPaneNames::generate(taken, random);
        if (name.find(' ') == std::string::npos) {
            EXPECT_EQ(name, "Wren");
            ++bare;
        }
    }
    EXPECT_GT(bare, 0);
}

TEST(AgentPaneNames, ComparisonIsCaseSensitive) {
    std::set<std::string> lowered;
    for (std::string_view name : AgentPaneNames::names()) {
        std::string lower(name);
        lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
        lowered.insert(lower);
    }
    EXPECT_EQ(AgentPaneNames::generate(lowered).find(' '), std::string::npos);
}

} // namespace
} // namespace kelvra
