/*
 * Adapts the presenters for the QML views. Each const method takes plain numbers, booleans or
 * variant maps, calls the matching presenter, resolves every RoleColor through Palette for the
 * scheme chosen by its dark flag, and returns QVariantMaps of numbers, strings and QColors keyed
 * by the names the views read. Nothing is kept between calls. Variant input is parsed through
 * EngineRecords; the info bar, flow diagram and status-item preview catch std::invalid_argument
 * from parsing, log it with qWarning and fall back to an empty or default result. Animations get
 * their springs as stiffness and damping pairs derived from a response and damping fraction.
 */
#include "application/ui/PanelRules.h"

#include "application/ui/CapsuleSliderPresenter.h"
#include "application/ui/DetailRowsPresenter.h"
#include "application/ui/EngineRecords.h"
#include "application/ui/MenuBarPreviewPresenter.h"
#include "application/ui/PanelChrome.h"
#include "application/ui/PowerFlowLayout.h"
#include "application/ui/PowerHistoryChartLayout.h"
#include "application/ui/PowerInfoBarStyle.h"
#include "application/ui/SpinPresenter.h"
#include "application/ui/SpringMotion.h"
#include "application/ui/ThermalGaugePresenter.h"
#include "application/ui/TrioMetrics.h"

#include <stdexcept>

