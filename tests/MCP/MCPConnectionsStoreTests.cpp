#include "MCP/MCPConnectionsStore.h"

#include "ConnectionsFixture.h"
#include "support/FileMode.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kelvra;
namespace fs = std::filesystem;

namespace {

class ConnectionsStoreFile : public test::ConnectionsFixture {};

TEST_F(ConnectionsStoreFile, IsWrittenInTheStoreFormWithoutKeys) {
    const auto model = open();
    model->setConnected("github", true, {m_repo.pathString()});
    model->setAPIKey("context7", "ctx7sk-secret", {});

    std::string root;
    for (const char c : m_repo.pathString())
        root += c == '/' ? std::string("\\/") : std::string(1, c);
    EXPECT_EQ(test::readFile(storeFile()), "{\n"
                                           "  \"connections\" : {\n"
                                           "    \"context7\" : {\n"
                                           "      \"isConnected\" : false\n"
                                           "    },\n"
                                           "    \"github\" : {\n"
                                           "      \"isConnected\" : true\n"
                                           "    }\n"
                                           "  },\n"
                                           "  \"managedServersByRoot\" : {\n"
                                           "    \"" + root + "\" : [\n"
                                           "      \"github\"\n"
                                           "    ]\n"
                                           "  },\n"
                                           "  \"version\" : 1\n"
                                           "}");
    EXPECT_EQ(test::modeOf(storeFile()), 0600u);
}

// A valid store of exactly `size` bytes, padded with blanks.
std::string storeOfSize(std::size_t size) {
    const std::string document =
        R"({"version": 1, "connections": {"github": {"isConnected": true}}, "managedServersByRoot": {"/r": ["github"]}})";
    return document + std::string(size - document.size(), ' ');
}

struct LoadCase {
    std::string name;
    std::string bytes;
    bool usable;
};

void PrintTo(const LoadCase& row, std::ostream* out) {
    *out << row.name;
}

class ConnectionsStoreLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ConnectionsStoreLoad, GivesTheStoredStateOrSetsTheFileAside) {
    const LoadCase& row = GetParam();
    const test::TempDir data;
    const fs::path file = data.write("mcp_connections.json", row.bytes);

    const MCPConnectionsStore store = MCPConnectionsStore::load(file);

    std::size_t setAside = 0;
    for (const auto& entry : fs::directory_iterator(data.path()))
        setAside += entry.path().filename().string().starts_with("mcp_connections.json.unreadable-");
    if (row.usable) {
        MCPConnectionsStore expected;
        expected.connections["github"] = {true, std::nullopt};
        expected.managedServersByRoot["/r"] = {"github"};
        EXPECT_EQ(store, expected);
        EXPECT_EQ(test::readFile(file), row.bytes);
        EXPECT_EQ(setAside, 0u);
    } else {
        EXPECT_EQ(store, MCPConnectionsStore{});
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(setAside, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionsStoreLoad,
    ::testing::Values(
        LoadCase{"ExactlyOneMiB", storeOfSize(1024 * 1024), true},
        LoadCase{"OneByteOverOneMiB", storeOfSize(1024 * 1024 + 1), false},
        LoadCase{"VersionTwo", R"({"version": 2, "connections": {}, "managedServersByRoot": {}})", false},
        LoadCase{"NoManagedServersByRoot", R"({"version": 1, "connections": {}})", false},
        LoadCase{"ConnectionsAnArray", R"({"version": 1, "connections": [], "managedServersByRoot": {}})", false},
        LoadCase{"IsConnectedAString",
                 R"({"version": 1, "connections": {"github": {"isConnected": "yes"}}, "managedServersByRoot": {}})",
                 false},
        LoadCase{"OwnedNamesNotAnArray",
                 R"({"version": 1, "connections": {}, "managedServersByRoot": {"/r": "github"}})", false},
        LoadCase{"Malformed", R"({"version": 1, "connections": {)", false}),
    [](const auto& row) { return row.param.name; });

} // namespace
