/*
 * Turns the engine's battery, power and menu-bar state into Qt maps, lists and images for two
 * dashboard pages, and writes their user actions back to the engine. No getter caches anything:
 * each one reads the engine and theme, runs the values through a page presenter and resolves
 * colour roles with the current scheme. Each constructor forwards the engine signals it depends
 * on, plus the theme's `changed`, into the model's own `changed`, so every bound property is read
 * again. The menu-bar page also follows the dashboard, which holds the preview's background
 * override, and counts its changes in `revision_` so that views redraw the miniatures.
 */
#include "application/ui/DashboardPagesModel.h"

#include "application/menubar/TrioMenuBarIconRenderer.h"
#include "application/ui/BatteryPowerPagePresenter.h"
#include "application/ui/EngineRecords.h"
#include "application/ui/MenuBarPagePresenter.h"
#include "application/ui/PopoverPresenter.h"
#include "application/ui/PowerHistoryChartLayout.h"

namespace ventoral {
namespace {

using EngineRecords::text;

// Copies the std::string into a QString, reading its bytes as UTF-8.
QString qtext(const std::string& value) {
    return QString::fromStdString(value);
}

// Each option becomes a {value, caption} map, in the presenter's order. No options gives an empty
// list.
QVariantList optionsVariant(const std::vector<MenuBarOption>& options) {
    QVariantList list;
    for (const MenuBarOption& option : options) {
        list.push_back(
            QVariantMap{{"value", qtext(option.value)}, {"caption", qtext(option.caption)}});
    }
    return list;
}

} // namespace

BatteryPowerPageModel::BatteryPowerPageModel(FanViewModel& engine, PanelTheme& theme,
                                             QObject* parent)
    : QObject(parent), engine_(engine), theme_(theme) {
    // Each engine signal that can alter this page is forwarded to `changed`. A state left out of
    // this list would leave the page stale until some other input fired.
    for (auto input :
         {&FanViewModel::batteryStateChanged, &FanViewModel::powerTelemetryChanged,
          &FanViewModel::batteryHealthChanged, &FanViewModel::isTogglingLowPowerModeChanged,
          &FanViewModel::isLowPowerModeAvailableChanged}) {
        connect(&engine_, input, this, &BatteryPowerPageModel::changed);
    }
    // Colours come from Palette::color with the theme's scheme, so a theme change must also
    // trigger a re-read.
    connect(&theme_, &PanelTheme::changed, this, &BatteryPowerPageModel::changed);
}

// Fixed strings; the property is CONSTANT, so views read them once.
QVariantMap BatteryPowerPageModel::texts() const {
    namespace T = BatteryPowerPageText;
    return {{"subtitle", text(T::subtitle)},
            {"batterySettings", text(T::batterySettings)},
            {"maxCapacity", text(T::maxCapacity)},
            {"flowTitle", text(T::flowTitle)},
            {"flowDescription", text(T::flowDescription)},
            {"historyTitle", text(T::historyTitle)},
            {"healthTitle", text(T::healthTitle)},
            {"electricalTitle", text(T::electricalTitle)},
            {"appsTitle", text(T::appsTitle)},
            {"appsDescription", text(T::appsDescription)}};
}

// The presenter decides title, symbol and on-state from the reported Low Power Mode. Busy and
// availability come straight from the engine, and an unavailable button is dimmed to
// PopoverText::unavailableOpacity.
QVariantMap BatteryPowerPageModel::lowPowerButton() const {
    const ColorScheme scheme = theme_.scheme();
    const LowPowerHeaderButton b =
        BatteryPowerPage::lowPowerButton(engine_.batteryState().isLowPowerMode);
    return {{"title", qtext(b.title)},
            {"symbolColor", Palette::color(b.symbolColor, scheme)},
            {"on", b.on},
            {"onFill", BatteryPowerPage::lowPowerOnFill()},
            {"onBorder", Palette::color(ColorRole::orange, scheme)},
            {"busy", engine_.isTogglingLowPowerMode()},
            {"available", engine_.isLowPowerModeAvailable()},
            {"opacity", engine_.isLowPowerModeAvailable() ? 1.0 : PopoverText::unavailableOpacity},
            {"unavailableTooltip", qtext(std::string(PopoverText::lowPowerUnavailableTooltip))}};
}

// Optional presenter fields become a null QVariant when absent, so the view can tell "no badge" or
// "no capacity" from a value.
QVariantMap BatteryPowerPageModel::overview() const {
    const ColorScheme scheme = theme_.scheme();
    const BatteryOverview o =
        BatteryPowerPage::overview(engine_.batteryState(), engine_.batteryHealth());
    return {{"symbol", qtext(o.symbol)},
            {"tileColor", Palette::color(o.tileColor, scheme)},
            {"conditionBadge", o.conditionBadge ? QVariant(qtext(*o.conditionBadge)) : QVariant()},
            {"conditionColor", Palette::color(o.conditionColor, scheme)},
            {"maxCapacityPercent",
             o.maxCapacityPercent ? QVariant(*o.maxCapacityPercent) : QVariant()}};
}

QVariantList BatteryPowerPageModel::healthRows() const {
    return EngineRecords::toVariant(
        BatteryPowerPage::batteryHealthRows(engine_.batteryState(), engine_.batteryHealth()));
}

QVariantList BatteryPowerPageModel::electricalRows() const {
    return EngineRecords::toVariant(BatteryPowerPage::electricalAndAdapterRows(
        engine_.batteryState(), engine_.powerTelemetry(), engine_.batteryHealth()));
}

// Whether the history chart has real data depends on both the telemetry and whether the machine is
// on power.
bool BatteryPowerPageModel::historyMeasured() const {
    return PowerHistoryChart::isMeasured(engine_.powerTelemetry(),
                                         engine_.batteryState().isConnectedToPower);
}

// Requests the opposite of the currently reported state. Two calls made before batteryState
// updates both request the same value, not a double toggle.
void BatteryPowerPageModel::toggleLowPowerMode() {
    engine_.setLowPowerMode(!engine_.batteryState().isLowPowerMode);
}

MenuBarPageModel::MenuBarPageModel(FanViewModel& engine, PanelTheme& theme,
                                   DashboardModel& dashboard, StartAtLogin startAtLogin,
                                   QObject* parent)
    : QObject(parent), engine_(engine), theme_(theme), dashboard_(dashboard),
      startAtLogin_(std::move(startAtLogin)) {
    for (auto input : {&FanViewModel::menuBarSettingsChanged, &FanViewModel::batteryStateChanged,
                       &FanViewModel::powerTelemetryChanged, &FanViewModel::fansChanged,
                       &FanViewModel::activeSelectionChanged}) {
        connect(&engine_, input, this, &MenuBarPageModel::changed);
    }
    connect(&theme_, &PanelTheme::changed, this, &MenuBarPageModel::changed);
    connect(&dashboard_, &DashboardModel::changed, this, &MenuBarPageModel::changed);
    // Connected in the constructor, before any view can bind. Because slots run in connection
    // order, the counter is already bumped when a view re-reads miniatureRevision. Every emission
    // counts, including the one from setStartsAtLogin.
    connect(this, &MenuBarPageModel::changed, this, [this] { ++revision_; });
}

QVariantMap MenuBarPageModel::texts() const {
    namespace T = MenuBarPageText;
    return {{"subtitle", text(T::subtitle)},
            {"iconGroup", text(T::iconGroup)},
            {"readoutsGroup", text(T::readoutsGroup)},
            {"readoutsFootnote", text(T::readoutsFootnote)},
            {"loginGroup", text(T::loginGroup)},
            {"startAtLogin", text(T::startAtLogin)},
            {"startAtLoginSubtitle", text(T::startAtLoginSubtitle)}};
}

// A null override means the preview follows the theme's dark flag; otherwise the stored bool wins.
// The override lives in the dashboard, so its resetViewState clears it.
bool MenuBarPageModel::previewIsDark() const {
    const QVariant forced = dashboard_.previewOverrideIsDark();
    return forced.isNull() ? theme_.dark() : forced.toBool();
}

// The dashboard then emits `changed`, which reaches this model through the constructor's
// connection.
void MenuBarPageModel::setPreviewIsDark(bool dark) {
    dashboard_.setPreviewOverrideIsDark(dark);
}

// Builds one row map. `isOn` is the field's entry in the settings' variant map converted with
// toBool, and false when the field is absent. `selected` is the presenter's current option for the
// field. The variant map is rebuilt for every row.
QVariantMap MenuBarPageModel::row(const MenuBarSettingRow& r) const {
    const MenuBarDisplaySettings& settings = engine_.menuBarSettings();
    const QVariantMap values = EngineRecords::toVariant(settings);
    return {{"field", qtext(r.field)},
            {"symbol", qtext(r.symbol)},
            {"tint", Palette::color(r.tint, theme_.scheme())},
            {"title", qtext(r.title)},
            {"subtitle", qtext(r.subtitle)},
            {"isOn", values.value(qtext(r.field)).toBool()},
            {"options", optionsVariant(MenuBarPage::options(r.field))},
            {"selected", qtext(MenuBarPage::selected(settings, r.field))}};
}

QVariantMap MenuBarPageModel::showIconRow() const {
    return row(MenuBarPage::showIconRow());
}

QVariantMap MenuBarPageModel::iconStyleRow() const {
    return row(MenuBarPage::iconStyleRow());
}

QVariantMap MenuBarPageModel::trayIconPanelRow() const {
    return row(MenuBarPage::trayIconPanelRow());
}

// All trio rows, in presenter order. They are built even when showsTrioRows is false; hiding them
// is left to the view.
QVariantList MenuBarPageModel::trioRows() const {
    QVariantList list;
    for (const MenuBarSettingRow& r : MenuBarPage::trioRows()) {
        list.push_back(row(r));
    }
    return list;
}

bool MenuBarPageModel::showsTrioRows() const {
    return MenuBarPage::showsTrioRows(engine_.menuBarSettings());
}

QVariantList MenuBarPageModel::readoutRows() const {
    QVariantList list;
    for (const MenuBarSettingRow& r : MenuBarPage::readoutRows()) {
        list.push_back(row(r));
    }
    return list;
}

// The fan's colour follows the preview background, not the desktop, but it is still resolved in
// the theme's scheme. RPM passes through the presenter; the limits are the engine's averages.
QVariantMap MenuBarPageModel::fanMiniature() const {
    const bool dark = previewIsDark();
    return {{"rpm", MenuBarPage::fanMiniatureRPM(engine_.averageRPM())},
            {"minRPM", engine_.averageMinRPM()},
            {"maxRPM", engine_.averageMaxRPM()},
            {"color", Palette::color(MenuBarPage::fanMiniatureColor(dark), theme_.scheme())}};
}

bool MenuBarPageModel::isManualOverride() const {
    return !engine_.activeSelection().isAutomatic();
}

// Applies `option` to a copy of the current settings. An unknown option, any style other than
// trioRing, or a failed render gives a null image.
QImage MenuBarPageModel::iconStyleMiniature(const QString& option) const {
    const auto settings =
        MenuBarPage::with(engine_.menuBarSettings(), "iconStyle", option.toStdString());
    if (!settings || settings->iconStyle != MenuBarIconStyle::trioRing) {
        return {};
    }
    const TrioIconRenderKey key = MenuBarPage::iconStyleMiniatureKey(
        *settings, engine_.batteryState(), engine_.powerTelemetry(), engine_.averageFanPercentage(),
        isManualOverride(), previewIsDark());
    return TrioMenuBarIconRenderer::render(key, MenuBarPage::miniatureScale).value_or(QImage());
}

// A fixed option decides the tile's darkness itself. When the presenter returns nothing, the tile
// follows the theme's trayPanelDark.
bool MenuBarPageModel::panelTileIsDark(const QString& option) const {
    return MenuBarPage::panelOptionIsDark(option.toStdString()).value_or(theme_.trayPanelDark());
}

QColor MenuBarPageModel::panelFanColor(const QString& option) const {
    return Palette::color(MenuBarPage::fanMiniatureColor(panelTileIsDark(option)), theme_.scheme());
}

// Unlike iconStyleMiniature, this draws with the settings unchanged and only changes the
// background, taking it from the panel option. A non-trio style gives a null image.
QImage MenuBarPageModel::panelMiniature(const QString& option) const {
    if (engine_.menuBarSettings().iconStyle != MenuBarIconStyle::trioRing) {
        return {};
    }
    const TrioIconRenderKey key = MenuBarPage::iconStyleMiniatureKey(
        engine_.menuBarSettings(), engine_.batteryState(), engine_.powerTelemetry(),
        engine_.averageFanPercentage(), isManualOverride(), panelTileIsDark(option));
    return TrioMenuBarIconRenderer::render(key, MenuBarPage::miniatureScale).value_or(QImage());
}

// An unknown field or option gives a null image. The icon style is not checked here, so any
// variant that `with` accepts is rendered.
QImage MenuBarPageModel::variantMiniature(const QString& field, const QString& option) const {
    const auto variant =
        MenuBarPage::with(engine_.menuBarSettings(), field.toStdString(), option.toStdString());
    if (!variant) {
        return {};
    }
    const TrioIconRenderKey key = MenuBarPage::variantMiniatureKey(
        *variant, engine_.batteryState(), engine_.powerTelemetry(), engine_.averageFanPercentage(),
        isManualOverride(), previewIsDark());
    return TrioMenuBarIconRenderer::render(key, MenuBarPage::miniatureScale).value_or(QImage());
}

// Example: setField("iconStyle", "trioRing") passes the option check and writes the string. A
// toggle such as "showIcon" with true skips that check and writes true. Either way, only the one
// named field is sent to the engine.
void MenuBarPageModel::setField(const QString& field, const QVariant& value) {
    const std::string name = field.toStdString();
    const bool isPicture = !MenuBarPage::options(name).empty();
    // A field with options is a picture row, and its value must be one the presenter accepts.
    // Rejected values are logged and dropped without touching the engine.
    if (isPicture &&
        !MenuBarPage::with(engine_.menuBarSettings(), name, value.toString().toStdString())) {
        qWarning("no option \"%s\" for %s", qPrintable(value.toString()), qPrintable(field));
        return;
    }
    // This catches unknown toggle names, which the option check above lets through because they
    // have no options.
    const QVariantMap current = EngineRecords::toVariant(engine_.menuBarSettings());
    if (!current.contains(field)) {
        qWarning("no menu-bar setting %s", qPrintable(field));
        return;
    }
    // A one-entry map: a picture value stays a string, any other value is coerced to bool. The
    // current settings are passed in alongside it.
    engine_.updateMenuBarSettings(EngineRecords::menuBarSettingsFromVariant(
        {{field, isPicture ? QVariant(value.toString()) : QVariant(value.toBool())}},
        engine_.menuBarSettings()));
}

// Without an isEnabled callback, this reports false rather than calling an empty std::function.
bool MenuBarPageModel::startsAtLogin() const {
    return startAtLogin_.isEnabled && startAtLogin_.isEnabled();
}

// With no setter, the call is silently ignored and no `changed` fires. Otherwise a failure's
// reason is stored, a success clears it, and `changed` is emitted either way so that startsAtLogin
// is read again.
void MenuBarPageModel::setStartsAtLogin(bool enabled) {
    if (!startAtLogin_.setEnabled) {
        return;
    }
    const auto error = startAtLogin_.setEnabled(enabled);
    startAtLoginError_ = error ? qtext(*error) : QString();
    emit changed();
}

} // namespace ventoral
