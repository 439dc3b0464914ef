#include "Persistence/QStringJson.h"

#include <nlohmann/json.hpp>

#include "core/StoreJson.h"

#include <gtest/gtest.h>

TEST(QStringJson, RoundTripsUnicodeThroughTheStoreWriter) {
    const QString text = QStringLiteral("Ros\u00e9 / \u6f22\u5b57 \"q\"");
    kelvra::Json json = {{"name", text}};
    const auto back = kelvra::Json::parse(kelvra::encodeStoreJson(json))["name"].get<QString>();
    EXPECT_EQ(back, text);
}
