/*
 * Drives FanPresetManager over an in-memory defaults store to pin how it loads, repairs, stores
 * and evaluates five documents: the custom preset list, the active selection, manual speeds,
 * menu-bar settings and per-fan assignments, each under its own key. Loading decodes each document
 * on its own. One that cannot be used is moved aside under a numbered name and reported once
 * through takeLoadProblems. The tests check that setters skip the write when the encoded document
 * is unchanged, and that a failed write still leaves memory updated without throwing. Two small
 * DefaultsStore subclasses model storage that cannot move a document aside or that refuses every
 * write.
 */
#include "core/presets/FanPresetManager.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace ventoral {
namespace {

using M = FanPresetManager;

// Each Store owns a fresh in-memory store. open builds a new manager on it, so a second open shows
// what was persisted rather than what an earlier manager holds in memory.
struct Store {
    std::shared_ptr<InMemoryDefaultsStore> defaults = std::make_shared<InMemoryDefaultsStore>();

    // Returns the marker <absent> for a key never written, so an absent document and an empty one
    // compare differently.
    std::string stored(const char* key) const { return defaults->data(key).value_or("<absent>"); }
    // Counts every setData on the key, including the ones a test makes itself.
    int writes(const char* key) const { return defaults->writeCount(key); }
    M open() const { return M(defaults); }
};

// Lists a preset's control-point temperatures in stored order, which lets tests check sorting.
std::vector<double> temperatures(const CustomCurvePreset& preset) {
    std::vector<double> out;
    for (const auto& p : preset.controlPoints) {
        out.push_back(p.temperature);
    }
    return out;
}

TEST(FanPresetManager, FirstLaunchSeedsAndWritesOnlyThePresetList) {
    Store store;
    M manager = store.open();
    auto presets = manager.customPresets();
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].name, "Gaming Performance");
    EXPECT_EQ(presets[0].sensorBinding, TargetSensorBinding::gpuPeak);
    // The seed is fixed: the first preset has points at 45, 65, 78 and 88 degrees with 60 percent
    // at the second, and the second preset ends at 100 percent.
    EXPECT_EQ(temperatures(presets[0]), (std::vector<double>{45, 65, 78, 88}));
    EXPECT_EQ(presets[0].controlPoints[1].rpmPercentage, 60);
    EXPECT_EQ(presets[1].name, "Studio Recording");
    EXPECT_EQ(presets[1].sensorBinding, TargetSensorBinding::cpuAverage);
    EXPECT_EQ(presets[1].controlPoints[3].rpmPercentage, 100);
    EXPECT_TRUE(presets[0].isLinked && presets[1].isLinked);
    EXPECT_NE(presets[0].id, presets[1].id);

    // There is exactly one write, the seeded list. The other three keys stay unwritten, so their
    // defaults exist only in memory.
    EXPECT_EQ(store.writes(M::userDefaultsKey), 1);
    EXPECT_EQ(customCurvePresetsFromJson(Json::parse(store.stored(M::userDefaultsKey))), presets);
    EXPECT_EQ(store.writes(M::activePresetKey), 0);
    EXPECT_EQ(store.writes(M::manualRPMKey), 0);
    EXPECT_EQ(store.writes(M::menuBarDisplayKey), 0);

    EXPECT_EQ(manager.activeSelection(),
              ActivePresetSelection::builtin(BuiltinPresetType::automatic));
    EXPECT_TRUE(manager.savedManualRPM().empty());
    EXPECT_EQ(manager.menuBarSettings(), MenuBarDisplaySettings{});
}

TEST(FanPresetManager, EachDocumentFallsBackOnItsOwn) {
    Store store;
    // Each key gets different content, showing that one document's state does not decide
    // another's.
    store.defaults->setData(M::userDefaultsKey, "[]");
    store.defaults->setData(M::manualRPMKey, R"({"0":2000,"1":1800.5})");
    store.defaults->setData(M::menuBarDisplayKey, R"({"trioBottomStyle":"stars"})");
    store.defaults->setData(M::activePresetKey, R"({"builtin":{"_0":"Turbo"}})");
    M manager = store.open();
    EXPECT_TRUE(manager.customPresets().empty()); // an empty list is not reseeded
    // That single write is the test's own setData: the empty list is taken as stored, not reseeded
    // or rewritten.
    EXPECT_EQ(store.writes(M::userDefaultsKey), 1);
    EXPECT_EQ(manager.savedManualRPM(), (ManualRPMMap{{0, 2000}, {1, 1800.5f}}));
    // An unknown style name makes the menu-bar document fall back to defaults, while the other
    // three documents decode.
    EXPECT_EQ(manager.menuBarSettings(), MenuBarDisplaySettings{});
    EXPECT_EQ(manager.activeSelection(), ActivePresetSelection::builtin(BuiltinPresetType::turbo));
}

