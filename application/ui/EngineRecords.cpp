/*
 * Converts the engine's records to QVariant maps and lists for QML, and parses the maps QML sends
 * back into records. Going out, each toVariant writes enums by their raw names, turns empty
 * optionals into invalid QVariants, adds values the records compute through their methods, and
 * writes times as double seconds since the clock's epoch. Coming back, the typed field helpers
 * check that a field is present and of the right type, and throw std::invalid_argument naming the
 * field; the *FromVariant functions build records from them. The flow metric and history point
 * maps use the same keys in both directions, so a map QML got from toVariant can be handed back
 * unchanged.
 */
#include "application/ui/EngineRecords.h"

#include <array>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

namespace ventoral::EngineRecords {
namespace {

// An empty optional becomes an invalid QVariant, which QML reads as null; otherwise the held value
// is wrapped as its own type.
template <typename T> QVariant optional(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Counts seconds, fractions included, since the TimePoint clock's epoch; historyFromVariant turns
// such doubles back into TimePoints.
double seconds(TimePoint time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// The name is looked up as Latin-1 text. A key that is present but holds an invalid QVariant
// counts as missing, so every typed reader below rejects both cases with the same message.
QVariant field(const QVariantMap& map, const char* name) {
    auto it = map.find(QString::fromLatin1(name));
    if (it == map.end() || !it->isValid()) {
        throw std::invalid_argument(std::string("missing field \"") + name + "\"");
    }
    return *it;
}

// Only a value whose type is QString passes; a number or a bool is refused rather than turned into
// text.
QString textField(const QVariantMap& map, const char* name) {
    const QVariant value = field(map, name);
    if (value.typeId() != QMetaType::QString) {
        throw std::invalid_argument(std::string("field \"") + name + "\" is not a text");
    }
    return value.toString();
}

double numberField(const QVariantMap& map, const char* name) {
    const QVariant value = field(map, name);
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || value.typeId() == QMetaType::QString) {
        throw std::invalid_argument(std::string("field \"") + name + "\" is not a number");
    }
    return number;
}

// Requires a real Bool, so the string "true" or the number 1 is refused even though toBool would
// accept both.
bool boolField(const QVariantMap& map, const char* name) {
    const QVariant value = field(map, name);
    if (value.typeId() != QMetaType::Bool) {
        throw std::invalid_argument(std::string("field \"") + name + "\" is not true or false");
    }
    return value.toBool();
}

// The value is read as text first, so a non-text value fails as "not a text" before any parsing;
// text that Uuid::parse rejects fails as "not an identifier".
Uuid uuidField(const QVariantMap& map, const char* name) {
    const auto id = Uuid::parse(textField(map, name).toStdString());
    if (!id) {
        throw std::invalid_argument(std::string("field \"") + name + "\" is not an identifier");
    }
    return *id;
}

// The value of an enumeration whose raw name QML gave.
template <typename E, typename Values>
E enumField(const QVariantMap& map, const char* name, const Values& values) {
    // Compares the text with each candidate's raw name in order and returns the first match, so
    // `values` limits what is accepted; unmatched text throws, quoting both the field and the
    // text.
    const std::string text = textField(map, name).toStdString();
    for (E value : values) {
        if (rawValue(value) == text) {
            return value;
        }
    }
    throw std::invalid_argument(std::string("field \"") + name + "\" has no value \"" + text +
                                "\"");
}

// These lists bound what menuBarSettingsFromVariant accepts for the four style fields; a raw name
// not listed here throws there.
constexpr std::initializer_list<MenuBarIconStyle> iconStyles{MenuBarIconStyle::trioRing,
                                                             MenuBarIconStyle::fanBlades};
constexpr std::initializer_list<TrioTopBatteryStyle> topStyles{
    TrioTopBatteryStyle::smart, TrioTopBatteryStyle::percentage, TrioTopBatteryStyle::ringOnly};
constexpr std::initializer_list<TrioCenterSlot> centerSlots{
    TrioCenterSlot::fanGlyph, TrioCenterSlot::powerWatts, TrioCenterSlot::batteryPercent,
    TrioCenterSlot::fanPercent};
constexpr std::initializer_list<TrioBottomStyle> bottomStyles{
    TrioBottomStyle::dots, TrioBottomStyle::arc, TrioBottomStyle::hidden};

// One flow-diagram metric, with kind by raw name and detail and help null when absent.
// flowStateFromVariant reads exactly these keys, so the map converts back.
QVariantMap metric(const PowerFlowDiagramState::Metric& m) {
    return {{"id", text(m.id)},
            {"kind", text(rawValue(m.kind))},
            {"value", text(m.value)},
            {"label", text(m.label)},
            {"detail", optionalText(m.detail)},
            {"help", optionalText(m.help)},
            {"watts", m.watts},
            {"fraction", m.fraction}};
}

} // namespace

// The size is passed explicitly, so the view needs no terminating NUL; its bytes are decoded as
// UTF-8.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QVariant optionalText(const std::optional<std::string>& value) {
    return value ? QVariant(text(*value)) : QVariant();
}

// Id and mode are widened to qint64 for the QVariant; percentage and targetPercentage come from
// FanInfo's methods at conversion time.
QVariantMap toVariant(const FanInfo& fan) {
    return {{"id", QVariant::fromValue(static_cast<qint64>(fan.id))},
            {"name", text(fan.name)},
            {"currentRPM", fan.currentRPM},
            {"minRPM", fan.minRPM},
            {"maxRPM", fan.maxRPM},
            {"targetRPM", fan.targetRPM},
            {"mode", QVariant::fromValue(static_cast<qint64>(rawValue(fan.mode)))},
            {"isForced", fan.isForced},
            {"percentage", fan.percentage()},
            {"targetPercentage", fan.targetPercentage()}};
}

QVariantMap toVariant(const ThermalSensor& sensor) {
    return {{"id", text(sensor.id)},
            {"name", text(sensor.name)},
            {"temperature", sensor.temperature},
            {"category", text(rawValue(sensor.category))}};
}

// systemWatts is only passed to summaryTitle and does not appear in the map itself.
QVariantMap toVariant(const BatteryStateSnapshot& b, std::optional<double> systemWatts) {
    return {{"isPresent", b.isPresent},
            {"percentage", b.percentage},
            {"isCharging", b.isCharging},
            {"isCharged", b.isCharged},
            {"isConnectedToPower", b.isConnectedToPower},
            {"isLowPowerMode", b.isLowPowerMode},
            {"timeToEmptyMinutes", optional(b.timeToEmptyMinutes)},
            {"chargeTimeDescription", optionalText(b.chargeTime.formattedDescription())},
            {"tintRole", text(rawValue(b.tintRole()))},
            {"symbolName", text(b.symbolName())},
            {"summaryTitle", text(b.summaryTitle(systemWatts))},
            {"summarySubtitle", text(b.summarySubtitle())}};
}

// Each USB port becomes its own map in "usbPorts", which is a list even when there are no ports.
// The battery and menu bar wattages come from the snapshot's methods, and readAt is written as
// seconds since the epoch.
QVariantMap toVariant(const PowerTelemetrySnapshot& p) {
    QVariantList ports;
    for (const USBPortPower& port : p.usbPorts) {
        ports.push_back(QVariantMap{{"id", QVariant::fromValue(static_cast<qint64>(port.id()))},
                                    {"watts", port.watts},
                                    {"deviceName", optionalText(port.deviceName)},
                                    {"displayLabel", text(port.displayLabel())}});
    }
    return {{"systemWatts", optional(p.systemWatts)},
            {"adapterInputWatts", optional(p.adapterInputWatts)},
            {"batteryVolts", optional(p.batteryVolts)},
            {"batteryAmps", optional(p.batteryAmps)},
            {"displayWatts", optional(p.displayWatts)},
            {"socPackageWatts", optional(p.socPackageWatts)},
            {"usbOutputWatts", optional(p.usbOutputWatts)},
            {"usbPorts", ports},
            {"adapterRatedWatts", optional(p.adapterRatedWatts)},
            {"chargingPortType", optionalText(p.chargingPortType)},
            {"signedBatteryWatts", optional(p.signedBatteryWatts())},
            {"chargingWatts", optional(p.chargingWatts())},
            {"dischargingWatts", optional(p.dischargingWatts())},
            {"primaryMenuBarWatts", optional(p.primaryMenuBarWatts())},
            {"readAt", seconds(p.readAt)}};
}

// condition is written by raw name or as null. uptimeSeconds is always set, while every other
// reading is null when unknown.
QVariantMap toVariant(const BatteryHealthSnapshot& h) {
    return {{"designCapacityMAh", optional(h.designCapacityMAh)},
            {"maximumCapacityMAh", optional(h.maximumCapacityMAh)},
            {"maximumCapacityPercent", optional(h.maximumCapacityPercent)},
            {"healthPercent", optional(h.healthPercent)},
            {"cycleCount", optional(h.cycleCount)},
            {"temperatureCelsius", optional(h.temperatureCelsius)},
            {"condition", h.condition ? QVariant(text(rawValue(*h.condition))) : QVariant()},
            {"uptimeSeconds", h.uptimeSeconds},
            {"displayMaximumCapacityPercent", optional(h.displayMaximumCapacityPercent())}};
}

QVariantMap toVariant(const AppEnergyEntry& a) {
    return {{"id", text(a.id)},
            {"name", text(a.name)},
            {"bundlePath", text(a.bundlePath)},
            {"valueText", text(a.valueText)},
            {"rawScore", a.rawScore},
            {"basis", text(rawValue(a.basis))}};
}

// Uses the keys historyFromVariant reads, with timestamp in seconds since the epoch.
QVariantMap toVariant(const PowerHistoryPoint& p) {
    return {{"id", text(p.id.string())},      {"timestamp", seconds(p.timestamp)},
            {"inputWatts", p.inputWatts},     {"systemWatts", p.systemWatts},
            {"batteryWatts", p.batteryWatts}, {"displayWatts", p.displayWatts}};
}

QVariantMap toVariant(const ActivePresetSelection& s) {
    static constexpr const char* kinds[] = {"builtin", "custom", "manualFixed"};
    // kinds is indexed by Kind's integer value, so the table's order must match the enum's. These
    // are the strings selectionFromVariant matches.
    QVariantMap map{{"kind", QString::fromLatin1(kinds[static_cast<int>(s.kind())])},
                    {"title", text(s.title())},
                    {"isAutomatic", s.isAutomatic()}};
    // "builtin" and "customId" are both always present, but only the one matching the kind carries
    // a value; the other is null.
    map["builtin"] = s.kind() == ActivePresetSelection::Kind::builtin
                         ? QVariant(text(rawValue(s.builtinType())))
                         : QVariant();
    map["customId"] = s.kind() == ActivePresetSelection::Kind::custom
                          ? QVariant(text(s.customId().string()))
                          : QVariant();
    return map;
}

// Each control point carries its id, so customPresetFromVariant keeps the same ids when the map
// comes back.
QVariantMap toVariant(const CustomCurvePreset& preset) {
    QVariantList points;
    for (const CurveControlPoint& p : preset.controlPoints) {
        points.push_back(QVariantMap{{"id", text(p.id.string())},
                                     {"temperature", p.temperature},
                                     {"rpmPercentage", p.rpmPercentage}});
    }
    return {{"id", text(preset.id.string())},
            {"name", text(preset.name)},
            {"sensorBinding", text(rawValue(preset.sensorBinding))},
            {"controlPoints", points},
            {"isLinked", preset.isLinked}};
}

// Enum settings go out by raw name, the same names menuBarSettingsFromVariant and the menu bar
// page's option lists use.
QVariantMap toVariant(const MenuBarDisplaySettings& s) {
    return {{"showIcon", s.showIcon},
            {"iconStyle", text(rawValue(s.iconStyle))},
            {"trioTopStyle", text(rawValue(s.trioTopStyle))},
            {"trioCenterSlot", text(rawValue(s.trioCenterSlot))},
            {"trioBottomStyle", text(rawValue(s.trioBottomStyle))},
            {"showPercentage", s.showPercentage},
            {"showRPM", s.showRPM},
            {"showCPUTemp", s.showCPUTemp},
            {"showGPUTemp", s.showGPUTemp},
            {"showPowerWatts", s.showPowerWatts},
            {"showBatteryPercent", s.showBatteryPercent},
            {"trayIconPanel", text(rawValue(s.trayIconPanel))}};
}

// An unknown minimum or maximum is null; the source label comes from limitsSourceText, decoded as
// UTF-8.
QVariantMap toVariant(const FanLimitsInfo& l) {
    return {{"index", QVariant::fromValue(static_cast<qint64>(l.index))},
            {"name", text(l.name)},
            {"minimum", optional(l.minimum)},
            {"maximum", optional(l.maximum)},
            {"source", QString::fromUtf8(limitsSourceText(l.source))},
            {"calibratable", l.calibratable}};
}

QVariantMap toVariant(const FanCalibrationStatus& s) {
    return {{"index", QVariant::fromValue(static_cast<qint64>(s.index))},
            {"running", s.running},
            {"fraction", s.fraction},
            {"message", text(s.message)},
            {"succeeded", s.succeeded}};
}

// Each item's title is looked up from its kind. infoBarStateFromVariant does not read id or title
// back.
QVariantMap toVariant(const PowerInfoBarState& state) {
    QVariantList items;
    for (const PowerInfoBarItem& item : state.items) {
        items.push_back(QVariantMap{{"id", text(item.id())},
                                    {"kind", text(rawValue(item.kind))},
                                    {"title", text(title(item.kind))},
                                    {"value", optionalText(item.value)},
                                    {"helpText", text(item.helpText)}});
    }
    return {{"items", items}};
}

// input is null when absent, and the destinations keep their order.
QVariantMap toVariant(const PowerFlowDiagramState& state) {
    QVariantList destinations;
    for (const auto& d : state.destinations) {
        destinations.push_back(metric(d));
    }
    return {{"input", state.input ? QVariant(metric(*state.input)) : QVariant()},
            {"destinations", destinations}};
}

// Every mode except unauthorized and simulationOnly counts as writable.
QVariantMap toVariant(PrivilegedWriteMode mode) {
    return {{"title", text(rawValue(mode))},
            {"isWritable", mode != PrivilegedWriteMode::unauthorized &&
                               mode != PrivilegedWriteMode::simulationOnly}};
}

// kind decides which other field is required: builtin needs "builtin", custom needs "customId",
// and manualFixed needs neither. Other keys are ignored, so the null partner key from toVariant
// does no harm.
ActivePresetSelection selectionFromVariant(const QVariantMap& map) {
    const QString kind = textField(map, "kind");
    if (kind == QLatin1String("builtin")) {
        return ActivePresetSelection::builtin(
            enumField<BuiltinPresetType>(map, "builtin", allBuiltinPresetTypes));
    }
    if (kind == QLatin1String("custom")) {
        return ActivePresetSelection::custom(uuidField(map, "customId"));
    }
    if (kind == QLatin1String("manualFixed")) {
        return ActivePresetSelection::manualFixed();
    }
    throw std::invalid_argument("field \"kind\" has no value \"" + kind.toStdString() + "\"");
}

// Points are read first, so a bad point throws before the name or binding is checked. A list entry
// that is not a map becomes an empty map and fails on its missing temperature. A point or preset
// with no "id" key gets a fresh random id, but an "id" key that is present must parse.
CustomCurvePreset customPresetFromVariant(const QVariantMap& map) {
    const QVariant pointsValue = field(map, "controlPoints");
    if (!pointsValue.canConvert<QVariantList>()) {
        throw std::invalid_argument("field \"controlPoints\" is not a list");
    }
    std::vector<CurveControlPoint> points;
    for (const QVariant& p : pointsValue.toList()) {
        const QVariantMap point = p.toMap();
        const bool hasId = point.contains(QStringLiteral("id"));
        points.emplace_back(hasId ? uuidField(point, "id") : Uuid::random(),
                            numberField(point, "temperature"), numberField(point, "rpmPercentage"));
    }
    const bool hasId = map.contains(QStringLiteral("id"));
    return CustomCurvePreset(
        hasId ? uuidField(map, "id") : Uuid::random(), textField(map, "name").toStdString(),
        enumField<TargetSensorBinding>(map, "sensorBinding", allTargetSensorBindings),
        std::move(points), boolField(map, "isLinked"));
}

MenuBarDisplaySettings menuBarSettingsFromVariant(const QVariantMap& map,
                                                  MenuBarDisplaySettings s) {
    const auto has = [&map](const char* name) { return map.contains(QString::fromLatin1(name)); };
    // Pairs each bool key with the member it sets, so the loop treats all seven flags alike.
    const std::pair<const char*, bool MenuBarDisplaySettings::*> flags[] = {
        {"showIcon", &MenuBarDisplaySettings::showIcon},
        {"showPercentage", &MenuBarDisplaySettings::showPercentage},
        {"showRPM", &MenuBarDisplaySettings::showRPM},
        {"showCPUTemp", &MenuBarDisplaySettings::showCPUTemp},
        {"showGPUTemp", &MenuBarDisplaySettings::showGPUTemp},
        {"showPowerWatts", &MenuBarDisplaySettings::showPowerWatts},
        {"showBatteryPercent", &MenuBarDisplaySettings::showBatteryPercent}};
    for (const auto& [name, member] : flags) {
        if (has(name)) {
            s.*member = boolField(map, name);
        }
    }
    if (has("iconStyle")) {
        s.iconStyle = enumField<MenuBarIconStyle>(map, "iconStyle", iconStyles);
    }
    if (has("trioTopStyle")) {
        s.trioTopStyle = enumField<TrioTopBatteryStyle>(map, "trioTopStyle", topStyles);
    }
    if (has("trioCenterSlot")) {
        s.trioCenterSlot = enumField<TrioCenterSlot>(map, "trioCenterSlot", centerSlots);
    }
    if (has("trioBottomStyle")) {
        s.trioBottomStyle = enumField<TrioBottomStyle>(map, "trioBottomStyle", bottomStyles);
    }
    // trayIconPanel accepts any value in allTrayIconPanels, while the style fields accept only the
    // lists above.
    if (has("trayIconPanel")) {
        s.trayIconPanel = enumField<TrayIconPanel>(map, "trayIconPanel", allTrayIconPanels);
    }
    return s;
}

PowerFlowDiagramState flowStateFromVariant(const QVariantMap& map) {
    static constexpr std::array kinds{
        PowerFlowDiagramState::Kind::input,    PowerFlowDiagramState::Kind::batterySource,
        PowerFlowDiagramState::Kind::charging, PowerFlowDiagramState::Kind::display,
        PowerFlowDiagramState::Kind::usb,      PowerFlowDiagramState::Kind::system};
    // id, kind, value, label, watts and fraction are required. A missing or null detail or help
    // becomes nullopt, and any other value is turned into text whatever its type.
    const auto metricFrom = [](const QVariant& value) {
        const QVariantMap m = value.toMap();
        const auto optionalTextField = [&m](const char* name) -> std::optional<std::string> {
            const QVariant v = m.value(QString::fromLatin1(name));
            return v.isNull() ? std::nullopt : std::optional(v.toString().toStdString());
        };
        return PowerFlowDiagramState::Metric(
            textField(m, "id").toStdString(),
            enumField<PowerFlowDiagramState::Kind>(m, "kind", kinds),
            textField(m, "value").toStdString(), textField(m, "label").toStdString(),
            optionalTextField("detail"), optionalTextField("help"), numberField(m, "watts"),
            numberField(m, "fraction"));
    };
    PowerFlowDiagramState state;
    // A missing or null input leaves state.input empty; a missing destinations key reads as an
    // empty list.
    if (const QVariant input = map.value(QStringLiteral("input")); !input.isNull()) {
        state.input = metricFrom(input);
    }
    for (const QVariant& d : map.value(QStringLiteral("destinations")).toList()) {
        state.destinations.push_back(metricFrom(d));
    }
    return state;
}

PowerInfoBarState infoBarStateFromVariant(const QVariantMap& map) {
    static constexpr std::array kinds{
        PowerInfoBarKind::input,           PowerInfoBarKind::inputDisconnected,
        PowerInfoBarKind::batteryCharging, PowerInfoBarKind::batteryDischarging,
        PowerInfoBarKind::batteryIdle,     PowerInfoBarKind::system};
    PowerInfoBarState state;
    // Only kind is checked here. A missing or null value becomes nullopt, and a missing helpText
    // becomes an empty string.
    for (const QVariant& i : map.value(QStringLiteral("items")).toList()) {
        const QVariantMap item = i.toMap();
        const QVariant value = item.value(QStringLiteral("value"));
        state.items.push_back(
            {enumField<PowerInfoBarKind>(item, "kind", kinds),
             value.isNull() ? std::nullopt : std::optional(value.toString().toStdString()),
             item.value(QStringLiteral("helpText")).toString().toStdString()});
    }
    return state;
}

// Unlike the other readers this never throws: a missing or non-numeric field reads as 0, and an id
// that does not parse becomes a default Uuid.
std::vector<PowerHistoryPoint> historyFromVariant(const QVariantList& points) {
    std::vector<PowerHistoryPoint> history;
    history.reserve(static_cast<std::size_t>(points.size()));
    for (const QVariant& p : points) {
        const QVariantMap m = p.toMap();
        const auto at = [&m](const char* name) {
            return m.value(QString::fromLatin1(name)).toDouble();
        };
        const auto id = Uuid::parse(m.value(QStringLiteral("id")).toString().toStdString());
        // Seconds since the epoch; anything a clock cannot hold counts as 0.
        const double seconds = at("timestamp");
        // For example, 1.7e9 is kept, while NaN, infinity or 2e11 all become 0.
        const double held = std::isfinite(seconds) && std::fabs(seconds) < 1e11 ? seconds : 0;
        // The double seconds are cast to the clock's own duration, which truncates any finer
        // fraction toward zero.
        history.emplace_back(id.value_or(Uuid{}),
                             TimePoint(std::chrono::duration_cast<TimePoint::duration>(
                                 std::chrono::duration<double>(held))),
                             at("inputWatts"), at("systemWatts"), at("batteryWatts"),
                             at("displayWatts"));
    }
    return history;
}

QVariantList toVariant(const std::vector<PanelDetailRowModel>& rows) {
    QVariantList list;
    for (const PanelDetailRowModel& row : rows) {
        // fromStdString decodes UTF-8, the same encoding text() uses for the other fields.
        list.push_back(QVariantMap{{"id", QString::fromStdString(row.id)},
                                   {"label", QString::fromStdString(row.label)},
                                   {"value", QString::fromStdString(row.value)},
                                   {"valueTint", text(rawValue(row.valueTint))}});
    }
    return list;
}

} // namespace ventoral::EngineRecords
