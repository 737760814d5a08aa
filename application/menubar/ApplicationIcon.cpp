/*
 * Builds the application icon as a stack of filled layers: a rounded dark tile, the tray's ring
 * split into a filled arc and an empty arc, the fan glyph and four dots, all placed from the tray
 * renderer's own geometry. `layers()` is the one description of the drawing. `render()` paints it
 * into a bitmap, and `svg()` writes it as SVG paths through `svgPathData` and `number`. `icon()`
 * prefers the theme's installed icon and only otherwise builds small bitmaps with `render()`. Each
 * caller rebuilds the layers, so nothing is shared between calls.
 */
#include "application/menubar/ApplicationIcon.h"

#include "application/menubar/SymbolGlyphs.h"
#include "application/menubar/TrioMenuBarIconRenderer.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>
#include <cstdio>

namespace ventoral::ApplicationIcon {
namespace {

namespace Trio = TrioMenuBarIconRenderer;

constexpr double tileInset = 20;
constexpr double tileRadius = 52;
// Where the tray icon's 120-unit drawing sits on the tile.
constexpr double trioScale = 1.45;
// Together with `trioTop`, this puts the ring's centre at (128, 124) once scaled: horizontally in
// the canvas's middle and a little above it vertically.
constexpr double trioLeft = 128 - Trio::ringCentreX * trioScale;
constexpr double trioTop = 124 - Trio::ringCentreY * trioScale;
// The ring's share drawn in the bright colour, from 0 to 0.68; from 0.68 to 1 it is drawn in grey.
constexpr double fillFraction = 0.68;

// QTransform applies the scale before the translation, so a point (x, y) of the tray drawing lands
// at (trioLeft + 1.45x, trioTop + 1.45y).
QTransform trioPlacement() {
    return QTransform::fromTranslate(trioLeft, trioTop).scale(trioScale, trioScale);
}

// A stroke of the ring as the filled outline of its round-capped pen.
QPainterPath ringStroke(double from, double to) {
    QPainterPathStroker pen;
    pen.setWidth(Trio::ringWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // The arc becomes a filled outline, so it can be a `Layer` like the others and go to SVG as a
    // fill rather than a stroke.
    QPainterPath outline = pen.createStroke(Trio::ringArc(from, to));
    // The outline from the stroker can overlap itself at the caps, and winding fill keeps those
    // overlaps filled. `svg()` writes this fill rule as "nonzero".
    outline.setFillRule(Qt::WindingFill);
    return trioPlacement().map(outline);
}

// Adds the dots with indices from `from` up to, but not including, `to`, out of the four fixed
// centres, each 6.3 units in radius in the tray drawing. `layers()` draws the first two in white
// and the last two in grey.
QPainterPath dots(int from, int to) {
    const QPointF centres[] = {{32.5, 105.2}, {50.6, 112.4}, {69.4, 112.4}, {87.5, 105.2}};
    QPainterPath path;
    for (int i = from; i < to; ++i) {
        path.addEllipse(centres[i], 6.3, 6.3);
    }
    return trioPlacement().map(path);
}

// `%.2f` always prints a decimal point, so the trimming stops there and never eats integer digits.
// For example, 12.50 becomes "12.5", 3.00 becomes "3", and -0.001 prints as "-0.00", trims to "-0"
// and is returned as "0".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    while (s.back() == '0') {
        s.pop_back();
    }
    if (s.back() == '.') {
        s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

// Gives "#rrggbb"; any alpha is dropped.
std::string hex(const QColor& color) {
    return color.name(QColor::HexRgb).toStdString();
}

} // namespace

// The list order is the painting order: each layer covers the ones before it. The tile is 216
// units square (the 256 canvas less 20 on each side), with corners of radius 52.
std::vector<Layer> layers() {
    QPainterPath tile;
    tile.addRoundedRect(
        QRectF(tileInset, tileInset, canvas - 2 * tileInset, canvas - 2 * tileInset), tileRadius,
        tileRadius);
    QPainterPath fan;
    if (const QPainterPath* blades = symbolPath("fanblades.fill")) {
        // Larger than the tray's glyph: here nothing else shares the ring.
        const double size = 56;
        // The glyph's 1-unit box is first scaled to 56 tray units and centred on the ring, then
        // placed on the tile like the ring. If the symbol is unknown, the fan stays an empty path
        // and its layer draws nothing.
        fan = trioPlacement().map(QTransform::fromTranslate(Trio::ringCentreX, Trio::ringCentreY)
                                      .scale(size, size)
                                      .map(*blades));
        fan.setFillRule(Qt::WindingFill);
    }
    const QColor white(0xF4, 0xF7, 0xF9);
    // Only the tile has a second colour, so it alone is a gradient; `{}` is an invalid QColor,
    // which means a flat fill.
    return {
        {tile, QColor(0x33, 0x47, 0x57), QColor(0x16, 0x21, 0x2B)},
        {ringStroke(fillFraction, 1), QColor(0x4A, 0x5E, 0x6E), {}},
        {ringStroke(0, fillFraction), QColor(0x34, 0xC7, 0x59), {}},
        {fan, white, {}},
        {dots(0, 2), white, {}},
        {dots(2, 4), QColor(0x6B, 0x7F, 0x8E), {}},
    };
}

QImage render(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // `canvas` is a double, so the division is not truncated. For example, 64 pixels gives a scale
    // of 0.25, so the tile's inset of 20 becomes 5 pixels.
    painter.scale(pixels / canvas, pixels / canvas);
    painter.setPen(Qt::NoPen);
    for (const Layer& layer : layers()) {
        if (layer.gradientEnd.isValid()) {
            const QRectF box = layer.path.boundingRect();
            // The gradient runs down the path's bounding box in canvas units, the same span that
            // `svg()` writes as `y1` and `y2`.
            QLinearGradient gradient(box.topLeft(), box.bottomLeft());
            gradient.setColorAt(0, layer.color);
            gradient.setColorAt(1, layer.gradientEnd);
            painter.setBrush(gradient);
        } else {
            painter.setBrush(layer.color);
        }
        painter.drawPath(layer.path);
    }
    // The painter is ended before the image is returned.
    painter.end();
    return image;
}

// Produces only M, L and C commands joined by spaces, with every coordinate rounded to two
// decimals by `number`.
std::string svgPathData(const QPainterPath& path) {
    std::string data;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!data.empty()) {
            data += ' ';
        }
        switch (e.type) {
        case QPainterPath::MoveToElement:
            data += "M" + number(e.x) + "," + number(e.y);
            break;
        case QPainterPath::LineToElement:
            data += "L" + number(e.x) + "," + number(e.y);
            break;
        case QPainterPath::CurveToElement: {
            // A curve is its first control point followed by two data elements.
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            data += "C" + number(e.x) + "," + number(e.y) + " " + number(c2.x) + "," +
                    number(c2.y) + " " + number(end.x) + "," + number(end.y);
            // Skips the two data elements just read, so the loop resumes at the element after the
            // curve's end point.
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break; // consumed with its curve
        }
    }
    return data;
}

std::string svg() {
    const std::string size = number(canvas);
    std::string defs;
    std::string body;
    int gradients = 0;
    for (const Layer& layer : layers()) {
        std::string fill = hex(layer.color);
        if (layer.gradientEnd.isValid()) {
            const QRectF box = layer.path.boundingRect();
            // Gradient ids are numbered in layer order: "fill0", "fill1" and so on.
            const std::string id = "fill" + std::to_string(gradients++);
            // Sets `x1` and `x2` to 0 with the y values from the bounding box, giving a vertical
            // gradient in canvas units that matches `render()`'s top-to-bottom fill.
            defs += "    <linearGradient id=\"" + id +
                    "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" + number(box.top()) +
                    "\" x2=\"0\" y2=\"" + number(box.bottom()) + "\">\n" +
                    "      <stop offset=\"0\" stop-color=\"" + hex(layer.color) + "\"/>\n" +
                    "      <stop offset=\"1\" stop-color=\"" + hex(layer.gradientEnd) +
                    "\"/>\n    </linearGradient>\n";
            fill = "url(#" + id + ")";
        }
        // Qt has only the two fill rules, so any path that does not use winding fill is odd-even.
        const char* rule = layer.path.fillRule() == Qt::WindingFill ? "nonzero" : "evenodd";
        body += "  <path fill=\"" + fill + "\" fill-rule=\"" + rule + "\" d=\"" +
                svgPathData(layer.path) + "\"/>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           size + "\" height=\"" + size + "\" viewBox=\"0 0 " + size + " " + size + "\">\n" +
           (defs.empty() ? "" : "  <defs>\n" + defs + "  </defs>\n") + body + "</svg>\n";
}

QIcon icon() {
    const QString name = QString::fromLatin1(themeName);
    if (QIcon::hasThemeIcon(name)) {
        return QIcon::fromTheme(name); // drawn only where nothing installed it
    }
    // Window icons only: the large sizes would cost memory for as long as the program runs.
    QIcon drawn;
    for (int pixels : {16, 24, 32, 48, 64}) {
        drawn.addPixmap(QPixmap::fromImage(render(pixels)));
    }
    return drawn;
}

} // namespace ventoral::ApplicationIcon