TEST(FanPresetManager, HostileDocumentsFallBackWithoutTouchingOthers) {
    // The inputs cover empty and truncated text, wrong top-level types, nesting 100000 levels
    // deep, invalid UTF-8, numbers beyond double range, control bytes, and a preset that has
    // nothing but its id. Every key receives the same bytes.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string badUtf8 = "[{\"id\":\"x\",\"name\":\"\xff\xfe\"}]";
    const std::vector<std::string> hostile{"",
                                           "[{\"id\":",
                                           "{}",
                                           "null",
                                           "\"text\"",
                                           deep,
                                           badUtf8,
                                           "[1e999]",
                                           "{\"0\":1e999}",
                                           std::string("\x00\x01", 2),
                                           "[{\"id\":\"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\"}]"};
    for (const auto& bytes : hostile) {
        Store store;
        for (const char* key :
             {M::userDefaultsKey, M::activePresetKey, M::manualRPMKey, M::menuBarDisplayKey}) {
            store.defaults->setData(key, bytes);
        }
        M manager = store.open();
        EXPECT_EQ(manager.customPresets().size(), 2u) << bytes.substr(0, 40);
        EXPECT_EQ(manager.activeSelection(),
                  ActivePresetSelection::builtin(BuiltinPresetType::automatic));
        EXPECT_TRUE(manager.savedManualRPM().empty());
        EXPECT_EQ(manager.menuBarSettings(), MenuBarDisplaySettings{});
        // No document is lost: one that decodes stays, one that does not is kept under a name
        // of its own before anything is written. Only the preset list is written anew.
        auto keptAside = [&](const char* key) {
            // A set-aside name is the key plus .unusable- and a number; the first four numbers are
            // searched.
            for (int n = 1; n <= 4; ++n) {
                if (store.defaults->data(std::string(key) + ".unusable-" + std::to_string(n)) ==
                    bytes) {
                    return true;
                }
            }
            return false;
        };
        // Seeding writes over the preset key, so the preset list must have been moved aside first,
        // and the stored value must differ afterwards.
        EXPECT_TRUE(keptAside(M::userDefaultsKey)) << bytes.substr(0, 40);
        EXPECT_NE(store.stored(M::userDefaultsKey), bytes);
        std::size_t setAside = 1;
        // For the other keys the same bytes may happen to decode and stay in place, or fail and be
        // moved aside. Either way the original bytes survive.
        for (const char* key : {M::manualRPMKey, M::menuBarDisplayKey, M::activePresetKey}) {
            const bool aside = keptAside(key);
            EXPECT_TRUE(aside || store.stored(key) == bytes) << key << " " << bytes.substr(0, 40);
            setAside += aside ? 1 : 0;
        }
        // There is one load problem per document set aside: the preset list plus each other key
        // that was moved.
        EXPECT_EQ(manager.takeLoadProblems().size(), setAside) << bytes.substr(0, 40);
    }
}

