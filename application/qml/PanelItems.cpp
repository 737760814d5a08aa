/*
 * Paints the panels' QML items with QPainter. Each paint() reads only the item's own properties,
 * and most take their geometry and colours from presenter and layout classes and from Palette for
 * the light or dark scheme. Most constructors tie the changed signal to update(), so setting any
 * property repaints. AppIcon works differently: on changed or a size change it resolves its icon
 * into a cached image, and paint only draws that image. The name lookup AppIcon uses is one static
 * function shared by every instance and replaced through setLookup.
 */
#include "application/qml/PanelItems.h"

#include "application/qml/PanelItemSupport.h"
#include "application/ui/CapsuleSliderPresenter.h"
#include "application/ui/CurveEditorPresenter.h"
#include "application/ui/EngineRecords.h"
#include "application/ui/PowerFlowLayout.h"
#include "application/ui/PowerHistoryChartLayout.h"
#include "application/ui/SymbolTable.h"
#include "application/ui/ThermalGaugePresenter.h"

#include <QConicalGradient>
#include <QCoreApplication>
#include <QFont>
#include <QGlyphRun>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QRawFont>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

namespace ventoral {

using PanelItemSupport::drawSymbolNamed;
using PanelItemSupport::repaintOnChange;
using PanelItemSupport::schemeOf;

GaugeDial::GaugeDial(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    repaintOnChange(this);
}

void GaugeDial::paint(QPainter* painter) {
    // The dial is a circle in the item's smaller side, centred. A zero-size item draws nothing.
    const double side = std::min(width(), height());
    if (side <= 0) {
        return;
    }
    // The presenter gives the colours and widths; the fraction is the animated one.
    const ThermalGauge g = ThermalGaugePresenter::gauge(temperature_, 0, 1, side, schemeOf(dark_));
    const double stroke = g.strokeWidth;
    // Inset by half the stroke so the stroke stays inside the square. For example, width 200,
    // height 120 and stroke 10 give side 120 and a ring at (45, 5), 110 by 110.
    const QRectF ring((width() - side) / 2 + stroke / 2, (height() - side) / 2 + stroke / 2,
                      side - stroke, side - stroke);
    painter->setRenderHint(QPainter::Antialiasing);
    // Angles run clockwise from three o'clock; the dial is turned so its opening faces down.
    const double startDegrees = ThermalGauge::trimStart * 360 + ThermalGauge::rotationDegrees;
    // Qt measures drawArc angles in sixteenths of a degree, counter-clockwise. Both angles are
    // negated so the arc runs clockwise from its start for sweep degrees.
    const auto arc = [&](double endFraction, const QBrush& brush) {
        const double sweep = (endFraction - ThermalGauge::trimStart) * 360;
        QPen pen(brush, stroke, Qt::SolidLine, Qt::RoundCap);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawArc(ring, static_cast<int>(std::lround(-startDegrees * 16)),
                         static_cast<int>(std::lround(-sweep * 16)));
    };
    // The track is always drawn, even when the value arc is not.
    arc(ThermalGauge::trackEnd, Palette::color(g.trackColor, schemeOf(dark_)));
    const double fraction = std::clamp(fraction_, 0.0, 1.0);
    // Written as !(fraction > 0) so that zero, and a NaN that clamp passes through unchanged, both
    // skip the value arc.
    if (!(fraction > 0)) {
        return;
    }
    // The gradient is laid out in the dial's own frame and turned with it: on the screen it
    // runs from 234° to 126°, and the part of the circle it leaves out takes the end colour up
    // to halfway (180°) and the start colour after. Qt's conical gradient turns
    // counter-clockwise from its angle, so it starts at the gradient's end.
    const double turn = ThermalGauge::rotationDegrees;
    const double end = ThermalGauge::gradientEndDegrees + turn; // clockwise from three o'clock
    // Turns the clockwise end angle into Qt's counter-clockwise angle. Adding 720 keeps the
    // operand of fmod positive; for example, an end of 90 gives 630 mod 360 = 270.
    QConicalGradient gradient(ring.center(), std::fmod(720 - end, 360));
    const double span =
        (ThermalGauge::gradientEndDegrees - ThermalGauge::gradientStartDegrees) / 360;
    // The halfway point of the uncovered part. For example, span 0.75 gives halfway 0.875.
    const double halfway = span + (1 - span) / 2;
    gradient.setColorAt(0, g.ringColors.end);
    gradient.setColorAt(span, g.ringColors.start);
    gradient.setColorAt(halfway, g.ringColors.start);
    // A stop just after halfway makes a hard step from the start colour back to the end colour.
    // The min keeps the stop within the gradient's 0..1 range.
    gradient.setColorAt(std::min(halfway + 1e-4, 1.0), g.ringColors.end);
    gradient.setColorAt(1, g.ringColors.end);
    // The value arc ends at trimStart plus fraction of valueSweep, so a fraction of 1 fills the
    // whole sweep.
    arc(ThermalGauge::trimStart + ThermalGauge::valueSweep * fraction, QBrush(gradient));
}

FlowRibbons::FlowRibbons(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    repaintOnChange(this);
}

void FlowRibbons::paint(QPainter* painter) {
    PowerFlowDiagramState state;
    try {
        // A malformed state map throws invalid_argument, which is logged and leaves the item
        // blank. This happens again on every repaint until the state changes. Other exception
        // types are not caught.
        state = EngineRecords::flowStateFromVariant(state_);
    } catch (const std::invalid_argument& wrong) {
        qWarning("flow diagram: %s", wrong.what());
        return;
    }
    const PowerFlowLayout layout(state, sourceCardWidth_, branchCardWidth_, width(), topPadding_);
    const ColorScheme scheme = schemeOf(dark_);
    painter->setRenderHint(QPainter::Antialiasing);
    // Everything below is clipped to the layout's mask, so ribbon fills never paint where the mask
    // leaves them out.
    painter->setClipPath(layout.ribbonMask());
    painter->setPen(Qt::NoPen);
    for (const auto& ribbon : layout.drawnRibbons()) {
        // Each ribbon's colour runs along its own gradientStart-to-gradientEnd axis.
        QLinearGradient fill(ribbon.gradientStart, ribbon.gradientEnd);
        fill.setColorAt(0, Palette::color(ribbon.startColor, scheme));
        fill.setColorAt(1, Palette::color(ribbon.endColor, scheme));
        painter->fillPath(ribbon.outline, fill);
    }
}

HistoryPlot::HistoryPlot(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    repaintOnChange(this);
}

void HistoryPlot::paint(QPainter* painter) {
    const ColorScheme scheme = schemeOf(dark_);
    const double w = width();
    const double h = height();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(0, 0, w, h), PowerHistoryChart::plotCornerRadius,
                         PowerHistoryChart::plotCornerRadius);
    // The plate and grid are drawn before the points are checked, so a chart that is still
    // collecting shows an empty grid.
    painter->fillPath(plate, Palette::color(PowerHistoryChart::plotBackground(scheme), scheme));
    painter->setPen(QPen(Palette::color(PowerHistoryChart::gridColor, scheme), 1));
    // Levels of the scale: fractions of the lines' own area, above the labels' strip.
    const double lines = h - PowerHistoryChart::labelBand;
    for (double f : PowerHistoryChart::gridFractions) {
        painter->drawLine(QPointF(0, lines * f), QPointF(w, lines * f));
    }
    const std::vector<PowerHistoryPoint> points = EngineRecords::historyFromVariant(points_);
    if (PowerHistoryChart::isCollecting(points)) {
        return;
    }
    const PowerHistoryChartLayout chart(points, w);
    const auto series = [&](const PowerHistorySeriesStyle& style, const QPainterPath& area,
                            const QPainterPath& line) {
        // The fill's gradient spans the full item height whatever the series' range, so both
        // series share one vertical fade.
        QLinearGradient fill(QPointF(0, 0), QPointF(0, h));
        fill.setColorAt(0, Palette::color(style.areaTop(), scheme));
        fill.setColorAt(1, Palette::color(style.areaBottom(), scheme));
        painter->setPen(Qt::NoPen);
        painter->fillPath(area, fill);
        QPen pen(Palette::color(style.line(), scheme), style.lineWidth, Qt::SolidLine, Qt::RoundCap,
                 Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(line);
    };
    // Drawn in this order, so the system series lies on top of the adapter series.
    series(PowerHistoryChart::adapterStyle, chart.adapterArea(), chart.adapterLine());
    series(PowerHistoryChart::systemStyle, chart.systemArea(), chart.systemLine());
}

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    repaintOnChange(this);
}

