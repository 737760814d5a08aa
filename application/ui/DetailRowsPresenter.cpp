/*
 * Turns one detail row into what the view draws: the value text and colour, tooltip, clipboard
 * text, hover fill and the spacing of the divider or loose form. CopiedRowTracker stores the
 * clicked row's id, and displayedValue compares it with each row to swap in the copied text in the
 * accent colour. A click also asks the injected scheduler to clear that id after copiedSeconds.
 */
#include "application/ui/DetailRowsPresenter.h"

#include <utility>

namespace ventoral {
namespace DetailRows {

ColorRole valueColorRole(BatteryTintRole tint) {
    switch (tint) {
    case BatteryTintRole::primary:
        return ColorRole::primary;
    case BatteryTintRole::secondary:
        return ColorRole::secondary;
    case BatteryTintRole::positive:
        return ColorRole::green;
    case BatteryTintRole::caution:
        return ColorRole::orange;
    case BatteryTintRole::critical:
        return ColorRole::red;
    }
    // Reached only for a tint outside the listed cases, which falls back to the primary colour.
    return ColorRole::primary;
}

DetailRowsMetrics metrics(bool showDividers) {
    if (showDividers) {
        return {0, 14, 8};
    }
    return {2, 8, 4.5};
}

bool dividerFollows(std::size_t index, std::size_t count, bool showDividers) {
    // With count 3, dividers follow indices 0 and 1 but not 2; with count 0, no index qualifies.
    return showDividers && index + 1 < count;
}

DetailRowValue displayedValue(const PanelDetailRowModel& row,
                              const std::optional<std::string>& copiedId) {
    // An empty copiedId never equals a row id, so rows show their own value until a click.
    if (copiedId == row.id) {
        return {std::string(copiedText), {ColorRole::accent, 1}};
    }
    return {row.value, {valueColorRole(row.valueTint), 1}};
}

std::string tooltip(const PanelDetailRowModel& row) {
    return std::string(tooltipPrefix) + row.label;
}

std::string clipboardText(const PanelDetailRowModel& row) {
    return row.label + std::string(copySeparator) + row.value;
}

std::optional<RoleColor> background(bool hovered) {
    if (hovered) {
        return hoverFill;
    }
    return std::nullopt;
}

} // namespace DetailRows

CopiedRowTracker::CopiedRowTracker(Scheduler schedule)
    : schedule_(std::move(schedule)), copiedId_(std::make_shared<std::optional<std::string>>()) {}

std::string CopiedRowTracker::click(const PanelDetailRowModel& row) {
    *copiedId_ = row.id;
    // Without a scheduler, the mark stays until a click on another row replaces it.
    if (schedule_) {
        std::weak_ptr<std::optional<std::string>> weak = copiedId_;
        schedule_(DetailRows::copiedSeconds, [weak, id = row.id] {
            const auto copied = weak.lock();
            // Compares ids only: a newer click on the same row is cleared by the older reset.
            if (copied && *copied == id) {
                copied->reset();
            }
        });
    }
    return DetailRows::clipboardText(row);
}

} // namespace ventoral