TEST(FanPresetManager, ADocumentThatCannotBeUsedIsKeptAndTheUserTold) {
    struct Case {
        const char* name;
        std::function<void(InMemoryDefaultsStore&)> prepare;
        std::vector<std::string> problems;
    };
    // Messages are matched as prefixes, so the truncated case checks only the start of the text.
    // An absent document is not a problem and yields no message.
    const Case cases[] = {
        {"unreadable",
         [](auto& s) { s.makeUnusable(M::userDefaultsKey, "cannot be read: Permission denied"); },
         {"Your saved custom presets could not be used (cannot be read: Permission denied). The "
          "file was kept as com.tesvane.customPresets.v1.unusable-1; the defaults are used "
          "instead."}},
        {"truncated",
         [](auto& s) { s.setData(M::manualRPMKey, R"({"0":)"); },
         {"Your saved manual fan speeds could not be used (malformed JSON: "}},
        {"absent", [](auto&) {}, {}},
    };
    for (const auto& c : cases) {
        Store store;
        c.prepare(*store.defaults);
        M manager = store.open();
        const auto problems = manager.takeLoadProblems();
        ASSERT_EQ(problems.size(), c.problems.size()) << c.name;
        for (std::size_t i = 0; i < problems.size(); ++i) {
            // rfind with position 0 can only match at the start, so this is a starts-with check.
            EXPECT_EQ(problems[i].rfind(c.problems[i], 0), 0u) << problems[i];
        }
        EXPECT_TRUE(manager.takeLoadProblems().empty()) << c.name; // told once
        // Reopening after the document was moved finds nothing left to report, so the problem is
        // raised only on the load that moved it.
        store.open();
        EXPECT_TRUE(store.open().takeLoadProblems().empty()) << c.name; // set aside once
    }

    // A document that cannot even be moved aside is left as it is, and nothing is written.
    class StuckStore final : public DefaultsStore {
    public:
        // Every key reads as unusable, and setAside always fails, so no document can be moved out
        // of the way.
        StoredValue read(std::string_view) const override {
            return {StoredValue::State::unusable, {}, "is not a regular file"};
        }
        bool setData(std::string_view, std::string_view) override {
            ++writes;
            return true;
        }
        std::optional<std::string> setAside(std::string_view) override { return std::nullopt; }
        int writes = 0;
    };
    auto stuck = std::make_shared<StuckStore>();
    M manager(stuck);
    EXPECT_EQ(manager.customPresets().size(), 2u); // in memory only
    // Because nothing could be moved aside, the manager writes nothing: the unusable documents
    // stay in place and the seeded presets live only in memory.
    EXPECT_EQ(stuck->writes, 0);
    EXPECT_EQ(manager.takeLoadProblems().front(),
              "Your saved custom presets could not be used (is not a regular file) and could not "
              "be moved aside; it is left untouched.");
}

TEST(FanPresetManager, ManualSpeedsDecodeRules) {
    struct Case {
        const char* text;
        ManualRPMMap expected;
    };
    // Keys are decimal fan indexes. A leading plus is accepted, and indexes outside 0 to 15 are
    // dropped one by one. The value 1e39 lies beyond float range. A non-numeric or space-prefixed
    // key, a string speed, an index too large for an integer, a float-overflowing speed and a
    // top-level array each give an empty map.
    const Case cases[] = {
        {R"({"0":2000,"1":1800.5})", {{0, 2000}, {1, 1800.5f}}},
        {R"({"+2":3000})", {{2, 3000}}},
        {R"({"-1":3000,"15":2500,"16":3000})", {{15, 2500}}}, // sixteen fans: 0 to 15
        {R"({"fan0":2000})", {}},
        {R"({"0":"2000"})", {}},
        {R"({"0":1e39})", {}},
        {R"({" 1":2000})", {}},
        {R"({"99999999999999999999":2000})", {}},
        {R"([2000])", {}},
    };
    for (const auto& c : cases) {
        Store store;
        store.defaults->setData(M::manualRPMKey, c.text);
        EXPECT_EQ(store.open().savedManualRPM(), c.expected) << c.text;
    }
}

TEST(FanPresetManager, SelectionNamingAMissingPresetLoadsAsAuto) {
    Store store;
    // The id names no preset in the seeded list.
    const std::string stored = R"({"custom":{"_0":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}})";
    store.defaults->setData(M::activePresetKey, stored);
    M manager = store.open();
    EXPECT_EQ(manager.activeSelection(),
              ActivePresetSelection::builtin(BuiltinPresetType::automatic));
    // The fallback to automatic leaves the stored selection untouched.
    EXPECT_EQ(store.stored(M::activePresetKey), stored);

    auto id = manager.customPresets()[1].id;
    store.defaults->setData(M::activePresetKey, toJson(ActivePresetSelection::custom(id)).dump());
    // loadPresets rereads the store, so the valid selection written directly is picked up without
    // a new manager.
    manager.loadPresets();
    EXPECT_EQ(manager.activeSelection(), ActivePresetSelection::custom(id));
}

