#pragma once

#include "Settings/SettingsStore.h"

#include <nlohmann/json.hpp>
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kelvra::test {

// Starts each test without a data directory, and reads and writes settings.json directly.
class SettingsFileTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::remove_all(file().parent_path()); }

    static std::filesystem::path file() { return SettingsStore::filePath(); }

    static void writeFile(const std::string& bytes) {
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << bytes;
    }

    static Json savedJson() { return Json::parse(readFile(file())); }

    static AppSettings load(SettingsStore& store) { return QCoro::waitFor(store.load()); }
    static bool save(SettingsStore& store, const AppSettings& settings) {
        return QCoro::waitFor(store.save(settings));
    }
};

} // namespace kelvra::test
