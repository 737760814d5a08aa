#pragma once

#include "application/ui/Palette.h"
#include "core/power/BatteryStateSnapshot.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ventoral {

// One copyable label/value row.
struct PanelDetailRowModel {
    std::string id;
    std::string label;
    std::string value;
    BatteryTintRole valueTint = BatteryTintRole::primary;

    friend bool operator==(const PanelDetailRowModel&, const PanelDetailRowModel&) = default;
};

// Spacing and padding of the rows, which differ between the boxed (divider) and loose forms.
struct DetailRowsMetrics {
    double spacing = 0; // between rows
    double paddingH = 0;
    double paddingV = 0;

    friend bool operator==(const DetailRowsMetrics&, const DetailRowsMetrics&) = default;
};

// The value column of one row as drawn.
struct DetailRowValue {
    std::string text;
    RoleColor color;

    friend bool operator==(const DetailRowValue&, const DetailRowValue&) = default;
};

namespace DetailRows {

inline constexpr std::string_view copiedText = "Copied";
inline constexpr std::string_view tooltipPrefix = "Click to copy ";
inline constexpr std::string_view copySeparator = ": ";
inline constexpr double copiedSeconds = 1.1;
inline constexpr double rowSpacing = 10; // label to value
inline constexpr double minimumGap = 8;
inline constexpr double cornerRadius = 6;
inline constexpr double dividerOpacity = 0.35;
inline constexpr double dividerInset = 14;
inline constexpr RoleColor hoverFill{ColorRole::primary, 0.06};

ColorRole valueColorRole(BatteryTintRole tint);
DetailRowsMetrics metrics(bool showDividers);
// Every row but the last is followed by a divider in the divider form.
bool dividerFollows(std::size_t index, std::size_t count, bool showDividers);
DetailRowValue displayedValue(const PanelDetailRowModel& row,
                              const std::optional<std::string>& copiedId);
std::string tooltip(const PanelDetailRowModel& row);
std::string clipboardText(const PanelDetailRowModel& row);
// None while not hovered: the row has no background then.
std::optional<RoleColor> background(bool hovered);

} // namespace DetailRows

// Which row shows "Copied". A click marks its row and asks `schedule` to unmark it later; the
// later reset only clears the mark if no other row has taken it meanwhile.
class CopiedRowTracker {
public:
    // Runs the action once after `seconds`, on the thread that owns the tracker.
    using Scheduler = std::function<void(double seconds, std::function<void()> action)>;

    explicit CopiedRowTracker(Scheduler schedule);

    // The text to put on the clipboard.
    std::string click(const PanelDetailRowModel& row);
    const std::optional<std::string>& copiedId() const { return *copiedId_; }

private:
    Scheduler schedule_;
    // Shared with pending resets, which do nothing once the tracker is gone.
    std::shared_ptr<std::optional<std::string>> copiedId_;
};

} // namespace ventoral