TEST(FanPresetManager, SavePresetReplacesInPlaceOrAppendsAndSorts) {
    Store store;
    M manager = store.open();
    auto first = manager.customPresets()[0];
    first.name = "Renamed";
    // Points given out of order, 90 then 30, come back sorted by temperature.
    first.controlPoints = {CurveControlPoint(Uuid::random(), 90, 100),
                           CurveControlPoint(Uuid::random(), 30, 10)};
    manager.savePreset(first);
    auto presets = manager.customPresets();
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].name, "Renamed");
    EXPECT_EQ(temperatures(presets[0]), (std::vector<double>{30, 90}));

    CustomCurvePreset added(Uuid::random(), "New", TargetSensorBinding::ane, {}, false);
    manager.savePreset(added);
    presets = manager.customPresets();
    ASSERT_EQ(presets.size(), 3u);
    // A preset with an unknown id is appended at the end, and an empty point list is accepted.
    EXPECT_EQ(presets[2], added);
    // Three writes: the seed plus one per save.
    EXPECT_EQ(store.writes(M::userDefaultsKey), 3);
    EXPECT_EQ(customCurvePresetsFromJson(Json::parse(store.stored(M::userDefaultsKey))), presets);
}

TEST(FanPresetManager, DeletePresetResetsAnActiveSelectionNamingIt) {
    Store store;
    M manager = store.open();
    auto id = manager.customPresets()[0].id;
    manager.setActiveSelection(ActivePresetSelection::custom(id));
    manager.deletePreset(id);
    EXPECT_EQ(manager.customPresets().size(), 1u);
    EXPECT_EQ(manager.activeSelection(),
              ActivePresetSelection::builtin(BuiltinPresetType::automatic));
    // Deleting the active preset resets the selection to automatic and writes it.
    EXPECT_EQ(store.stored(M::activePresetKey), R"j({"builtin":{"_0":"Auto (System)"}})j");

    int before = store.writes(M::userDefaultsKey);
    int selectionWrites = store.writes(M::activePresetKey);
    manager.deletePreset(Uuid::random()); // nothing removed: still written
    // The list is written even though nothing matched, but the selection is not, since it did not
    // name that id.
    EXPECT_EQ(store.writes(M::userDefaultsKey), before + 1);
    EXPECT_EQ(store.writes(M::activePresetKey), selectionWrites);
}

TEST(FanPresetManager, FanPresetsAreStoredReadAndForgottenWithTheirCurve) {
    Store store;
    const std::string nct = "/devices/platform/nct6775.2592:nct6798:fan2";
    const std::string gpu = "/devices/pci0000:00/0000:03:00.0:amdgpu:fan1";
    Uuid curve;
    {
        M manager = store.open();
        curve = manager.customPresets()[0].id;
        EXPECT_EQ(store.stored(M::fanPresetsKey), "<absent>"); // nothing until one is set
        manager.setFanAssignment(nct, FanAssignment{ActivePresetSelection::custom(curve), 0});
        // A default-constructed assignment is stored as well.
        manager.setFanAssignment(gpu, FanAssignment{});
        manager.setFanAssignment("2", FanAssignment::manual(1500));
        // Writes are counted from here. Repeating an identical assignment, clearing a fan that has
        // none, and refusing unreadable speeds must all add no write.
        const int writes = store.writes(M::fanPresetsKey);
        manager.setFanAssignment("2", FanAssignment::manual(1500));
        manager.setFanAssignment("7", std::nullopt);
        // A speed it could not read back is refused rather than stored.
        manager.setFanAssignment("3", FanAssignment::manual(-1));
        manager.setFanAssignment("3", FanAssignment::manual(std::nanf("")));
        EXPECT_EQ(store.writes(M::fanPresetsKey), writes); // nothing changed
    }
    M reopened = store.open();
    EXPECT_EQ(reopened.fanAssignments().size(), 3u);
    EXPECT_EQ(reopened.fanAssignments().at(nct).selection, ActivePresetSelection::custom(curve));
    // The other documents are as an older version wrote them.
    EXPECT_EQ(store.stored(M::activePresetKey), "<absent>");

    // Deleting a curve drops every fan assignment that named it and persists the change, as the
    // fresh manager's count of 2 shows.
    reopened.deletePreset(curve);
    EXPECT_EQ(reopened.fanAssignments().count(nct), 0u);
    EXPECT_EQ(store.open().fanAssignments().size(), 2u);

    reopened.setFanAssignment("2", std::nullopt);
    reopened.setFanAssignment(gpu, std::nullopt);
    // Clearing the last assignments stores an empty object, not an absent key.
    EXPECT_EQ(store.stored(M::fanPresetsKey), "{}");
}

