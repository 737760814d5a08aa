/*
 * Turns the engine's readings into a comparable tray state with `build`. `content` maps that state
 * to an icon kind and title strings, and `iconImage` draws the state's still frame for a dark or
 * light panel. `FanSpinAnimator` then drives the classic fan: `setSpeed` tells the caller's timer
 * to start, stop or keep its interval, and each tick's `step` advances the angle and reports a new
 * frame only when the frame changes.
 */
#include "application/menubar/MenuBarButtonPresentation.h"

#include "application/menubar/ClassicFanFrames.h"
#include "application/menubar/TrioMenuBarIconRenderer.h"
#include "core/menubar/FanSpinPhysics.h"

#include <algorithm>
#include <cmath>

namespace ventoral {
namespace MenuBarButtonPresentation {

MenuBarButtonPresentationState build(const MenuBarButtonInputs& in) {
    MenuBarButtonPresentationState state;
    state.showIcon = in.settings.showIcon;
    state.iconStyle = in.settings.iconStyle;
    state.labelText = in.labelText;
    // With no label, the guide is cleared too, so a leftover guide cannot make two label-less
    // states compare unequal.
    state.labelGuide = in.labelText.empty() ? std::string() : in.labelGuide;
    if (!state.showIcon) {
        return state;
    }
    if (state.iconStyle == MenuBarIconStyle::fanBlades) {
        const double speed =
            FanSpinPhysics::degreesPerSecond(in.averageRPM, in.averageMinRPM, in.averageMaxRPM);
        // Rounded to whole degrees per second, so changes of speed under half a degree leave the
        // state equal.
        state.classicFanDegreesPerSecond = static_cast<int>(std::lround(speed));
        return state;
    }
    // The appearance is a placeholder: the image is drawn for the panel when it is applied.
    state.trioKey =
        TrioMenuBarIconRenderer::makeKey(trioPointSize, false, in.settings, in.battery, in.power,
                                         in.averageFanPercentage, in.isManualOverride);
    return state;
}

MenuBarButtonContent content(const MenuBarButtonPresentationState& state) {
    if (!state.showIcon) {
        const std::string title =
            state.labelText.empty() ? std::string(hiddenIconTitle) : state.labelText;
        // The hidden icon's title falls back to "Fan". For example, an empty label gives title,
        // label and guide all "Fan".
        return {MenuBarButtonContent::Icon::none, title, title,
                state.labelText.empty() ? title : state.labelGuide};
    }
    // A Trio ring style without a key is shown as the classic fan.
    const auto icon = state.iconStyle == MenuBarIconStyle::fanBlades || !state.trioKey
                          ? MenuBarButtonContent::Icon::classicFan
                          : MenuBarButtonContent::Icon::trio;
    // Only the title gets the leading space that separates the text from the icon; the label does
    // not.
    return {icon, state.labelText.empty() ? std::string() : " " + state.labelText, state.labelText,
            state.labelGuide};
}

QColor panelForeground(bool panelIsDark) {
    return panelIsDark ? QColor(Qt::white) : QColor(Qt::black);
}

std::optional<QImage> iconImage(const MenuBarButtonPresentationState& state, bool panelIsDark,
                                int pixels) {
    switch (content(state).icon) {
    case MenuBarButtonContent::Icon::trio: {
        auto image = TrioMenuBarIconRenderer::renderDynamicMenuBarImage(
            *state.trioKey, static_cast<double>(pixels) / trioPointSize,
            [panelIsDark] { return panelIsDark; });
        if (!image) {
            return std::nullopt;
        }
        // Rescaling guarantees exactly `pixels` square, and a device pixel ratio of 1 makes the
        // image's size its pixel size.
        QImage sized = image->scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        sized.setDevicePixelRatio(1);
        return sized;
    }
    case MenuBarButtonContent::Icon::classicFan:
        return ClassicFanFrames::frame(0, pixels, panelForeground(panelIsDark));
    case MenuBarButtonContent::Icon::none:
        break;
    }
    return std::nullopt;
}

} // namespace MenuBarButtonPresentation

FanSpinAnimator::TimerCommand FanSpinAnimator::setSpeed(double degreesPerSecond, double now) {
    // Infinity, NaN and negative speeds all mean stopped.
    const double d = std::isfinite(degreesPerSecond) ? std::max(degreesPerSecond, 0.0) : 0.0;
    degreesPerSecond_ = d;
    if (d == 0) {
        const bool wasRunning = isRunning();
        stop();
        return {wasRunning ? TimerCommand::Action::stop : TimerCommand::Action::keep, 0};
    }
    // Below 160 degrees per second, the timer ticks every 1/12 s. For example, 120 degrees per
    // second advances exactly one 10° frame per tick.
    const double wanted = d < fastFrom ? slowInterval : fastInterval;
    // While the interval is unchanged, the tick time is not reset, so a change of speed does not
    // restart the angle's timing.
    if (isRunning() && std::fabs(interval_ - wanted) < 0.005) {
        return {TimerCommand::Action::keep, interval_};
    }
    interval_ = wanted;
    // Resetting the tick time makes the first `step` measure from the start, not from a stale
    // tick.
    lastTick_ = now;
    return {TimerCommand::Action::start, wanted};
}

void FanSpinAnimator::stop() {
    interval_ = 0;
    degreesPerSecond_ = 0;
}

std::optional<int> FanSpinAnimator::step(double now) {
    if (degreesPerSecond_ <= 0) {
        return std::nullopt;
    }
    // A clock going backwards counts as no time, and a stall counts as at most 0.25 s. For
    // example, a 2 s gap at 100 degrees per second advances only 25°.
    const double dt = std::clamp(now - lastTick_, 0.0, longestStep);
    lastTick_ = now;
    angle_ = std::fmod(angle_ + dt * degreesPerSecond_, 360.0);
    // The angle is rounded to the nearest frame and wrapped. For example, 355° gives lround(35.5)
    // = 36, which becomes frame 0.
    const int bucket = static_cast<int>(std::lround(angle_ / 10)) % frames;
    if (bucket == bucket_) {
        return std::nullopt;
    }
    bucket_ = bucket;
    return bucket;
}

} // namespace ventoral
