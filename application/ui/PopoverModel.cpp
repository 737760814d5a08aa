/*
 * Adapts the engine's state into maps, lists and colours that QML reads, resolving every colour
 * role for the theme's current scheme. Each getter recomputes its answer from the engine on every
 * read, delegating the rules to the Popover functions and only converting strings and colours. One
 * `changed` signal stands for all the engine inputs and the theme, so any of them re-evaluates
 * every bound property. The invokable actions write back to the engine or call the optional
 * callbacks in `Actions`, each skipping out-of-range indexes and unset callbacks.
 */
#include "application/ui/PopoverModel.h"

#include "application/ui/EngineRecords.h"
#include "application/ui/PopoverPresenter.h"
#include "application/ui/StatusMenuPresenter.h"

#include <QLocale>
#include <limits>

namespace ventoral {
namespace {

// A pill's colours arrive as roles and are resolved here, so the same pill reads differently in
// the dark and light schemes.
QVariantMap pill(const PresetPill& p, ColorScheme scheme) {
    return {{"title", QString::fromStdString(p.title)},
            {"symbol", QString::fromStdString(p.symbol)},
            {"fill", Palette::color(p.fill, scheme)},
            {"iconColor", Palette::color(p.iconColor, scheme)},
            {"titleColor", Palette::color(p.titleColor, scheme)},
            {"active", p.active}};
}

} // namespace

PopoverModel::PopoverModel(FanViewModel& engine, PanelTheme& theme, Actions actions,
                           std::string applicationId, std::optional<std::string> version,
                           QObject* parent)
    : QObject(parent), engine_(engine), theme_(theme), actions_(std::move(actions)),
      applicationId_(std::move(applicationId)), version_(std::move(version)) {
    // Every listed engine signal is forwarded to the one `changed`, because each NOTIFY property
    // here depends on some of them; an input missing from this list would leave its property
    // stale.
    for (auto input :
         {&FanViewModel::batteryStateChanged,     &FanViewModel::powerTelemetryChanged,
          &FanViewModel::batteryHealthChanged,    &FanViewModel::activeSelectionChanged,
          &FanViewModel::isSimulatedModeChanged,  &FanViewModel::fansChanged,
          &FanViewModel::cpuTemperatureChanged,   &FanViewModel::gpuTemperatureChanged,
          &FanViewModel::hardwareFanCountChanged, &FanViewModel::isAuthorizedChanged,
          &FanViewModel::isAuthorizingChanged,    &FanViewModel::safetyMessageChanged,
          &FanViewModel::systemPolicyChanged,     &FanViewModel::fansLeftToSystemDefaultChanged,
          &FanViewModel::healthAlertsChanged,     &FanViewModel::customPresetsChanged,
          &FanViewModel::manualRPMChanged,        &FanViewModel::isTogglingLowPowerModeChanged,
          &FanViewModel::sensorsChanged,          &FanViewModel::isLowPowerModeAvailableChanged}) {
        connect(&engine_, input, this, &PopoverModel::changed);
    }
    // Colours are resolved against the theme's scheme at read time, so a scheme change must also
    // re-notify.
    connect(&theme_, &PanelTheme::changed, this, &PopoverModel::changed);
}

QVariantMap PopoverModel::texts() const {
    namespace T = PopoverText;
    return {{"batteryHeaderTooltip", EngineRecords::text(T::batteryHeaderTooltip)},
            {"healthSuffix", EngineRecords::text(T::healthSuffix)},
            {"simBadge", EngineRecords::text(T::simBadge)},
            {"coolingTooltip", EngineRecords::text(T::coolingTooltip)},
            {"authorizeTitle", EngineRecords::text(T::authorizeTitle)},
            {"authorizingTitle", EngineRecords::text(T::authorizingTitle)},
            {"authorizeSubtitle", EngineRecords::text(T::authorizeSubtitle)},
            {"manualTitle", EngineRecords::text(T::manualTitle)},
            {"resetTooltip", EngineRecords::text(T::resetTooltip)},
            {"dashboardTitle", EngineRecords::text(T::dashboardTitle)},
            {"dashboardTooltip", EngineRecords::text(T::dashboardTooltip)},
            {"lowPowerTitle", EngineRecords::text(T::lowPowerTitle)},
            {"telemetryInfoTitle", EngineRecords::text(T::telemetryInfoTitle)},
            {"telemetryInfoText", EngineRecords::text(T::telemetryInfoText)},
            {"powerDashboard", EngineRecords::text(T::powerDashboard)},
            {"batterySettings", EngineRecords::text(T::batterySettings)},
            {"highEnergyImpact", EngineRecords::text(T::highEnergyImpact)},
            {"deletePreset", EngineRecords::text(T::deletePreset)}};
}

QString PopoverModel::versionText() const {
    // The application id and version are fixed at construction, which is why this property is
    // CONSTANT.
    return QString::fromStdString(Popover::versionText(applicationId_, version_));
}

QColor PopoverModel::batteryAccent() const {
    return Palette::color(Popover::batteryAccent(engine_.batteryState()), scheme());
}

QVariant PopoverModel::healthCapsule() const {
    const auto percent = Popover::healthCapsule(engine_.batteryHealth());
    // With no percentage the result is an invalid QVariant, which QML sees as undefined, so a
    // binding can hide the capsule.
    return percent ? QVariant(*percent) : QVariant();
}

QVariantMap PopoverModel::cooling() const {
    // A GPU figure that only follows the CPU's is no reading: it shows as absent.
    const double gpu = hasMeasuredTemperature(engine_.sensors(), SensorCategory::gpu)
                           ? engine_.gpuTemperature()
                           : std::numeric_limits<double>::quiet_NaN();
    // The last argument is the hover state. It is passed as false because only the texts and
    // colours are taken from this header; the circle's opacity comes from coolingCircleOpacity.
    const CoolingHeader h = Popover::coolingHeader(
        engine_.activeSelection(), engine_.isSimulatedMode(), engine_.averageFanPercentage(),
        engine_.averageRPM(), engine_.cpuTemperature(), gpu, false);
    return {{"accent", Palette::color(h.accent, scheme())},
            {"title", QString::fromStdString(h.title)},
            {"showsSimBadge", h.showsSimBadge},
            {"rpmText", QString::fromStdString(h.rpmText)},
            {"cpuText", QString::fromStdString(h.cpuText)},
            {"cpuColor", Palette::color(h.cpuColor, scheme())},
            {"gpuText", QString::fromStdString(h.gpuText)}};
}

double PopoverModel::coolingCircleOpacity(bool hovered) const {
    // Only circleOpacity is read from this header, so the figures passed here are zeros, and only
    // the selection and the hover state matter.
    return Popover::coolingHeader(engine_.activeSelection(), false, 0, 0, 0, 0, hovered)
        .circleOpacity;
}

bool PopoverModel::showsAuthorizationPill() const {
    return Popover::showsAuthorizationPill(engine_.isSimulatedMode(), engine_.hardwareFanCount(),
                                           engine_.isAuthorized());
}

QString PopoverModel::healthAlertText() const {
    return QString::fromStdString(Popover::healthAlertText(engine_.healthAlerts()));
}

QString PopoverModel::systemDefaultText() const {
    return QString::fromStdString(
        Popover::systemDefaultText(engine_.systemPolicy(), engine_.fansLeftToSystemDefault()));
}

QString PopoverModel::safetyText() const {
    return QString::fromStdString(Popover::safetyText(engine_.safetyMessage()));
}

QVariantList PopoverModel::builtinPills() const {
    QVariantList list;
    for (const PresetPill& p : Popover::builtinPills(engine_.activeSelection(), scheme())) {
        list.push_back(pill(p, scheme()));
    }
    return list;
}

QVariantList PopoverModel::customPills() const {
    QVariantList list;
    for (const PresetPill& p :
         Popover::customPills(engine_.customPresets(), engine_.activeSelection(), scheme())) {
        list.push_back(pill(p, scheme()));
    }
    return list;
}

QVariant PopoverModel::manualSlider() const {
    const auto& fans = engine_.fans();
    // With no fans the slider value falls back to 0; otherwise it follows the first fan's slider
    // RPM.
    const double value = fans.empty() ? 0 : engine_.sliderRPM(fans.front());
    const auto s = Popover::manualSlider(fans, engine_.activeSelection(), value);
    // With no slider to show, the result is an invalid QVariant, which QML sees as undefined.
    if (!s) {
        return {};
    }
    // The fan id is widened to qint64 for QML.
    return QVariantMap{{"fanId", QVariant::fromValue(static_cast<qint64>(s->fanId))},
                       {"lower", s->lower},
                       {"upper", s->upper},
                       {"value", value},
                       {"valueText", QString::fromStdString(s->valueText)},
                       {"valueColor", Palette::color(s->valueColor, scheme())},
                       {"showsReset", s->showsReset},
                       {"animatesExternalChanges", s->animatesExternalChanges}};
}

QVariantMap PopoverModel::lowPowerButton() const {
    const LowPowerButton b = Popover::lowPowerButton(engine_.batteryState().isLowPowerMode,
                                                     engine_.isTogglingLowPowerMode(), scheme(),
                                                     engine_.isLowPowerModeAvailable());
    // The fill is a fixed yellow while the mode is on, and a scheme-dependent role colour while it
    // is off.
    return {{"symbol", QString::fromStdString(b.symbol)},
            {"symbolColor", Palette::color(b.symbolColor, scheme())},
            {"tooltip", QString::fromStdString(b.tooltip)},
            {"showsProgress", b.showsProgress},
            {"stateText", QString::fromStdString(b.stateText)},
            {"on", b.on},
            {"enabled", b.enabled},
            {"opacity", b.opacity},
            {"fill", b.on ? Palette::rgb(1.0, 0.8, 0.16)
                          : Palette::color(Popover::lowPowerOffFill(scheme()), scheme())}};
}

QVariantList PopoverModel::footerMenu() const {
    QVariantList list;
    // The items come from the same call with the same inputs as in runMenuItem, so an index into
    // this list matches the item that runMenuItem runs.
    for (const PopoverMenuItem& item : Popover::footerMenu(
             engine_.isSimulatedMode(), actions_.batterySettingsCommand.has_value())) {
        // Qt Quick's menus read '&' as a mnemonic mark, as Qt's own menus do.
        list.push_back(
            QVariantMap{{"title", QString::fromStdString(item.title)},
                        {"menuText", QString::fromStdString(StatusMenu::qtMenuLabel(item.title))},
                        {"symbol", QString::fromStdString(item.symbol)},
                        {"destructive", item.destructive}});
    }
    return list;
}

QVariantList PopoverModel::detailRows() const {
    // Numbers in the detail rows are formatted with the default QLocale, so digit grouping follows
    // the user's locale.
    return EngineRecords::toVariant(Popover::buildBatteryDetailRows(
        engine_.batteryState(), engine_.powerTelemetry(), engine_.batteryHealth(),
        [](long long value) { return QLocale().toString(value).toStdString(); }));
}

void PopoverModel::openDashboard(const QString& section) {
    const auto parsed = dashboardSectionFromRaw(section.toStdString());
    // An unknown section id only logs a warning: the engine is not changed, and the popover stays
    // open.
    if (!parsed) {
        qWarning("no dashboard section \"%s\"", qPrintable(section));
        return;
    }
    engine_.setSelectedDashboardSection(*parsed);
    if (actions_.dismissPopover) {
        actions_.dismissPopover();
    }
    if (actions_.openDashboard) {
        actions_.openDashboard();
    }
}

void PopoverModel::runMenuItem(int index) {
    // The menu is rebuilt rather than stored, so the index is read against the menu as the
    // engine's state is now.
    const auto items =
        Popover::footerMenu(engine_.isSimulatedMode(), actions_.batterySettingsCommand.has_value());
    // An index outside the menu, negative or too large, does nothing.
    if (index < 0 || index >= static_cast<int>(items.size())) {
        return;
    }
    const PopoverMenuItem& item = items[static_cast<std::size_t>(index)];
    switch (item.action) {
    case PopoverMenuItem::Action::openDashboard:
        // The section goes through its raw value and back through openDashboard's parsing, so this
        // path runs the same steps as a dashboard call from QML.
        openDashboard(EngineRecords::text(rawValue(*item.section)));
        break;
    case PopoverMenuItem::Action::toggleSimulation:
        engine_.toggleSimulationMode();
        break;
    case PopoverMenuItem::Action::batterySettings:
        openBatterySettings();
        break;
    case PopoverMenuItem::Action::quit:
        // An unset callback is skipped, and the other actions are skipped in the same way.
        if (actions_.quit) {
            actions_.quit();
        }
        break;
    }
}

void PopoverModel::openBatterySettings() {
    // Both a command and a launcher are needed; without either, this does nothing.
    if (actions_.batterySettingsCommand && actions_.startDetached) {
        actions_.startDetached(*actions_.batterySettingsCommand);
    }
}

void PopoverModel::selectBuiltin(int index) {
    // `index` is a position in allBuiltinPresetTypes; an index outside it is ignored.
    if (index >= 0 && index < static_cast<int>(allBuiltinPresetTypes.size())) {
        engine_.selectPreset(
            ActivePresetSelection::builtin(allBuiltinPresetTypes[static_cast<std::size_t>(index)]));
    }
}

void PopoverModel::selectCustom(int index) {
    const auto& presets = engine_.customPresets();
    // `index` is a position in the engine's current custom presets; an index outside it is
    // ignored.
    if (index >= 0 && index < static_cast<int>(presets.size())) {
        engine_.selectPreset(
            ActivePresetSelection::custom(presets[static_cast<std::size_t>(index)].id));
    }
}

void PopoverModel::deleteCustom(int index) {
    const auto& presets = engine_.customPresets();
    if (index >= 0 && index < static_cast<int>(presets.size())) {
        // The id is copied into its own Uuid before deleting, so the call does not use a reference
        // into the list it changes.
        const Uuid id = presets[static_cast<std::size_t>(index)].id;
        engine_.deleteCustomPreset(id);
    }
}

void PopoverModel::restoreAuto() {
    // Restoring always selects the built-in automatic preset, whatever the current selection is.
    engine_.selectPreset(ActivePresetSelection::builtin(BuiltinPresetType::automatic));
}

void PopoverModel::toggleLowPowerMode() {
    // The new state is the opposite of the battery state the engine reports now, so two quick
    // calls can send the same value if that state has not yet updated.
    engine_.setLowPowerMode(!engine_.batteryState().isLowPowerMode);
}

void PopoverModel::showDetails(bool shown) {
    // Leaving the details clears the engine's flag only when it was set.
    if (shown || engine_.isPopoverShowingBatteryDetails()) {
        // Showing always sets the flag. For example, showDetails(false) while the flag is already
        // clear makes no engine call at all.
        engine_.setPopoverBatteryDetailsVisible(shown);
    }
}

} // namespace ventoral