TEST(FanPresetManager, FanPresetsThatCannotBeUsedAreSetAsideOrDropped) {
    Store store;
    // An unknown built-in name makes the whole assignment document unusable, so it is set aside
    // and reported.
    store.defaults->setData(M::fanPresetsKey, R"({"0":{"builtin":{"_0":"Loud"}}})");
    M manager = store.open();
    EXPECT_TRUE(manager.fanAssignments().empty());
    const auto problems = manager.takeLoadProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("Your saved fan presets could not be used", 0), 0u) << problems[0];
    EXPECT_EQ(manager.customPresets().size(), 2u); // the other documents are unaffected

    // One that names a curve no longer there follows the active selection, unwritten.
    Store other;
    // A random id matches no preset. That entry is dropped in memory while fan 1's max entry
    // stays, and the stored text keeps both entries.
    const std::string stored = R"j({"0":{"custom":{"_0":")j" + Uuid::random().string() +
                               R"j("}},"1":{"builtin":{"_0":"Max (Full Blast)"}}})j";
    other.defaults->setData(M::fanPresetsKey, stored);
    M kept = other.open();
    EXPECT_EQ(kept.fanAssignments(),
              (FanAssignments{{"1", {ActivePresetSelection::builtin(BuiltinPresetType::max), 0}}}));
    EXPECT_EQ(other.stored(M::fanPresetsKey), stored);
}

TEST(FanPresetManager, WritesOnlyOnChange) {
    Store store;
    M manager = store.open();
    // Choosing the selection already in force, automatic by default, writes nothing.
    manager.setActiveSelection(ActivePresetSelection::builtin(BuiltinPresetType::automatic));
    EXPECT_EQ(store.writes(M::activePresetKey), 0);
    manager.setActiveSelection(ActivePresetSelection::manualFixed());
    manager.setActiveSelection(ActivePresetSelection::manualFixed());
    EXPECT_EQ(store.writes(M::activePresetKey), 1);
    EXPECT_EQ(store.stored(M::activePresetKey), R"({"manualFixed":{}})");

    // Non-finite speeds are dropped before encoding, so only fan 0 is stored.
    manager.saveManualRPM({{0, 2000}, {1, std::numeric_limits<float>::quiet_NaN()}});
    EXPECT_EQ(store.stored(M::manualRPMKey), R"({"0":2000})");
    // With infinity dropped, this encodes to the same text as before, so no second write happens.
    manager.saveManualRPM({{0, 2000}, {2, std::numeric_limits<float>::infinity()}});
    EXPECT_EQ(store.writes(M::manualRPMKey), 1);

    // Saving settings equal to those in force writes nothing.
    manager.saveMenuBarSettings(MenuBarDisplaySettings{});
    EXPECT_EQ(store.writes(M::menuBarDisplayKey), 0);
}

TEST(FanPresetManager, MenuBarSettingsAreSanitizedOnSaveAndLoad) {
    Store store;
    // With these three hidden, the manager turns the icon back on, both in memory and in what it
    // stores.
    MenuBarDisplaySettings hidden;
    hidden.showIcon = false;
    hidden.showPercentage = false;
    hidden.showCPUTemp = false;
    M manager = store.open();
    manager.saveMenuBarSettings(hidden);
    EXPECT_TRUE(manager.menuBarSettings().showIcon);
    EXPECT_TRUE(
        menuBarDisplaySettingsFromJson(Json::parse(store.stored(M::menuBarDisplayKey))).showIcon);

    // When the same settings are written directly to the store, loading repairs them in memory but
    // does not write them back.
    store.defaults->setData(M::menuBarDisplayKey, toJson(hidden).dump());
    manager.loadPresets();
    EXPECT_TRUE(manager.menuBarSettings().showIcon);
    EXPECT_EQ(store.stored(M::menuBarDisplayKey), toJson(hidden).dump()); // repaired in memory only
}

