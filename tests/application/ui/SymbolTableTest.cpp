/*
 * Checks that SymbolTable has a glyph for every symbol name the app uses, gathered two ways: from
 * the QML views' text and from the records the presenters build. A third test reads the installed
 * Material Design icon font's name list. It ties each font-backed entry to the codepoint the font
 * gives that name and each drawn entry to an existing drawing.
 */
#include "application/ui/SymbolTable.h"

#include "application/menubar/SymbolGlyphs.h"
#include "application/ui/DashboardPresenter.h"
#include "core/power/BatteryStateSnapshot.h"
#include "core/presets/PresetModel.h"
#include "core/telemetry/DashboardSection.h"
#include "core/telemetry/ThermalSensor.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace ventoral {
namespace {

// Every symbol name the records hand to the panels.
std::set<std::string> recordSymbols() {
    std::set<std::string> names;
    for (bool present : {false, true}) {
        for (bool charging : {false, true}) {
            for (int percent = 0; percent <= 100; ++percent) {
                // Walking every percent, presence and charging state reaches every battery symbol
                // the snapshot can pick; external power is set to follow charging.
                BatteryStateSnapshot b(present, percent, charging, false, charging, false,
                                       std::nullopt, BatteryChargeTimeState::unavailable());
                names.insert(b.symbolName());
            }
        }
    }
    for (BuiltinPresetType type : allBuiltinPresetTypes) {
        names.insert(std::string(iconName(type)));
    }
    for (TargetSensorBinding binding : allTargetSensorBindings) {
        names.insert(std::string(iconName(binding)));
    }
    for (DashboardSection section : allDashboardSections) {
        names.insert(std::string(iconName(section)));
    }
    for (SensorCategory category :
         {SensorCategory::cpu, SensorCategory::gpu, SensorCategory::ane, SensorCategory::system,
          SensorCategory::battery, SensorCategory::storage}) {
        names.insert(std::string(iconName(category)));
    }
    for (bool simulated : {false, true}) {
        names.insert(Dashboard::hardwareFooter(simulated, 1, true, PrivilegedWriteMode::directRoot)
                         .buttonSymbol);
    }
    // presetPills, overviewGauges and sensorChips are called with throwaway inputs; only the
    // symbols of what they return are kept.
    for (const auto& pill : Dashboard::presetPills(
             ActivePresetSelection::manualFixed(),
             {CustomCurvePreset(Uuid(), "c", TargetSensorBinding::ane, {}, true)})) {
        names.insert(pill.symbol);
    }
    for (const auto& gauge : Dashboard::overviewGauges(0, 0, true, 0, true, 0, true)) {
        names.insert(gauge.symbol);
    }
    names.insert(Dashboard::sensorChips({}, std::nullopt).front().symbol);
    return names;
}

// Every symbol the views name in their own text, in every view.
TEST(SymbolTable, EveryNameTheViewsWriteHasAGlyph) {
    const std::filesystem::path folder =
        std::filesystem::path(VENTORAL_SOURCE_DIR) / "application/qml/views";
    // Matches a quoted lower-case dotted name after any of five property names that take a symbol,
    // such as icon or systemName.
    const std::regex named(
        R"re((?:name|symbol|systemName|icon|leadingSymbol)\s*:\s*"([a-z0-9.]+)")re");
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".qml") {
            continue;
        }
        const std::string view = entry.path().filename().string();
        std::ifstream file(entry.path());
        ASSERT_TRUE(file) << view;
        std::stringstream text;
        text << file.rdbuf();
        const std::string source = text.str();
        for (auto it = std::sregex_iterator(source.begin(), source.end(), named);
             it != std::sregex_iterator(); ++it) {
            ++found;
            EXPECT_TRUE(SymbolTable::glyph((*it)[1].str())) << view << ": " << (*it)[1];
        }
    }
    // Requiring at least 20 matches makes a moved folder, or a regex that stops matching, fail
    // instead of passing with nothing checked.
    EXPECT_GE(found, 20);
}

TEST(SymbolTable, EveryNameTheRecordsUseHasAGlyph) {
    const auto names = recordSymbols();
    EXPECT_GE(names.size(), 15u);
    for (const std::string& name : names) {
        EXPECT_TRUE(SymbolTable::glyph(name)) << name;
    }
    EXPECT_FALSE(SymbolTable::glyph("no.such.symbol"));
    EXPECT_FALSE(SymbolTable::glyph(""));
}

// The table's codepoints are the installed font's, by the font's own names.
TEST(SymbolTable, CodepointsAreTheInstalledFontsAndDrawingsExist) {
    // Reads the font's SCSS variable list from its Debian package path; the test stops there when
    // the package is missing.
    std::ifstream in("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss");
    ASSERT_TRUE(in) << "Debian's fonts-material-design-icons-iconfont is not installed";
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, char16_t> fontCodepoints;
    const std::string body = text.str();
    // Each match captures an icon name and four hex digits, which stoi reads in base 16 into a
    // UTF-16 codepoint.
    const std::regex entry("\"([a-z0-9_]+)\":\\s*([0-9a-f]{4})");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), entry);
         it != std::sregex_iterator(); ++it) {
        fontCodepoints[(*it)[1]] = static_cast<char16_t>(std::stoi((*it)[2], nullptr, 16));
    }
    // More than 1000 names shows that the file was parsed, not just opened.
    ASSERT_GT(fontCodepoints.size(), 1000u);
    for (std::string_view name : SymbolTable::names()) {
        const auto glyph = SymbolTable::glyph(name);
        ASSERT_TRUE(glyph) << name;
        // Drawn entries have no codepoint to compare; they only need a drawing of that name.
        if (glyph->source == SymbolGlyph::Source::drawing) {
            EXPECT_TRUE(hasSymbol(glyph->drawing)) << name;
            continue;
        }
        const auto found = fontCodepoints.find(std::string(glyph->iconName));
        ASSERT_NE(found, fontCodepoints.end()) << name << " → " << glyph->iconName;
        EXPECT_EQ(found->second, glyph->codepoint) << name;
    }
    // The maker's logo is never drawn, and the fan, plug and bolt are the project's own.
    EXPECT_EQ(SymbolTable::glyph("apple.logo")->iconName, "auto_mode");
    // These names must come from the project's drawings, not from the font.
    for (const char* own : {"fanblades.fill", "powerplug.fill", "powerplug", "bolt.fill"}) {
        EXPECT_EQ(SymbolTable::glyph(own)->source, SymbolGlyph::Source::drawing) << own;
    }
}

} // namespace
} // namespace ventoral