void SoftShadow::paint(QPainter* painter) {
    // The item is the shape's size plus the blur on every side.
    const double outer = std::min(width(), height()) / 2;
    if (outer <= 0) {
        return;
    }
    // The colour stays solid out to inner, then fades to transparent at outer. For example, a 30
    // by 30 item with radius 3 gives outer 15 and inner 9, so the fade starts at 0.6. When 2 ×
    // radius reaches outer, inner is 0 and the fade starts at the centre.
    const double inner = std::max(outer - 2 * radius_, 0.0);
    QRadialGradient gradient(boundingRect().center(), outer);
    QColor clear = color_;
    clear.setAlpha(0);
    gradient.setColorAt(0, color_);
    // Safe from division by zero because outer > 0 was checked above.
    gradient.setColorAt(inner / outer, color_);
    gradient.setColorAt(1, clear);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawEllipse(boundingRect().center(), outer, outer);
}

GradientPlate::GradientPlate(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    repaintOnChange(this);
}

void GradientPlate::paint(QPainter* painter) {
    const QRectF box = boundingRect();
    // With diagonal_ set, the fill runs corner to corner; otherwise it runs straight down.
    QLinearGradient fill(box.topLeft(), diagonal_ ? box.bottomRight() : box.bottomLeft());
    fill.setColorAt(0, startColor_);
    fill.setColorAt(1, endColor_);
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(box, radius_, radius_);
    painter->fillPath(plate, fill);
    // No border is drawn for a zero width or a fully transparent colour.
    if (borderWidth_ > 0 && borderColor_.alpha() > 0) {
        // Inside the edge, as an inner border is.
        const double half = borderWidth_ / 2;
        QPainterPath edge;
        edge.addRoundedRect(box.adjusted(half, half, -half, -half), std::max(radius_ - half, 0.0),
                            std::max(radius_ - half, 0.0));
        painter->setPen(QPen(borderColor_, borderWidth_));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(edge);
    }
}