TEST(FanPresetManager, EvaluateUsesTheStoredStateUnlessGiven) {
    Store store;
    M manager = store.open();
    // The leading 3 matches the key of the manual speed saved below, and 6000 is what the max
    // selection yields for this fan.
    FanInfo fan{3, "Fan", 0, 1200, 6000, 2000, FanMode::automatic, false};
    TelemetrySnapshot snapshot;
    // The default selection is automatic, which leaves the fan in automatic mode.
    EXPECT_EQ(manager.evaluateTargetRPM(fan, snapshot).mode, FanMode::automatic);
    manager.saveManualRPM({{3, 4000}});
    manager.setActiveSelection(ActivePresetSelection::manualFixed());
    // Manual fixed with no speed given uses the saved speed for this fan, 4000. An explicit 5000
    // overrides that, and an explicit selection overrides the stored one, with max giving 6000.
    EXPECT_EQ(manager.evaluateTargetRPM(fan, snapshot), (TargetEvaluation{4000, FanMode::manual}));
    EXPECT_EQ(manager.evaluateTargetRPM(fan, snapshot, 5000.0f),
              (TargetEvaluation{5000, FanMode::manual}));
    EXPECT_EQ(manager.evaluateTargetRPM(fan, snapshot, std::nullopt,
                                        ActivePresetSelection::builtin(BuiltinPresetType::max)),
              (TargetEvaluation{6000, FanMode::manual}));
}

TEST(FanPresetManager, ConcurrentSavesLeaveAConsistentStore) {
    Store store;
    M manager = store.open();
    std::vector<std::thread> threads;
    // Four threads each add 50 presets and write their own manual speed while evaluating, so the
    // final list holds 200 plus the 2 seeded presets.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                manager.savePreset(CustomCurvePreset(
                    Uuid::random(), "T" + std::to_string(t), TargetSensorBinding::cpuAverage,
                    {CurveControlPoint(Uuid::random(), 50, i)}, false));
                manager.saveManualRPM({{t, static_cast<float>(1000 + i)}});
                FanInfo fan{t, "F", 0, 1000, 5000, 0, FanMode::automatic, false};
                (void)manager.evaluateTargetRPM(fan, TelemetrySnapshot{});
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(manager.customPresets().size(), 2u + 200u);
    // A fresh manager on the same store must read back exactly what the shared one holds, so no
    // save was lost between memory and store.
    M reopened = store.open();
    EXPECT_EQ(reopened.customPresets(), manager.customPresets());
    EXPECT_EQ(reopened.savedManualRPM(), manager.savedManualRPM());
}

TEST(FanPresetManager, AFailedStoreWriteLeavesMemoryChangedAndDoesNotThrow) {
    // Every read returns an empty value, every write fails and nothing can be set aside.
    class RefusingStore final : public DefaultsStore {
    public:
        StoredValue read(std::string_view) const override { return {}; }
        bool setData(std::string_view, std::string_view) override { return false; }
        std::optional<std::string> setAside(std::string_view) override { return std::nullopt; }
    };
    M manager(std::make_shared<RefusingStore>());
    // Seeding still takes effect in memory even though its write failed.
    EXPECT_EQ(manager.customPresets().size(), 2u);
    manager.setActiveSelection(ActivePresetSelection::manualFixed());
    EXPECT_EQ(manager.activeSelection(), ActivePresetSelection::manualFixed());
}

TEST(FanPresetManager, AnUnencodablePresetKeepsTheStoredList) {
    Store store;
    M manager = store.open();
    const std::string before = store.stored(M::userDefaultsKey);
    auto preset = manager.customPresets()[0];
    // A NaN temperature, and then an invalid UTF-8 name, make the preset unencodable. savePreset
    // must not throw, and the stored list keeps its earlier text.
    preset.controlPoints[0].temperature = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NO_THROW(manager.savePreset(preset));
    preset.name = "\xff";
    EXPECT_NO_THROW(manager.savePreset(preset));
    EXPECT_EQ(store.stored(M::userDefaultsKey), before);
}

} // namespace
} // namespace ventoral