namespace ventoral {
namespace {

// Every dark flag passed from the views is turned into a scheme here, so light is the default for
// false.
ColorScheme schemeOf(bool dark) {
    return dark ? ColorScheme::dark : ColorScheme::light;
}

// Converts a response and damping fraction into the values the views' spring animation takes,
// under the keys "spring" and "damping".
QVariantMap spring(double response, double dampingFraction) {
    const SpringMotion m = springMotion(response, dampingFraction);
    return {{"spring", m.spring}, {"damping", m.damping}};
}

// A QRectF as a map so QML can read x, y, width and height by name.
QVariantMap rect(const QRectF& r) {
    return {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

// An empty optional becomes an invalid QVariant, which QML reads as undefined, so a view can leave
// the element out.
QVariant optionalText(const std::optional<std::string>& text) {
    return text ? QVariant(QString::fromStdString(*text)) : QVariant();
}

} // namespace

// The presenter takes the scheme itself and returns the level and ring colours already resolved,
// while the track colour comes back as a RoleColor and is resolved here; the arc spring drives the
// value arc's animation.
QVariantMap PanelRules::gauge(double temperature, double minTemp, double maxTemp, double size,
                              bool dark) const {
    const ThermalGauge g =
        ThermalGaugePresenter::gauge(temperature, minTemp, maxTemp, size, schemeOf(dark));
    return {{"levelColor", g.levelColor},
            {"ringStart", g.ringColors.start},
            {"ringEnd", g.ringColors.end},
            {"fraction", g.fraction},
            {"valueEnd", g.valueEnd},
            {"trackColor", Palette::color(g.trackColor, schemeOf(dark))},
            {"strokeWidth", g.strokeWidth},
            {"iconPointSize", g.iconPointSize},
            {"numberPointSize", g.numberPointSize},
            {"unitPointSize", g.unitPointSize},
            {"number", QString::fromStdString(g.number)},
            {"unit", EngineRecords::text(ThermalGauge::unit)},
            {"hasValueArc", g.hasValueArc()},
            {"arcSpring",
             spring(ThermalGauge::arcSpringResponse, ThermalGauge::springDampingFraction)}};
}

// Inputs are narrowed to float for SpinGlyph::state; windowActive goes to the presenter, which
// reports whether the glyph is paused and the redraw interval the view should tick at.
QVariantMap PanelRules::spin(double rpm, double minRPM, double maxRPM, bool windowActive) const {
    const SpinGlyphState s = SpinGlyph::state(static_cast<float>(rpm), static_cast<float>(minRPM),
                                              static_cast<float>(maxRPM), windowActive);
    return {{"symbol", EngineRecords::text(SpinGlyph::symbol)},
            {"normalizedSpeed", s.normalizedSpeed},
            {"degreesPerSecond", s.degreesPerSecond},
            {"paused", s.paused},
            {"redrawInterval", s.redrawIntervalSeconds}};
}

// Unlike spin, the state is always computed with the window treated as active, and only the
// spinner style derived from it and size is returned.
QVariantMap PanelRules::spinner(double rpm, double minRPM, double maxRPM, double size) const {
    const SpinGlyphState s = SpinGlyph::state(static_cast<float>(rpm), static_cast<float>(minRPM),
                                              static_cast<float>(maxRPM), true);
    const FanSpinnerStyle style = SpinGlyph::fanSpinner(s, size);
    return {{"fillOpacity", style.fillOpacity},
            {"borderOpacity", style.borderOpacity},
            {"borderWidth", style.borderWidth},
            {"bladesSide", style.bladesSide}};
}

// Layout places the knob and fill for value within lower...upper inside offeredWidth; the leading
// symbol's colour is chosen from the fill width, so it changes as the fill grows under the symbol.
QVariantMap PanelRules::slider(double value, double lower, double upper, double offeredWidth,
                               bool dark) const {
    const CapsuleSliderLayout l = CapsuleSlider::layout(value, lower, upper, offeredWidth);
    const CapsuleSliderColors c = CapsuleSlider::colors(schemeOf(dark));
    return {
        {"width", l.width},
        {"travel", l.travel},
        {"knobCenterX", l.knobCenterX},
        {"fillWidth", l.fillWidth},
        {"trackFill", Palette::color(c.trackFill, schemeOf(dark))},
        {"trackBorder", Palette::color(c.trackBorder, schemeOf(dark))},
        {"fillOpacity", c.fillOpacity},
        {"leadingSymbolColor",
         Palette::color(CapsuleSlider::leadingSymbolColor(l.fillWidth), schemeOf(dark))},
        {"trackHeight", CapsuleSlider::trackHeight},
        {"knobDiameter", CapsuleSlider::knobDiameter},
        {"knobCenterY", CapsuleSlider::knobCenterY},
        {"knobColor", Palette::color(CapsuleSlider::knobColor, schemeOf(dark))},
        {"knobBorder", Palette::color(CapsuleSlider::knobBorder, schemeOf(dark))},
        {"knobBorderWidth", CapsuleSlider::knobBorderWidth},
        {"shadowColor", Palette::color(CapsuleSlider::knobShadow, schemeOf(dark))},
        {"shadowRadius", CapsuleSlider::knobShadowRadius},
        {"shadowOffsetY", CapsuleSlider::knobShadowOffsetY},
        {"trackBorderWidth", CapsuleSlider::trackBorderWidth},
        {"leadingSymbolPointSize", CapsuleSlider::leadingSymbolPointSize},
        {"leadingSymbolInset", CapsuleSlider::leadingSymbolInset},
        {"spring", spring(CapsuleSlider::springResponse, CapsuleSlider::springDampingFraction)}};
}

// For views that animate the knob without recomputing the whole slider layout.
QVariantMap PanelRules::sliderSpring() const {
    return spring(CapsuleSlider::springResponse, CapsuleSlider::springDampingFraction);
}

// Maps a pointer position within offeredWidth back to a value in lower...upper, the reverse of the
// layout above.
double PanelRules::sliderValueAt(double pointerX, double offeredWidth, double lower,
                                 double upper) const {
    return CapsuleSlider::valueAt(pointerX, offeredWidth, lower, upper);
}

// When the presenter offers no new value for this key, an invalid QVariant goes back, which QML
// sees as undefined, so the view can leave the value as it is.
QVariant PanelRules::sliderKeyValue(double value, double lower, double upper, int key) const {
    const auto next = CapsuleSlider::keyValue(value, lower, upper, key);
    return next ? QVariant(*next) : QVariant();
}

// Scale is a function of drag and hover only, so the view can animate it independently of the
// layout.
double PanelRules::knobScale(bool dragging, bool hovered) const {
    return CapsuleSlider::knobScale(dragging, hovered);
}

// A state that fails to parse is logged and yields an empty list, so the bar shows no cards
// instead of failing the binding.
QVariantList PanelRules::infoBarCards(const QVariantMap& state, bool dark) const {
    QVariantList list;
    try {
        for (const PowerInfoBarCard& card :
             PowerInfoBar::cards(EngineRecords::infoBarStateFromVariant(state))) {
            // Tint is a RoleColor resolved here, while fill and stroke come from the card's own
            // methods that take the scheme.
            list.push_back(QVariantMap{{"id", QString::fromStdString(card.id)},
                                       {"title", QString::fromStdString(card.title)},
                                       {"value", optionalText(card.value)},
                                       {"tooltip", QString::fromStdString(card.tooltip)},
                                       {"symbol", EngineRecords::text(card.style.symbol)},
                                       {"symbolSize", card.style.symbolSize},
                                       {"tint", Palette::color(card.style.tint, schemeOf(dark))},
                                       {"fill", card.fill(schemeOf(dark))},
                                       {"stroke", card.stroke(schemeOf(dark))}});
        }
    } catch (const std::invalid_argument& wrong) {
        qWarning("info bar: %s", wrong.what());
    }
    return list;
}

// Parsing happens before any layout; on failure an empty map goes back, so the view finds no
// width, height or cards.
QVariantMap PanelRules::flow(const QVariantMap& state, double sourceCardWidth,
                             double branchCardWidth, double offeredWidth, double topPadding,
                             bool dark) const {
    PowerFlowDiagramState parsed;
    try {
        parsed = EngineRecords::flowStateFromVariant(state);
    } catch (const std::invalid_argument& wrong) {
        qWarning("flow diagram: %s", wrong.what());
        return {};
    }
    const ColorScheme scheme = schemeOf(dark);
    // The layout is built from the parsed state and the given card widths, offered width and top
    // padding; width and height are always reported.
    const PowerFlowLayout layout(parsed, sourceCardWidth, branchCardWidth, offeredWidth,
                                 topPadding);
    QVariantMap result{{"width", layout.width()}, {"height", layout.height()}};
    // The sourceCard key is present only when the layout has a source card, so views must test for
    // it.
    if (auto source = layout.sourceCard()) {
        result["sourceCard"] = QVariantMap{{"rect", rect(source->rect)},
                                           {"symbol", EngineRecords::text(source->style.symbol)},
                                           {"symbolSize", PowerFlowSourceCard::symbolPointSize},
                                           {"tint", Palette::color(source->style.color, scheme)},
                                           {"value", QString::fromStdString(source->value)},
                                           {"label", QString::fromStdString(source->label)},
                                           {"detail", optionalText(source->detail)},
                                           {"tooltip", QString::fromStdString(source->tooltip)},
                                           {"fill", source->fill(scheme)},
                                           {"stroke", source->stroke(scheme)}};
    }
    QVariantList branches;
    for (const PowerFlowBranchCard& card : layout.branchCards()) {
        // Branch fill and stroke are RoleColors resolved here, whereas the source card's fill and
        // stroke come from methods that take the scheme; branchCards is always set, possibly to an
        // empty list.
        branches.push_back(QVariantMap{{"id", QString::fromStdString(card.id)},
                                       {"rect", rect(card.rect)},
                                       {"tall", card.form == PowerFlowCardForm::tall},
                                       {"rowSpacing", card.rowSpacing},
                                       {"iconSize", card.iconSize},
                                       {"valuePointSize", card.valuePointSize},
                                       {"showsLabel", card.showsLabel},
                                       {"symbol", EngineRecords::text(card.style.symbol)},
                                       {"tint", Palette::color(card.style.color, scheme)},
                                       {"value", QString::fromStdString(card.value)},
                                       {"label", QString::fromStdString(card.label)},
                                       {"tooltip", QString::fromStdString(card.tooltip)},
                                       {"fill", Palette::color(card.fill, scheme)},
                                       {"stroke", Palette::color(card.stroke, scheme)}});
    }
    result["branchCards"] = branches;
    return result;
}

// Legend texts, colours and sizes are constants; only the scale, average, peak and collecting
// state come from the history, and measured is echoed back and also picks the notice text.
QVariantMap PanelRules::chart(const QVariantList& points, double plotWidth, bool dark,
                              bool measured) const {
    const ColorScheme scheme = schemeOf(dark);
    const PowerHistoryChartLayout chart(EngineRecords::historyFromVariant(points), plotWidth);
    return {{"measured", measured},
            {"notice", EngineRecords::text(chart.notice(measured))},
            {"scaleText", QString::fromStdString(chart.scaleText())},
            {"averageText", QString::fromStdString(chart.averageText())},
            {"peakText", QString::fromStdString(chart.peakText())},
            {"isCollecting", chart.isCollecting()},
            {"systemLegend", EngineRecords::text(PowerHistoryChart::systemLegend)},
            {"adapterLegend", EngineRecords::text(PowerHistoryChart::adapterLegend)},
            {"systemColor", Palette::color(PowerHistoryChart::systemLegendColor, scheme)},
            {"adapterColor", Palette::color(PowerHistoryChart::adapterLegendColor, scheme)},
            {"oldestLabel", EngineRecords::text(PowerHistoryChart::oldestLabel)},
            {"newestLabel", EngineRecords::text(PowerHistoryChart::newestLabel)},
            {"plotHeight", PowerHistoryChart::plotHeight},
            {"legendDotSize", PowerHistoryChart::legendDotSize}};
}

// Spacing and padding depend only on whether dividers are shown.
QVariantMap PanelRules::detailRows(bool showDividers) const {
    const DetailRowsMetrics m = DetailRows::metrics(showDividers);
    return {{"spacing", m.spacing}, {"paddingH", m.paddingH}, {"paddingV", m.paddingV}};
}

// The row map is read with the same keys CopiedRows::click uses, with an unknown valueTint falling
// back to primary.
QVariantMap PanelRules::detailRow(const QVariantMap& row, const QVariant& copiedId, bool hovered,
                                  bool dark) const {
    const PanelDetailRowModel model{
        row.value(QStringLiteral("id")).toString().toStdString(),
        row.value(QStringLiteral("label")).toString().toStdString(),
        row.value(QStringLiteral("value")).toString().toStdString(),
        batteryTintRoleFromRaw(row.value(QStringLiteral("valueTint")).toString().toStdString())
            .value_or(BatteryTintRole::primary)};
    // Both a null and an invalid copiedId count as no row copied, so an undefined value from QML
    // and an empty QVariant behave the same.
    const std::optional<std::string> copied =
        copiedId.isNull() || !copiedId.isValid() ? std::nullopt
                                                 : std::optional(copiedId.toString().toStdString());
    const DetailRowValue value = DetailRows::displayedValue(model, copied);
    const auto background = DetailRows::background(hovered);
    // A hovered row gets the presenter's background; otherwise it is transparent so the list's own
    // ground shows through.
    return {{"text", QString::fromStdString(value.text)},
            {"color", Palette::color(value.color, schemeOf(dark))},
            {"tooltip", QString::fromStdString(DetailRows::tooltip(model))},
            {"background",
             background ? Palette::color(*background, schemeOf(dark)) : QColor(Qt::transparent)}};
}

QVariantMap PanelRules::preview(bool isDarkBackground) const {
    const MenuBarPreviewColors c = MenuBarPreview::colors(isDarkBackground);
    const MenuBarPreviewAppearanceButton b = MenuBarPreview::appearanceButton(isDarkBackground);
    // The preview paints its own desktop, whatever the panel's scheme: light and dark roles
    // here are white and black at fixed opacities.
    const auto paint = [](RoleColor color) { return Palette::color(color, ColorScheme::light); };
    // The two background corners are already concrete QColors from Palette::rgb and pass through
    // unchanged; every other colour goes through the lambda.
    return {{"label", paint(c.label)},
            {"secondary", paint(c.secondary)},
            {"backgroundTopLeading", c.backgroundTopLeading},
            {"backgroundBottomTrailing", c.backgroundBottomTrailing},
            {"buttonForeground", paint(c.buttonForeground)},
            {"buttonCapsule", paint(c.buttonCapsule)},
            {"statusItemBackground", paint(c.statusItemBackground)},
            {"buttonSymbol", EngineRecords::text(b.symbol)},
            {"buttonText", EngineRecords::text(b.text)},
            {"buttonTooltip", EngineRecords::text(MenuBarPreview::appearanceTooltip)},
            {"clockText", EngineRecords::text(MenuBarPreview::clockText)}};
}

// Settings that fail to parse are logged and the default-constructed settings are used, so the
// preview still draws something.
QVariantMap PanelRules::previewStatusItem(const QVariantMap& settings, bool hasTrioImage,
                                          const QString& labelText) const {
    MenuBarDisplaySettings s;
    try {
        s = EngineRecords::menuBarSettingsFromVariant(settings, s);
    } catch (const std::invalid_argument& wrong) {
        qWarning("menu bar preview: %s", wrong.what());
    }
    const MenuBarPreviewStatusItem item =
        MenuBarPreview::statusItem(s, hasTrioImage, labelText.toStdString());
    // Order must match the MenuBarPreviewIcon enumerators, since the enum value indexes this
    // array.
    static constexpr const char* icons[] = {"none", "spinningFan", "trioImage", "fallbackGlyph"};
    return {{"icon", QString::fromLatin1(icons[static_cast<int>(item.icon)])},
            {"showsLabel", item.showsLabel}};
}

// Only the padding, icon and font sizes and the dividers flag depend on compact; the rest are
// shared constants.
QVariantMap PanelRules::appsList(bool compact) const {
    const HighEnergyAppsMetrics m = HighEnergyApps::metrics(compact);
    return {{"rowPaddingH", m.rowPaddingH},
            {"rowPaddingV", m.rowPaddingV},
            {"emptyPaddingH", m.emptyPaddingH},
            {"emptyPaddingV", m.emptyPaddingV},
            {"iconSize", m.iconSize},
            {"namePointSize", m.namePointSize},
            {"valuePointSize", m.valuePointSize},
            {"rowSpacing", HighEnergyApps::rowSpacing},
            {"minimumGap", HighEnergyApps::minimumGap},
            {"dividerInset", HighEnergyApps::dividerInset},
            {"emptySymbol", EngineRecords::text(HighEnergyApps::emptySymbol)},
            {"emptySymbolPointSize", HighEnergyApps::emptySymbolPointSize},
            {"emptyText", EngineRecords::text(HighEnergyApps::emptyText)},
            {"emptyTextPointSize", HighEnergyApps::emptyTextPointSize},
            {"emptySpacing", HighEnergyApps::emptySpacing}};
}

// Negative inputs return false before the casts, which would otherwise turn them into huge
// unsigned values.
bool PanelRules::appsDividerFollows(int index, int count, bool compact) const {
    return index >= 0 && count >= 0 &&
           HighEnergyApps::dividerFollows(static_cast<std::size_t>(index),
                                          static_cast<std::size_t>(count), compact);
}

namespace {
// An absent colour becomes transparent, so views can bind a fill without testing for undefined.
QColor orClear(const std::optional<RoleColor>& color, ColorScheme scheme) {
    return color ? Palette::color(*color, scheme) : QColor(Qt::transparent);
}
} // namespace

// Everything but the background is constant; the background is filled only while hovered.
QVariantMap PanelRules::backRow(bool hovered, bool dark) const {
    return {{"symbol", EngineRecords::text(NavigationBack::symbol)},
            {"symbolPointSize", NavigationBack::symbolPointSize},
            {"titlePointSize", NavigationBack::titlePointSize},
            {"spacing", NavigationBack::spacing},
            {"rowSpacing", NavigationBack::rowSpacing},
            {"paddingH", NavigationBack::paddingH},
            {"paddingV", NavigationBack::paddingV},
            {"cornerRadius", NavigationBack::cornerRadius},
            {"background", orClear(NavigationBack::background(hovered), schemeOf(dark))}};
}

// Foreground switches from secondary to primary on hover and the circle behind it appears only
// then.
QVariantMap PanelRules::actionGlyph(bool hovered, bool dark) const {
    return {{"frame", ActionGlyph::frame},
            {"foreground", Palette::color(ActionGlyph::foreground(hovered), schemeOf(dark))},
            {"circle", orClear(ActionGlyph::circle(hovered), schemeOf(dark))}};
}

// Qualified call reaches the free function, which this member's own name would otherwise hide.
bool PanelRules::isActivationKey(int key) const {
    return ventoral::isActivationKey(key);
}

// The menu's edge uses the panels' separator colour at its own opacity for the scheme.
QVariantMap PanelRules::menu(bool dark) const {
    namespace M = PanelMenuChrome;
    return {{"cornerRadius", M::cornerRadius},
            {"itemHeight", M::itemHeight},
            {"symbolPointSize", M::symbolPointSize},
            {"titlePointSize", M::titlePointSize},
            {"padding", M::padding},
            {"shadowDepth", M::shadowDepth},
            {"edge", Palette::color(Palette::separator, schemeOf(dark))}};
}

// Content colour and the optional fill come from PanelMenuChrome::item; no fill becomes
// transparent.
QVariantMap PanelRules::menuItem(bool destructive, bool highlighted, bool enabled,
                                 bool dark) const {
    const auto look = PanelMenuChrome::item(destructive, highlighted, enabled);
    return {{"content", Palette::color(look.content, schemeOf(dark))},
            {"fill", orClear(look.fill, schemeOf(dark))}};
}

// Shape depends only on size, so it needs no scheme.
QVariantMap PanelRules::settingsIcon(double size) const {
    const SettingsIconShape shape = SettingsChrome::icon(size);
    return {{"cornerRadius", shape.cornerRadius}, {"symbolPointSize", shape.symbolPointSize}};
}

// A selected caption is semibold in primary, an unselected one regular in secondary; both are
// wider than the preview by the same fixed amount.
QVariantMap PanelRules::pictureCaption(bool selected, double previewWidth, bool dark) const {
    const PictureCaption c = SettingsChrome::caption(selected, previewWidth);
    return {{"semibold", c.semibold},
            {"color", Palette::color(c.color, schemeOf(dark))},
            {"width", c.width}};
}

// An unselected option gets the same padding, radius and width with a transparent colour, so the
// ring's geometry is the same either way.
QVariantMap PanelRules::selectionRing(bool selected, double cornerRadius, bool dark) const {
    const SelectionRing ring = SettingsChrome::selectionRing(selected, cornerRadius);
    return {{"padding", ring.padding},
            {"cornerRadius", ring.cornerRadius},
            {"width", ring.width},
            {"color", orClear(ring.color, schemeOf(dark))}};
}

// Shared metrics of the settings pages; only the group and picture borders depend on the scheme.
QVariantMap PanelRules::settingsChrome(bool dark) const {
    const ColorScheme scheme = schemeOf(dark);
    return {{"cardCorner", TrioMetrics::cardCorner},
            {"rowPaddingH", TrioMetrics::rowPaddingH},
            {"rowPaddingV", TrioMetrics::rowPaddingV},
            {"groupSpacing", TrioMetrics::groupSpacing},
            {"iconSize", TrioMetrics::iconSize},
            {"dividerInset", TrioMetrics::dividerInset},
            {"pageMargin", TrioMetrics::pageMargin},
            {"menuPickerWidth", TrioMetrics::menuPickerWidth},
            {"groupBorder", Palette::color(TrioMetrics::groupBorder, scheme)},
            {"groupBorderWidth", TrioMetrics::groupBorderWidth},
            {"dividerOpacity", TrioMetrics::dividerOpacity},
            {"pictureCornerRadius", TrioMetrics::pictureCornerRadius},
            {"pictureBorder", Palette::color(TrioMetrics::pictureBorder, scheme)},
            {"groupTitlePointSize", SettingsChrome::groupTitlePointSize},
            {"footnotePointSize", SettingsChrome::footnotePointSize},
            {"sideInset", SettingsChrome::sideInset},
            {"rowSpacing", SettingsChrome::rowSpacing},
            {"titlePointSize", SettingsChrome::titlePointSize},
            {"subtitlePointSize", SettingsChrome::subtitlePointSize},
            {"captionPointSize", SettingsChrome::captionPointSize},
            {"optionSpacing", SettingsChrome::optionSpacing},
            {"optionColumnSpacing", SettingsChrome::optionColumnSpacing}};
}

} // namespace ventoral
