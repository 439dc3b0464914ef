#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// Lets Qt code put QString values straight into store documents and read them back (UTF-8).
template <>
struct nlohmann::adl_serializer<QString> {
    static void to_json(nlohmann::json& json, const QString& text) { json = text.toStdString(); }
    static void from_json(const nlohmann::json& json, QString& text) {
        text = QString::fromStdString(json.get<std::string>());
    }
};
