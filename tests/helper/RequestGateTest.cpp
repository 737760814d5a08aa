// Requests waiting for a client's authorization hold up only that client's later requests.
#include "helper/daemon/RequestGate.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace ventoral {
namespace {

// Answers come when the test says so, as polkit's come from the event loop.
struct Authority {
    std::map<std::pair<std::string, std::string>, bool> answers;
    std::vector<std::pair<std::string, std::function<void(bool)>>> asked; // sender:action
    std::vector<std::string> done;

    RequestGate gate{
        [this](const std::string& sender, const char* action) -> std::optional<bool> {
            auto it = answers.find({sender, action});
            return it == answers.end() ? std::nullopt : std::optional(it->second);
        },
        [this](const std::string& sender, const char* action, std::function<void(bool)> answered) {
            asked.emplace_back(sender + ":" + action, std::move(answered));
        }};

    void submit(const std::string& sender, const char* action, const std::string& name,
                RequestGate::Fans fans = {}) {
        gate.submit(
            sender, action, [this, name] { done.push_back(name); }, fans,
            [this, name] { done.push_back("dropped: " + name); });
    }
    void answer(std::size_t i, bool allowed) {
        const auto colon = asked[i].first.rfind(':');
        answers[{asked[i].first.substr(0, colon), asked[i].first.substr(colon + 1)}] = allowed;
        auto answered = asked[i].second; // answering may ask again
        answered(allowed);
    }
};

TEST(RequestGate, OneClientWaitingHoldsUpOnlyItself) {
    Authority a;
    a.submit(":1.5", "fans", "5 takes fan 2");
    a.submit(":1.5", nullptr, "5 gives fan 2 back"); // after its own request, however late
    a.submit(":1.6", nullptr, "6 gives a fan back");
    a.submit(":1.7", "fans", "7 takes fan 3");
    a.submit(":1.5", "fans", "5 takes fan 4"); // one question for both
    EXPECT_EQ(a.done, std::vector<std::string>{"6 gives a fan back"});
    ASSERT_EQ(a.asked.size(), 2u);
    EXPECT_EQ(a.asked[0].first, ":1.5:fans");
    EXPECT_EQ(a.asked[1].first, ":1.7:fans");
    EXPECT_EQ(a.gate.waiting(), 4u);

    a.answer(1, false);
    a.answer(0, true);
    EXPECT_EQ(a.done,
              (std::vector<std::string>{"6 gives a fan back", "7 takes fan 3", "5 takes fan 2",
                                        "5 gives fan 2 back", "5 takes fan 4"}));
    EXPECT_EQ(a.gate.waiting(), 0u);

    // Answered already: nothing waits.
    a.submit(":1.5", "fans", "5 takes fan 5");
    EXPECT_EQ(a.done.back(), "5 takes fan 5");
    EXPECT_EQ(a.asked.size(), 2u);
}

TEST(RequestGate, EachActionIsAskedInTurn) {
    Authority a;
    a.submit(":1.5", "fans", "fans");
    a.submit(":1.5", "profile", "profile");
    ASSERT_EQ(a.asked.size(), 1u);
    a.answer(0, true);
    ASSERT_EQ(a.asked.size(), 2u);
    EXPECT_EQ(a.asked[1].first, ":1.5:profile");
    EXPECT_EQ(a.done, std::vector<std::string>{"fans"});
    a.answer(1, false); // refused: the request runs, and refuses itself
    EXPECT_EQ(a.done, (std::vector<std::string>{"fans", "profile"}));
}

TEST(RequestGate, AClientThatLeftBeforeItsAnswerGetsNothingDone) {
    Authority a;
    a.submit(":1.5", "fans", "5 takes fan 2");
    a.submit(":1.5", nullptr, "5 resets");
    a.gate.forget(":1.5");
    EXPECT_EQ(a.gate.waiting(), 0u);
    a.answer(0, true);
    EXPECT_TRUE(a.done.empty());
}

// A hand-back is never kept waiting, even by its sender's own requests for polkit's answer; the
// takes it overtakes for the same fans are dropped, so the fan ends as the sender asked last.
TEST(RequestGate, AHandBackOvertakesItsSendersWaitingTakes) {
    using Fans = RequestGate::Fans;
    Authority a;
    a.submit(":1.5", "fans", "5 takes fan 2", Fans::one(2));
    a.submit(":1.5", "fans", "5 takes fan 3", Fans::one(3));
    a.submit(":1.5", "profile", "5 switches the profile");
    a.gate.handBack(":1.5", Fans::one(2), [&] { a.done.push_back("5 gives fan 2 back"); });
    EXPECT_EQ(a.done, (std::vector<std::string>{"dropped: 5 takes fan 2", "5 gives fan 2 back"}));
    a.answer(0, true);
    EXPECT_EQ(a.done.back(), "5 takes fan 3");
    a.gate.handBack(":1.5", Fans::all(), [&] { a.done.push_back("5 resets"); });
    // The profile is no fan's: it still waits for its own answer.
    EXPECT_EQ(a.done.back(), "5 resets");
    EXPECT_EQ(a.gate.waiting(), 1u);
    a.answer(1, true);
    EXPECT_EQ(a.done.back(), "5 switches the profile");
    EXPECT_EQ(a.gate.waiting(), 0u);
}

} // namespace
} // namespace ventoral