ImageItem::ImageItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    repaintOnChange(this);
}

void ImageItem::paint(QPainter* painter) {
    if (image_.isNull()) {
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    // Stretched to the item's bounds, so the aspect ratio is not kept.
    painter->drawImage(boundingRect(), image_);
}

namespace {
AppIcon::Lookup& iconLookup() {
    // A function-local static, shared by every AppIcon. Each resolve reads it again, so a new
    // lookup affects only icons resolved after it is set.
    static AppIcon::Lookup lookup;
    return lookup;
}
} // namespace

void AppIcon::setLookup(Lookup lookup) {
    iconLookup() = std::move(lookup);
}

AppIcon::AppIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The icon is looked up here, on the thread that owns the item, never while painting.
    connect(this, &AppIcon::changed, this, &AppIcon::resolve);
    connect(this, &QQuickItem::widthChanged, this, &AppIcon::resolve);
    connect(this, &QQuickItem::heightChanged, this, &AppIcon::resolve);
}

// Resolves in this order: the lookup's name for the bundle, else the last path segment of the
// bundle. A name beginning with '/' is loaded as a file; any other name comes from the icon theme.
// If nothing is found, the theme's generic executable icon is used. The image is rendered at
// device pixels, and update() is called even when no image results.
void AppIcon::resolve() {
    const std::string bundle = bundlePath_.toStdString();
    QIcon icon;
    if (!bundle.empty()) {
        std::optional<std::string> named;
        if (iconLookup()) {
            named = iconLookup()(bundle);
        }
        // Without an entry, the bundle's own name is often the theme's name for it.
        const std::string name = named.value_or(bundle.substr(bundle.rfind('/') + 1));
        if (!name.empty()) {
            icon = name.front() == '/' ? QIcon(QString::fromStdString(name))
                                       : QIcon::fromTheme(QString::fromStdString(name));
        }
    }
    if (icon.isNull()) {
        icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    }
    image_ = QImage();
    if (!icon.isNull() && width() > 0 && height() > 0) {
        const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        // Rounded up to whole device pixels. For example, 24 by 24 at a ratio of 1.5 requests 36
        // by 36.
        const QSize pixels(static_cast<int>(std::ceil(width() * ratio)),
                           static_cast<int>(std::ceil(height() * ratio)));
        image_ = icon.pixmap(pixels).toImage();
    }
    update();
}

