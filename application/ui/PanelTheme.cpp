/*
 * Turns a role's name into its ColorRole and gives the theme's colours for the current scheme.
 * setDark is the one place the scheme changes, and it notifies both the theme and its palette so
 * that bindings on either re-read.
 */
#include "application/ui/PanelTheme.h"

#include "application/ui/SymbolTable.h"

namespace ventoral {

namespace {
constexpr int roleCount = static_cast<int>(ColorRole::black) + 1;
}

std::optional<ColorRole> colorRoleFromName(std::string_view name) {
    for (int i = 0; i < roleCount; ++i) {
        if (rawValue(static_cast<ColorRole>(i)) == name) {
            return static_cast<ColorRole>(i);
        }
    }
    return std::nullopt;
}

void PanelTheme::setTrayPanelDark(bool dark) {
    if (dark != trayPanelDark_) {
        trayPanelDark_ = dark;
        emit changed();
    }
}

void PanelTheme::setDark(bool dark) {
    const ColorScheme scheme = dark ? ColorScheme::dark : ColorScheme::light;
    if (scheme != scheme_) {
        scheme_ = scheme;
        emit changed();
        // The palette's properties notify on its own signal, so without this they would keep the
        // old scheme's colours.
        emit palette_.changed();
    }
}

QColor PanelPalette::color(ColorRole role) const {
    return Palette::color(role, theme_.scheme());
}

QColor PanelTheme::windowColor() const {
    return dark() ? QColor(0x2a, 0x2b, 0x2f) : QColor(0xf3, 0xf3, 0xf5);
}

QColor PanelTheme::controlBackground() const {
    return dark() ? QColor(0x35, 0x36, 0x3a) : QColor(0xff, 0xff, 0xff);
}

QString PanelTheme::iconFontFamily() const {
    return QString::fromLatin1(SymbolTable::iconFontFamily);
}

QColor PanelTheme::fade(const QColor& color, double opacity) const {
    QColor c = color;
    // Opacity is clamped to 0..1, so alpha only falls: alpha 0.8 at opacity 0.5 gives 0.4, and at
    // opacity 2 it stays 0.8.
    c.setAlphaF(static_cast<float>(c.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return c;
}

QColor PanelTheme::role(const QString& name, double opacity) const {
    const auto found = colorRoleFromName(name.toStdString());
    // An unknown name yields an invalid QColor.
    return found ? Palette::color(RoleColor{*found, opacity}, scheme_) : QColor();
}

} // namespace ventoral
