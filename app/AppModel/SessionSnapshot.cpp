#include "AppModel/SessionSnapshot.h"

#include <nlohmann/json.hpp>

#include "core/DataPaths.h"
#include "core/StoreFile.h"

namespace kelvra {

namespace {

bool isAbsent(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null();
}

std::optional<int> optionalInt(const Json& object, const char* key) {
    return isAbsent(object, key) ? std::nullopt : std::optional<int>(JsonRead::int32(object, key));
}

void putOptional(Json& object, const char* key, const std::optional<std::string>& value) {
    if (value)
        object[key] = *value;
}

void putOptional(Json& object, const char* key, const std::optional<int>& value) {
    if (value)
        object[key] = *value;
}

void requireStrings(const Json& array, const char* key) {
    for (const Json& element : array) {
        if (!element.is_string())
            throw DecodeError(std::string("Expected strings in \"") + key + "\".");
    }
}

// The per-pane keys are carried as they are to the restore, but their types are part of the
// document: a pane record of the wrong shape makes the file unreadable like any other fault.
void checkPaneFields(const Json& fields) {
    for (const char* key : {"workingDirectory", "url", "pullRequestTitle"})
        JsonRead::optionalString(fields, key);
    if (!isAbsent(fields, "filePaths")) {
        if (!fields["filePaths"].is_array())
            throw DecodeError("Expected an array for key \"filePaths\".");
        requireStrings(fields["filePaths"], "filePaths");
    }
    if (!isAbsent(fields, "pullRequest")) {
        const Json& pullRequest = fields["pullRequest"];
        if (!pullRequest.is_object())
            throw DecodeError("Expected an object for key \"pullRequest\".");
        for (const char* key : {"host", "owner", "name"})
            JsonRead::string(pullRequest, key);
        JsonRead::integer(pullRequest, "number");
    }
    if (!isAbsent(fields, "accountPins")) {
        const Json& pins = fields["accountPins"];
        if (!pins.is_object())
            throw DecodeError("Expected an object for key \"accountPins\".");
        requireStrings(pins, "accountPins");
    }
}

void checkPanes(const NodeSnapshot& node) {
    if (const PaneSnapshot* pane = node.asPane()) {
        checkPaneFields(pane->fields);
        return;
    }
    for (const ChildSnapshot& child : node.asBranch()->children)
        checkPanes(child.node);
}

NodeSnapshot readNode(const Json& object) {
    NodeSnapshot node = NodeSnapshot::fromJson(object);
    checkPanes(node);
    return node;
}

const Json& arrayAt(const Json& object, const char* key) {
    const Json& value = JsonRead::required(object, key);
    if (!value.is_array())
        throw DecodeError(std::string("Expected an array for key \"") + key + "\".");
    return value;
}

Json tabJson(const SessionSnapshot::TabSnapshot& tab) {
    Json object = Json::object();
    putOptional(object, "customTitle", tab.customTitle);
    putOptional(object, "colorIndex", tab.colorIndex);
    putOptional(object, "borderColorIndex", tab.borderColorIndex);
    if (tab.groupID)
        object["groupID"] = tab.groupID->toString();
    putOptional(object, "originDirectory", tab.originDirectory);
    putOptional(object, "isolationContainer", tab.isolationContainer);
    putOptional(object, "isolationProfile", tab.isolationProfile);
    Json paneTabs = Json::array();
    for (const SessionSnapshot::PaneTabSnapshot& paneTab : tab.paneTabs) {
        Json entry{{"root", paneTab.root.toJson()}};
        putOptional(entry, "customTitle", paneTab.customTitle);
        paneTabs.push_back(std::move(entry));
    }
    object["paneTabs"] = std::move(paneTabs);
    object["activePaneTab"] = tab.activePaneTab;
    if (tab.crewExempt)
        object["crewExempt"] = true;
    return object;
}

SessionSnapshot::TabSnapshot tabFromJson(const Json& object) {
    if (!object.is_object())
        throw DecodeError("Expected an object for a workspace.");
    SessionSnapshot::TabSnapshot tab;
    tab.customTitle = JsonRead::optionalString(object, "customTitle");
    tab.colorIndex = optionalInt(object, "colorIndex");
    tab.borderColorIndex = optionalInt(object, "borderColorIndex");
    if (!isAbsent(object, "groupID"))
        tab.groupID = JsonRead::uuid(object, "groupID");
    tab.originDirectory = JsonRead::optionalString(object, "originDirectory");
    tab.isolationContainer = JsonRead::optionalString(object, "isolationContainer");
    tab.isolationProfile = JsonRead::optionalString(object, "isolationProfile");
    if (!isAbsent(object, "paneTabs")) {
        for (const Json& entry : arrayAt(object, "paneTabs"))
            tab.paneTabs.push_back({JsonRead::optionalString(entry, "customTitle"),
                                    readNode(JsonRead::required(entry, "root"))});
    } else if (!isAbsent(object, "root")) {
        tab.paneTabs.push_back({std::nullopt, readNode(object["root"])});
    }
    if (!isAbsent(object, "activePaneTab"))
        tab.activePaneTab = JsonRead::integer(object, "activePaneTab");
    if (!isAbsent(object, "crewExempt"))
        tab.crewExempt = JsonRead::boolean(object, "crewExempt");
    return tab;
}

} // namespace

Json SessionSnapshot::toJson() const {
    Json tabArray = Json::array();
    for (const TabSnapshot& tab : tabs)
        tabArray.push_back(tabJson(tab));
    Json document{{"version", currentVersion}, {"activeTabIndex", activeTabIndex}, {"tabs", std::move(tabArray)}};
    if (!groups.empty()) {
        Json groupArray = Json::array();
        for (const WorkspaceGroup& group : groups)
            groupArray.push_back(group.toJson());
        document["groups"] = std::move(groupArray);
    }
    return document;
}

SessionSnapshot SessionSnapshot::fromJson(const Json& document) {
    if (!document.is_object())
        throw DecodeError("Expected an object for the layout.");
    if (JsonRead::integer(document, "version") != currentVersion)
        throw DecodeError("Unknown layout version.");
    SessionSnapshot snapshot;
    snapshot.activeTabIndex = JsonRead::integer(document, "activeTabIndex");
    for (const Json& tab : arrayAt(document, "tabs"))
        snapshot.tabs.push_back(tabFromJson(tab));
    if (!isAbsent(document, "groups")) {
        for (const Json& group : arrayAt(document, "groups"))
            snapshot.groups.push_back(WorkspaceGroup::fromJson(group));
    }
    return snapshot;
}

std::optional<SessionSnapshot> SessionSnapshot::read(const std::filesystem::path& file) {
    const std::optional<std::string> bytes = DataPaths::readBounded(file, maxFileBytes);
    if (!bytes)
        return std::nullopt;
    try {
        return fromJson(StoreFile::parse(*bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::filesystem::path SessionSnapshot::filePath() {
    return DataPaths::configDirectory() / "session_layout.json";
}

} // namespace kelvra
