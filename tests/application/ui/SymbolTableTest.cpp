#include "application/ui/SymbolTable.h"

#include "application/menubar/SymbolGlyphs.h"
#include "core/power/BatteryStateSnapshot.h"
#include "core/presets/PresetModel.h"
#include "core/telemetry/DashboardSection.h"
#include "core/telemetry/ThermalSensor.h"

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
    return names;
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
    std::ifstream in("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss");
    ASSERT_TRUE(in) << "Debian's fonts-material-design-icons-iconfont is not installed";
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, char16_t> fontCodepoints;
    const std::string body = text.str();
    const std::regex entry("\"([a-z0-9_]+)\":\\s*([0-9a-f]{4})");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), entry);
         it != std::sregex_iterator(); ++it) {
        fontCodepoints[(*it)[1]] = static_cast<char16_t>(std::stoi((*it)[2], nullptr, 16));
    }
    ASSERT_GT(fontCodepoints.size(), 1000u);
    for (std::string_view name : SymbolTable::names()) {
        const auto glyph = SymbolTable::glyph(name);
        ASSERT_TRUE(glyph) << name;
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
    for (const char* own : {"fanblades.fill", "powerplug.fill", "powerplug", "bolt.fill"}) {
        EXPECT_EQ(SymbolTable::glyph(own)->source, SymbolGlyph::Source::drawing) << own;
    }
}

} // namespace
} // namespace ventoral
