#pragma once

#include "application/ui/Palette.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace ventoral {

// The panels' colours in the scheme they are drawn for. Views read `palette` (role name →
// colour), so that every colour binding follows a change of scheme.
class PanelTheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(QVariantMap palette READ palette NOTIFY changed)
    Q_PROPERTY(QColor windowColor READ windowColor NOTIFY changed)
    Q_PROPERTY(QColor controlBackground READ controlBackground NOTIFY changed)
    Q_PROPERTY(QColor separator READ separator NOTIFY changed)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)

public:
    explicit PanelTheme(QObject* parent = nullptr) : QObject(parent) {}

    bool dark() const { return scheme_ == ColorScheme::dark; }
    void setDark(bool dark);
    ColorScheme scheme() const { return scheme_; }
    QVariantMap palette() const;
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
};

// The role named `name`, if there is one.
std::optional<ColorRole> colorRoleFromName(std::string_view name);

} // namespace ventoral
