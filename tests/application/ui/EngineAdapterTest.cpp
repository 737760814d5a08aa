/*
 * Tests EngineAdapter, the Qt-property face of the engine, against a test rig whose set sensor
 * values feed the engine's next poll. The adapter must mirror each engine property with a notify
 * signal, expose records as QVariantMaps, and notify derived readouts only when their value
 * changes. Requests from QML are checked: bad ones emit requestRefused and leave the engine as it
 * was. Tests change the rig, force pollTelemetry, then read the adapter, so adapter values follow
 * engine polls rather than any timer.
 */
#include "application/ui/EngineAdapter.h"

#include "application/ui/EngineRecords.h"
#include "tests/application/engine/EngineRig.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace ventoral {
namespace {

using testing::Rig;
using testing::Selection;

// Every derived readout's change signal, counted.
struct DerivedSpies {
    // Looks up each named property through the meta-object and spies on its notify signal; the
    // names here must match the adapter's declared properties exactly.
    explicit DerivedSpies(EngineAdapter& adapter) {
        const QMetaObject* meta = adapter.metaObject();
        for (const char* name :
             {"averageRPM", "averageMinRPM", "averageMaxRPM", "averageFanPercentage",
              "menuBarLabelText", "batteryTemperature", "powerInfoBar", "powerFlow",
              "trioImageRevision", "gpuTemperatureIsMeasured", "aneTemperatureIsMeasured"}) {
            const QMetaProperty property = meta->property(meta->indexOfProperty(name));
            spies[name] = std::make_unique<QSignalSpy>(&adapter, property.notifySignal());
        }
    }
    // Signals that never fired are left out, so an empty map means no readout notified and
    // expected maps list only those that did.
    std::map<std::string, int> counts() const {
        std::map<std::string, int> result;
        for (const auto& [name, spy] : spies) {
            if (spy->count() > 0) {
                result[name] = static_cast<int>(spy->count());
            }
        }
        return result;
    }
    void clear() {
        for (auto& [name, spy] : spies) {
            spy->clear();
        }
    }
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
};

TEST(EngineAdapter, OffersEveryPublishedFieldOfTheEngineUnderItsOwnName) {
    Rig rig;
    EngineAdapter adapter(*rig.engine);
    const QMetaObject* engine = rig.engine->metaObject();
    const QMetaObject* mine = adapter.metaObject();
    // Starting at propertyOffset skips QObject's own properties, so only properties the engine
    // declares are compared.
    for (int i = engine->propertyOffset(); i < engine->propertyCount(); ++i) {
        const char* name = engine->property(i).name();
        const int index = mine->indexOfProperty(name);
        ASSERT_GE(index, 0) << name;
        EXPECT_TRUE(mine->property(index).hasNotifySignal()) << name;
        // safetyMessage and lastErrorMessage may read as an invalid QVariant when there is nothing
        // to show, as the safety-message checks below rely on.
        EXPECT_TRUE(mine->property(index).read(&adapter).isValid() ||
                    QByteArray(name) == "safetyMessage" || QByteArray(name) == "lastErrorMessage")
            << name;
    }
}

TEST(EngineAdapter, RecordsReadAsMapsWithTheirDerivedTexts) {
    Rig rig;
    EngineAdapter adapter(*rig.engine);
    // One forced poll fills the fan, battery and power readings before the records are read.
    rig.engine->pollTelemetry(true);
    const QVariantList fans = adapter.fans();
    ASSERT_EQ(fans.size(), 2);
    const QVariantMap first = fans[0].toMap();
    EXPECT_EQ(first["id"].toLongLong(), 0);
    EXPECT_EQ(first["currentRPM"].toDouble(), 2150);
    EXPECT_EQ(first["maxRPM"].toDouble(), 6000);
    // The expected percentage is the RPM's place between 1200 and the 6000 maximum: (2150 − 1200)
    // / 4800 ≈ 0.198.
    EXPECT_NEAR(first["percentage"].toDouble(), (2150.0 - 1200) / 4800, 1e-6);
    EXPECT_EQ(adapter.activeSelection()["title"].toString().toStdString(),
              rig.engine->activeSelection().title());
    EXPECT_EQ(adapter.activeSelection()["builtin"].toString().toStdString(),
              rawValue(BuiltinPresetType::automatic));
    // A builtin selection carries a null customId rather than an empty string.
    EXPECT_TRUE(adapter.activeSelection()["customId"].isNull());
    EXPECT_EQ(adapter.selectedDashboardSection(), "cooling");
    EXPECT_FALSE(adapter.safetyMessage().isValid());
    EXPECT_EQ(adapter.builtinPresets().size(), 5);
    EXPECT_FALSE(adapter.batteryState()["symbolName"].toString().isEmpty());
    EXPECT_EQ(adapter.powerTelemetry()["systemWatts"].toDouble(), 14);
    // adapterInputWatts becomes null exactly when the engine's optional value is empty.
    EXPECT_EQ(adapter.powerTelemetry()["adapterInputWatts"].isNull(),
              !rig.engine->powerTelemetry().adapterInputWatts);
    // No GPU channel on this machine: the engine's GPU figure is the CPU's, not a reading.
    EXPECT_FALSE(adapter.gpuTemperatureIsMeasured());
}

TEST(EngineAdapter, DerivedReadoutsNotifyOnlyWhenTheirValueChanged) {
    // Pins QLocale's default so locale-aware number text compares the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Rig rig;
    EngineAdapter adapter(*rig.engine);
    rig.engine->pollTelemetry(true);
    // Spies are attached after the first poll so the first fill of every readout is not counted.
    DerivedSpies spies(adapter);

    rig.engine->pollTelemetry(true); // nothing changed
    rig.engine->pollTelemetry(true);
    EXPECT_EQ(spies.counts(), (std::map<std::string, int>{}));

    // Fan 0 goes from 2150 to 3600, so the average becomes (3600 + 2150) / 2 = 2875; the min and
    // max averages do not notify because those limits did not move.
    rig.set("F0Ac", 3600); // one fan faster: the averages, the label and the icon follow
    rig.engine->pollTelemetry(true);
    EXPECT_EQ(spies.counts(), (std::map<std::string, int>{{"averageRPM", 1},
                                                          {"averageFanPercentage", 1},
                                                          {"menuBarLabelText", 1},
                                                          {"trioImageRevision", 1}}));
    EXPECT_EQ(adapter.averageRPM(), (3600.0 + 2150) / 2);
    EXPECT_EQ(adapter.menuBarLabelText(), EngineRecords::text(rig.engine->menuBarLabelText()));
    spies.clear();

    // 70.4 and 70.2 both round to 70, so the second poll changes the raw reading but not the
    // label; notifying depends on the derived value, not the sensor.
    rig.set("TC0P", 70.4); // the label shows the CPU, rounded
    rig.engine->pollTelemetry(true);
    EXPECT_EQ(spies.counts(), (std::map<std::string, int>{{"menuBarLabelText", 1}}));
    spies.clear();
    rig.set("TC0P", 70.2); // the same whole degree: no readout changed
    rig.engine->pollTelemetry(true);
    EXPECT_EQ(spies.counts(), (std::map<std::string, int>{}));

    rig.systemWatts = 23.5; // the system's draw reaches the info bar and the battery text
    // Both the rig's systemWatts and the PSTR key are set to 23.5; only the info bar's single
    // notification is checked, as other readouts may also fire.
    rig.set("PSTR", 23.5);
    rig.engine->pollTelemetry(true);
    EXPECT_EQ(spies.counts().count("powerInfoBar"), 1u);
}

TEST(EngineAdapter, OperationsReachTheEngineAndBadRequestsChangeNothing) {
    Rig rig;
    EngineAdapter adapter(*rig.engine);
    QSignalSpy refused(&adapter, &EngineAdapter::requestRefused);

    // Selections arrive as maps with a kind and a builtin name; "Silent" maps to
    // BuiltinPresetType::silent.
    adapter.selectPreset({{"kind", "builtin"}, {"builtin", "Silent"}});
    EXPECT_EQ(rig.engine->activeSelection(), Selection::builtin(BuiltinPresetType::silent));

    struct Bad {
        const char* why;
        QVariantMap selection;
    };
    const Bad bad[] = {
        {"no kind", {{"builtin", "Silent"}}},
        {"unknown kind", {{"kind", "turbo"}}},
        {"unknown preset", {{"kind", "builtin"}, {"builtin", "Loud"}}},
        {"number for a name", {{"kind", "builtin"}, {"builtin", 3}}},
        {"custom without id", {{"kind", "custom"}}},
        {"custom with a bad id", {{"kind", "custom"}, {"customId", "not-an-id"}}},
    };
    for (const Bad& b : bad) {
        // Cleared before each case so every bad map must emit requestRefused exactly once on its
        // own, leaving the silent selection in place.
        refused.clear();
        adapter.selectPreset(b.selection);
        EXPECT_EQ(refused.count(), 1) << b.why;
        EXPECT_EQ(rig.engine->activeSelection(), Selection::builtin(BuiltinPresetType::silent))
            << b.why;
    }

    // A curve survives the trip through QML unchanged.
    const CustomCurvePreset curve = testing::testCurve();
    // Converting to a variant and saving through the adapter must give back a preset equal to the
    // original.
    adapter.saveCustomPreset(EngineRecords::toVariant(curve));
    ASSERT_EQ(rig.engine->customPresets().back(), curve);
    adapter.selectPreset(
        {{"kind", "custom"}, {"customId", QString::fromStdString(curve.id.string())}});
    EXPECT_EQ(rig.engine->activeSelection(), Selection::custom(curve.id));
    // Only sensorBinding is changed, to a name the engine rejects; the whole preset list is
    // compared to show nothing was stored.
    QVariantMap broken = EngineRecords::toVariant(curve);
    broken["sensorBinding"] = "Hottest Disk";
    refused.clear();
    const auto presetsBefore = rig.engine->customPresets();
    adapter.saveCustomPreset(broken);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(rig.engine->customPresets(), presetsBefore);

    // Settings change field by field; a wrong field is refused whole.
    adapter.updateMenuBarSettings({{"showRPM", true}, {"iconStyle", "fanBlades"}});
    EXPECT_TRUE(rig.engine->menuBarSettings().showRPM);
    EXPECT_EQ(rig.engine->menuBarSettings().iconStyle, MenuBarIconStyle::fanBlades);
    EXPECT_TRUE(rig.engine->menuBarSettings().showCPUTemp); // left as it was
    refused.clear();
    // One valid and one bad field together are refused as a whole, so showGPUTemp stays false.
    adapter.updateMenuBarSettings({{"showGPUTemp", true}, {"trioBottomStyle", "zigzag"}});
    EXPECT_EQ(refused.count(), 1);
    EXPECT_FALSE(rig.engine->menuBarSettings().showGPUTemp);

    adapter.setSelectedDashboardSection("sensors");
    EXPECT_EQ(rig.engine->selectedDashboardSection(), DashboardSection::sensors);
    refused.clear();
    adapter.setSelectedDashboardSection("garage");
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(rig.engine->selectedDashboardSection(), DashboardSection::sensors);

    // Setting a manual RPM switches the selection to manual fixed; manualRPM is keyed by the fan
    // id as a string.
    adapter.setManualRPM(0, 4000);
    EXPECT_EQ(rig.engine->activeSelection(), Selection::manualFixed());
    EXPECT_EQ(adapter.sliderRPM(0), 4000);
    EXPECT_EQ(adapter.manualRPM()["0"].toDouble(), 4000);

    adapter.deleteCustomPreset(QString::fromStdString(curve.id.string()));
    EXPECT_TRUE(std::none_of(rig.engine->customPresets().begin(), rig.engine->customPresets().end(),
                             [&](const CustomCurvePreset& p) { return p.id == curve.id; }));
}

TEST(EngineAdapter, AcknowledgeClearsTheWatchdogBanner) {
    Rig rig;
    EngineAdapter adapter(*rig.engine);
    const CustomCurvePreset curve = testing::testCurve();
    // A custom curve is made active so that the 96 °C reading trips the watchdog, which then
    // restores Auto cooling.
    rig.engine->saveCustomPreset(curve);
    rig.engine->selectPreset(Selection::custom(curve.id));
    rig.set("TC0P", 96);
    rig.engine->pollTelemetry(true);
    ASSERT_TRUE(adapter.isSafetyTripped());
    EXPECT_EQ(adapter.safetyMessage().toString(),
              "Thermal Watchdog: CPU hit 96.0\u00B0C! Restoring Auto cooling.");
    QSignalSpy tripped(&adapter, &EngineAdapter::isSafetyTrippedChanged);
    // Called by name through the meta-object, as QML would, so acknowledgeSafetyTrip must be
    // invokable; the change signal must fire exactly once.
    QMetaObject::invokeMethod(&adapter, "acknowledgeSafetyTrip");
    EXPECT_FALSE(adapter.isSafetyTripped());
    EXPECT_FALSE(adapter.safetyMessage().isValid());
    EXPECT_EQ(tripped.count(), 1);
}

TEST(EngineAdapter, TheTrioImageIsDrawnForTheAskedScheme) {
    Rig rig;
    EngineAdapter adapter(*rig.engine);
    // Both schemes at size 22 must give images of the same size that still differ.
    const QImage light = adapter.menuBarTrioImage(22, false);
    const QImage dark = adapter.menuBarTrioImage(22, true);
    ASSERT_FALSE(light.isNull());
    EXPECT_EQ(light.size(), dark.size());
    EXPECT_NE(light, dark);
}

} // namespace
} // namespace ventoral
