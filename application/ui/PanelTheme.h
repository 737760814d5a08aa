#pragma once

#include "application/ui/Palette.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace ventoral {

class PanelTheme;

// Each role's colour in the theme's scheme, by the role's name (`Theme.palette.secondary`). An
// object, not a map: a binding reads the one colour it shows instead of a copy of all of them.
class PanelPalette : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor blue READ blue NOTIFY changed)
    Q_PROPERTY(QColor teal READ teal NOTIFY changed)
    Q_PROPERTY(QColor indigo READ indigo NOTIFY changed)
    Q_PROPERTY(QColor orange READ orange NOTIFY changed)
    Q_PROPERTY(QColor green READ green NOTIFY changed)
    Q_PROPERTY(QColor red READ red NOTIFY changed)
    Q_PROPERTY(QColor yellow READ yellow NOTIFY changed)
    Q_PROPERTY(QColor cyan READ cyan NOTIFY changed)
    Q_PROPERTY(QColor purple READ purple NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor white READ white NOTIFY changed)
    Q_PROPERTY(QColor black READ black NOTIFY changed)

public:
    explicit PanelPalette(const PanelTheme& theme) : theme_(theme) {}

    QColor color(ColorRole role) const;
    QColor blue() const { return color(ColorRole::blue); }
    QColor teal() const { return color(ColorRole::teal); }
    QColor indigo() const { return color(ColorRole::indigo); }
    QColor orange() const { return color(ColorRole::orange); }
    QColor green() const { return color(ColorRole::green); }
    QColor red() const { return color(ColorRole::red); }
    QColor yellow() const { return color(ColorRole::yellow); }
    QColor cyan() const { return color(ColorRole::cyan); }
    QColor purple() const { return color(ColorRole::purple); }
    QColor primary() const { return color(ColorRole::primary); }
    QColor secondary() const { return color(ColorRole::secondary); }
    QColor tertiary() const { return color(ColorRole::tertiary); }
    QColor accent() const { return color(ColorRole::accent); }
    QColor white() const { return color(ColorRole::white); }
    QColor black() const { return color(ColorRole::black); }

signals:
    void changed();

private:
    const PanelTheme& theme_;
};

// The panels' colours in the scheme they are drawn for. Views read `palette`, so that every
// colour binding follows a change of scheme.
class PanelTheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(ventoral::PanelPalette* palette READ palette CONSTANT)
    Q_PROPERTY(QColor windowColor READ windowColor NOTIFY changed)
    Q_PROPERTY(QColor controlBackground READ controlBackground NOTIFY changed)
    Q_PROPERTY(QColor separator READ separator NOTIFY changed)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)

public:
    explicit PanelTheme(QObject* parent = nullptr) : QObject(parent) {}

    bool dark() const { return scheme_ == ColorScheme::dark; }
    void setDark(bool dark);
    // The panel the tray item sits on, as detected: dark unless told otherwise.
    bool trayPanelDark() const { return trayPanelDark_; }
    void setTrayPanelDark(bool dark);
    ColorScheme scheme() const { return scheme_; }
    PanelPalette* palette() { return &palette_; }
    // The material behind the panels, and the grouped cards' background.
    QColor windowColor() const;
    QColor controlBackground() const;
    QColor separator() const { return Palette::color(Palette::separator, scheme_); }
    QString iconFontFamily() const;

    // `color` with its alpha multiplied by `opacity`.
    Q_INVOKABLE QColor fade(const QColor& color, double opacity) const;
    // A named colour (see ColorRole) at an opacity in this scheme.
    Q_INVOKABLE QColor role(const QString& name, double opacity = 1.0) const;

signals:
    void changed();

private:
    ColorScheme scheme_ = ColorScheme::light;
    bool trayPanelDark_ = true;
    PanelPalette palette_{*this};
};

// The role named `name`, if there is one.
std::optional<ColorRole> colorRoleFromName(std::string_view name);

} // namespace ventoral
