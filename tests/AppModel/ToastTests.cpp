// Toasts on the manual clock: lifetimes, persistent notices, rewrites by tag and removals.
#include "AppModelFixture.h"

#include "Workspaces/RowName.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;

struct Event {
    std::chrono::milliseconds at;
    std::function<void(AppModel&)> act; // empty: only look
    std::vector<std::string> shown;     // texts on screen right after, oldest first
};

struct ToastRow {
    std::string name;
    std::vector<Event> events;
};

std::vector<std::string> texts(const AppModel& model) {
    std::vector<std::string> result;
    for (const Toast& toast : model.toasts())
        result.push_back(toast.text);
    return result;
}

auto show(std::string text, ToastOptions options = {}) {
    return [text = std::move(text), options = std::move(options)](AppModel& model) { model.showToast(text, options); };
}

ToastOptions tagged(std::string tag, bool persistent = false) {
    ToastOptions options;
    options.objectID = std::move(tag);
    options.persistent = persistent;
    return options;
}

ToastOptions persistent() {
    ToastOptions options;
    options.persistent = true;
    return options;
}

ToastOptions withAction(ToastOptions options = {}) {
    options.action = ToastAction{"Restart", true, [] {}};
    return options;
}

class ToastLifetime : public test::AppModelTest, public testing::WithParamInterface<ToastRow> {};

TEST_P(ToastLifetime, NoticesComeAndGoOnTime) {
    std::chrono::milliseconds now{0};
    for (const Event& event : GetParam().events) {
        scheduler->advance(event.at - now);
        now = event.at;
        if (event.act)
            event.act(*model);
        EXPECT_EQ(texts(*model), event.shown) << "at " << event.at.count() << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, ToastLifetime,
    testing::Values(
        ToastRow{"PlainNoticeLastsFourSeconds", {{0ms, show("Link copied"), {"Link copied"}},
                                                 {3999ms, {}, {"Link copied"}},
                                                 {4000ms, {}, {}}}},
        ToastRow{"SameTextTwiceUntaggedEachFromItsOwnCall",
                 {{0ms, show("Saved"), {"Saved"}},
                  {1000ms, show("Saved"), {"Saved", "Saved"}},
                  {4000ms, {}, {"Saved"}},
                  {5000ms, {}, {}}}},
        ToastRow{"ActionLastsTenSeconds", {{0ms, show("Update installed", withAction()), {"Update installed"}},
                                           {9999ms, {}, {"Update installed"}},
                                           {10000ms, {}, {}}}},
        ToastRow{"PersistentWithActionStays", {{0ms, show("Sign in", withAction(tagged("x", true))), {"Sign in"}},
                                               {60000ms, {}, {"Sign in"}}}},
        ToastRow{"ProgressTurnsIntoItsResultInPlace",
                 {{0ms, show("Checking for updates\u2026", tagged("release-check", true)), {"Checking for updates\u2026"}},
                  {500ms, show("Other"), {"Checking for updates\u2026", "Other"}},
                  {20000ms, show("Up to date", tagged("release-check")), {"Up to date"}},
                  {23999ms, {}, {"Up to date"}},
                  {24000ms, {}, {}}}},
        ToastRow{"ResultWithActionLastsTenSecondsAfterRewrite",
                 {{0ms, show("Checking", tagged("x", true)), {"Checking"}},
                  {1000ms, show("Restart to update", withAction(tagged("x"))), {"Restart to update"}},
                  {10999ms, {}, {"Restart to update"}},
                  {11000ms, {}, {}}}},
        // Only the latest showing's timer removes a notice.
        ToastRow{"ReshownStaysItsFullLifetimeAfterTheSecondShowing",
                 {{0ms, show("First", tagged("x")), {"First"}},
                  {3000ms, show("Second", tagged("x")), {"Second"}},
                  {6999ms, {}, {"Second"}},
                  {7000ms, {}, {}}}},
        ToastRow{"PersistentRewriteCancelsThePendingRemoval",
                 {{0ms, show("Done", tagged("x")), {"Done"}},
                  {1000ms, show("Working again", tagged("x", true)), {"Working again"}},
                  {60000ms, {}, {"Working again"}}}},
        ToastRow{"RemoveByTagKeepsTheOthersInOrder",
                 {{0ms, show("A", tagged("x", true)), {"A"}},
                  {0ms, show("B", persistent()), {"A", "B"}},
                  {0ms, show("C", tagged("y", true)), {"A", "B", "C"}},
                  {0ms, [](AppModel& model) { model.removeToast("x"); }, {"B", "C"}},
                  {0ms, [](AppModel& model) { model.removeToast("unknown"); }, {"B", "C"}}}},
        ToastRow{"RemovedByTagThenShownAgainLivesItsOwnLifetime",
                 {{0ms, show("A", tagged("x")), {"A"}},
                  {1000ms, [](AppModel& model) { model.removeToast("x"); }, {}},
                  {2000ms, show("A again", tagged("x")), {"A again"}},
                  {5999ms, {}, {"A again"}},
                  {6000ms, {}, {}}}}),
    [](const auto& row) { return test::rowName(row); });

using Toasts = test::AppModelTest;

// A rewrite keeps the first notice's id and position and takes every other field from the call.
TEST_F(Toasts, RewriteKeepsIdentityAndTakesTheNewFields) {
    model->showToast("Checking", tagged("x", true));
    model->showToast("Untagged");
    const Uuid firstId = model->toasts().front().id;
    ToastOptions result = withAction(tagged("x"));
    result.detail = "2.1.0 is installed";
    result.kind = ToastKind::error;
    model->showToast("Failed", result);
    ASSERT_EQ(model->toasts().size(), 2u);
    const Toast& rewritten = model->toasts().front();
    EXPECT_EQ(rewritten, (Toast{firstId, "Failed", "2.1.0 is installed", false, "x", ToastKind::error,
                                ToastAction{"Restart", false, {}}}));
}

// The close button removes exactly its notice; an unknown id changes and announces nothing.
TEST_F(Toasts, DismissRemovesOnlyThatNotice) {
    model->showToast("A");
    model->showToast("B");
    model->showToast("C");
    model->dismissToast(model->toasts()[1].id);
    EXPECT_EQ(texts(*model), (std::vector<std::string>{"A", "C"}));
    int announced = 0;
    QObject::connect(model.get(), &AppModel::willChange, [&] { ++announced; });
    model->dismissToast(Uuid::random());
    EXPECT_EQ(announced, 0);
    scheduler->advance(4s);
    EXPECT_TRUE(model->toasts().empty());
}

} // namespace
} // namespace kelvra