void AppIcon::paint(QPainter* painter) {
    const QRectF box = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!image_.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(box, image_);
        return;
    }
    // With no image, a grid glyph at 80% of the item's height is drawn in fallbackColor_ instead.
    drawSymbolNamed(*painter, QStringLiteral("square.grid.2x2"), box.height() * 0.8, box.center(),
                    fallbackColor_);
}

CurvePlot::CurvePlot(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &CurvePlot::changed, this, [this] { update(); });
}

void CurvePlot::paint(QPainter* painter) {
    const ColorScheme scheme = schemeOf(dark_);
    const bool isDark = scheme == ColorScheme::dark;
    // The plot is the item minus margin_ on each side. The translate below moves the origin to the
    // plot's corner, so everything after it is in plot coordinates.
    const CurvePlotMapping mapping(width() - 2 * margin_, height() - 2 * margin_);
    const double w = mapping.width();
    const double h = mapping.height();
    const auto color = [scheme](ColorRole role, double opacity) {
        return Palette::color(RoleColor{role, opacity}, scheme);
    };
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(margin_, margin_);

    QPainterPath plate;
    // Inset by half a pixel so the 1-pixel outline falls on whole pixels.
    plate.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 10, 10);
    painter->fillPath(plate, color(ColorRole::primary, isDark ? 0.07 : 0.04));
    painter->setPen(QPen(color(ColorRole::primary, 0.08), 1));
    painter->drawPath(plate);

    painter->setPen(QPen(color(ColorRole::primary, 0.07), 1));
    // Grid lines are placed through the mapping, at fixed temperatures across the plot and fixed
    // percentages down it.
    for (double t : CurveEditor::gridTemperatures) {
        painter->drawLine(QPointF(mapping.x(t), 0), QPointF(mapping.x(t), h));
    }
    for (double p : CurveEditor::gridPercentages) {
        painter->drawLine(QPointF(0, mapping.y(p)), QPointF(w, mapping.y(p)));
    }

    QPainterPath line;
    // The points are used as given, without the mapping, so curve_ must already be in plot
    // coordinates. The first point starts the path and each later one extends it.
    for (const QVariant& point : curve_) {
        if (line.elementCount() == 0) {
            line.moveTo(point.toPointF());
        } else {
            line.lineTo(point.toPointF());
        }
    }
    if (line.elementCount() > 0) {
        // The area is closed along the bottom edge through (w, h) and (0, h), so the fill assumes
        // the curve runs from left to right.
        QPainterPath area = line;
        area.lineTo(w, h);
        area.lineTo(0, h);
        area.closeSubpath();
        QLinearGradient fill(QPointF(0, 0), QPointF(0, h));
        fill.setColorAt(0, color(ColorRole::accent, isDark ? 0.28 : 0.18));
        fill.setColorAt(1, color(ColorRole::accent, 0.02));
        painter->setPen(Qt::NoPen);
        painter->fillPath(area, fill);

        QLinearGradient stroke(QPointF(0, 0), QPointF(w, 0));
        const ColorRole stops[] = {ColorRole::teal, ColorRole::blue, ColorRole::orange,
                                   ColorRole::red};
        // Four evenly spaced stops, at 0, 1/3, 2/3 and 1, across the plot's width.
        for (int i = 0; i < 4; ++i) {
            stroke.setColorAt(i / 3.0, Palette::color(stops[i], scheme));
        }
        painter->setPen(QPen(QBrush(stroke), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(line);
    }

    if (!showsReading_) {
        return; // nothing measures what the curve follows
    }
    painter->setPen(QPen(color(ColorRole::primary, 0.28), 1));
    // The reading is drawn last so it sits above the curve, also in plot coordinates.
    painter->drawLine(QPointF(readingX_, 0), QPointF(readingX_, h));
    painter->setPen(QPen(Qt::white, 2));
    painter->setBrush(Palette::color(ColorRole::accent, scheme));
    painter->drawEllipse(QPointF(readingX_, readingY_), 4.5, 4.5);
}

} // namespace ventoral
