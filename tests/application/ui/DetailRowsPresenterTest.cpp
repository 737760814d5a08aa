/*
 * Tests the detail-row helpers and the copy-mark tracker. DetailRows turns a row's tint into a
 * colour role and builds its tooltip, clipboard text, spacing, dividers and hover background.
 * CopiedRowTracker marks a clicked row as copied and clears the mark through a scheduler passed in
 * from outside. ManualClock provides that scheduler and runs queued actions only when a test moves
 * time forward, so reset timing can be checked without real waiting. The tracker tests cover
 * repeated clicks, clicks on different rows, and a tracker destroyed before its reset runs.
 */
#include "application/ui/DetailRowsPresenter.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ventoral {
namespace {

// Runs scheduled actions when the test moves time on.
class ManualClock {
public:
    // The lambda captures this, so the clock must outlive every tracker holding it; each test
    // declares the clock first so it is destroyed last.
    CopiedRowTracker::Scheduler scheduler() {
        return [this](double seconds, std::function<void()> action) {
            // Actions are keyed by their due time; a multimap keeps actions that fall due at the
            // same moment, in the order they were scheduled.
            pending_.emplace(now_ + seconds, std::move(action));
        };
    }
    void advanceTo(double t) {
        // Runs every action due by t, earliest first; the 1e-9 slack stops floating-point rounding
        // of now_ + seconds from skipping an action due exactly at t.
        while (!pending_.empty() && pending_.begin()->first <= t + 1e-9) {
            // The action is moved out and erased before it runs, so an action that schedules
            // another cannot invalidate the iterator in use, and now_ is its due time so anything
            // it schedules is timed from that moment.
            auto action = std::move(pending_.begin()->second);
            now_ = pending_.begin()->first;
            pending_.erase(pending_.begin());
            action();
        }
        now_ = t;
    }
    std::size_t pendingCount() const { return pending_.size(); }

private:
    double now_ = 0;
    std::multimap<double, std::function<void()>> pending_;
};

// Two fixture rows with different tints; the health row's clipboard text is "Condition: Service".
const PanelDetailRowModel cycles{"cycles", "Cycle Count", "512", BatteryTintRole::primary};
const PanelDetailRowModel health{"health", "Condition", "Service", BatteryTintRole::critical};

TEST(DetailRows, ValueColourByTintRole) {
    const std::pair<BatteryTintRole, ColorRole> cases[] = {
        {BatteryTintRole::primary, ColorRole::primary},
        {BatteryTintRole::secondary, ColorRole::secondary},
        {BatteryTintRole::positive, ColorRole::green},
        {BatteryTintRole::caution, ColorRole::orange},
        {BatteryTintRole::critical, ColorRole::red},
    };
    // Each tint is also checked through displayedValue with no copied row: the text stays "512"
    // and the opacity is 1.
    for (const auto& [tint, role] : cases) {
        EXPECT_EQ(DetailRows::valueColorRole(tint), role) << rawValue(tint);
        PanelDetailRowModel row = cycles;
        row.valueTint = tint;
        EXPECT_EQ(DetailRows::displayedValue(row, std::nullopt),
                  (DetailRowValue{"512", {role, 1}}));
    }
}

TEST(DetailRows, TextsSpacingAndDividers) {
    EXPECT_EQ(DetailRows::tooltip(cycles), "Click to copy Cycle Count");
    EXPECT_EQ(DetailRows::clipboardText(cycles), "Cycle Count: 512");

    EXPECT_EQ(DetailRows::metrics(true), (DetailRowsMetrics{0, 14, 8}));
    EXPECT_EQ(DetailRows::metrics(false), (DetailRowsMetrics{2, 8, 4.5}));
    // With three rows, dividers follow the first two but not the last; a false flag gives no
    // dividers and an empty list gives none.
    EXPECT_TRUE(DetailRows::dividerFollows(0, 3, true));
    EXPECT_TRUE(DetailRows::dividerFollows(1, 3, true));
    EXPECT_FALSE(DetailRows::dividerFollows(2, 3, true));
    EXPECT_FALSE(DetailRows::dividerFollows(0, 3, false));
    EXPECT_FALSE(DetailRows::dividerFollows(0, 0, true));

    EXPECT_EQ(DetailRows::background(true), (RoleColor{ColorRole::primary, 0.06}));
    EXPECT_EQ(DetailRows::background(false), std::nullopt);
}

// Click returns the clipboard text and marks the row. Only that row shows "Copied" in accent. The
// mark is still there at 1.0 s and gone by 1.1 s.
TEST(CopiedRowTracker, ClickShowsCopiedInAccentUntilTheResetLater) {
    ManualClock clock;
    CopiedRowTracker tracker(clock.scheduler());
    EXPECT_EQ(tracker.copiedId(), std::nullopt);
    EXPECT_EQ(tracker.click(health), "Condition: Service");
    EXPECT_EQ(tracker.copiedId(), "health");
    EXPECT_EQ(DetailRows::displayedValue(health, tracker.copiedId()),
              (DetailRowValue{"Copied", {ColorRole::accent, 1}}));
    // Other rows keep their value meanwhile.
    EXPECT_EQ(DetailRows::displayedValue(cycles, tracker.copiedId()).text, "512");

    clock.advanceTo(1.0);
    EXPECT_EQ(tracker.copiedId(), "health");
    clock.advanceTo(1.1);
    EXPECT_EQ(tracker.copiedId(), std::nullopt);
    EXPECT_EQ(DetailRows::displayedValue(health, tracker.copiedId()).text, "Service");
}

// A second click at 0.5 s does not push the reset back: the first click's reset clears the mark by
// 1.1 s, and the later reset finds nothing to clear.
TEST(CopiedRowTracker, SameRowTwiceClearsAtTheFirstReset) {
    ManualClock clock;
    CopiedRowTracker tracker(clock.scheduler());
    tracker.click(cycles);
    clock.advanceTo(0.5);
    tracker.click(cycles);
    clock.advanceTo(1.0);
    EXPECT_EQ(tracker.copiedId(), "cycles");
    clock.advanceTo(1.1);
    EXPECT_EQ(tracker.copiedId(), std::nullopt);
    clock.advanceTo(1.6);
    EXPECT_EQ(tracker.copiedId(), std::nullopt);
}

// A reset clears the mark only for the click that set it. The first row's reset at about 1.1 s
// leaves the health mark, which clears by 1.5 s, about 1.1 s after its own click at 0.4 s.
TEST(CopiedRowTracker, LaterClickOnAnotherRowIsNotUndone) {
    ManualClock clock;
    CopiedRowTracker tracker(clock.scheduler());
    tracker.click(cycles);
    clock.advanceTo(0.4);
    EXPECT_EQ(tracker.click(health), "Condition: Service");
    EXPECT_EQ(tracker.copiedId(), "health");
    EXPECT_EQ(DetailRows::displayedValue(cycles, tracker.copiedId()).text, "512");

    clock.advanceTo(1.1); // the first row's reset
    EXPECT_EQ(tracker.copiedId(), "health");
    clock.advanceTo(1.5);
    EXPECT_EQ(tracker.copiedId(), std::nullopt);
}

TEST(CopiedRowTracker, ResetAfterTheTrackerIsGoneDoesNothing) {
    ManualClock clock;
    auto tracker = std::make_unique<CopiedRowTracker>(clock.scheduler());
    tracker->click(cycles);
    tracker.reset();
    // Exactly one reset must still be queued, so advancing the clock really runs a reset whose
    // tracker is already gone.
    ASSERT_EQ(clock.pendingCount(), 1u);
    clock.advanceTo(2); // must not touch freed state
    EXPECT_EQ(clock.pendingCount(), 0u);

    // Without a scheduler the mark simply stays.
    CopiedRowTracker unscheduled({});
    // An empty scheduler means no reset is ever queued, so the copied mark stays until another
    // click.
    unscheduled.click(cycles);
    EXPECT_EQ(unscheduled.copiedId(), "cycles");
}

} // namespace
} // namespace ventoral
