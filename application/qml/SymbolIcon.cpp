// The symbols of the panels: the icon font's glyphs and the project's own drawings.
#include "application/menubar/SymbolGlyphs.h"
#include "application/qml/PanelItemSupport.h"
#include "application/qml/PanelItems.h"
#include "application/ui/SymbolTable.h"

#include <QCoreApplication>
#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

namespace ventoral {

using PanelItemSupport::drawSymbolNamed;
using PanelItemSupport::repaintOnChange;

namespace {

// The icon font read from its own file, one per pixel size. Asked for by family, fontconfig
// may hand Qt the same font's WOFF2 copy, which takes milliseconds to unpack. Kept for the
// application's thread, where the panels are drawn; elsewhere none (the family's is used).
struct IconFonts {
    bool loaded = false;
    QRawFont file;
    std::map<int, QRawFont> bySize;
};

IconFonts& iconFonts() {
    static IconFonts fonts;
    return fonts;
}

const QRawFont* iconFont(int pixelSize) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread()) {
        return nullptr;
    }
    IconFonts& fonts = iconFonts();
    if (!fonts.loaded) {
        fonts.loaded = true;
        fonts.file.loadFromFile(QString::fromLatin1(SymbolTable::iconFontPath), pixelSize,
                                QFont::PreferDefaultHinting);
        // Font engines must go before the application takes Qt's fonts down.
        qAddPostRoutine([] { iconFonts() = IconFonts{}; });
    }
    if (!fonts.file.isValid()) {
        return nullptr;
    }
    auto [entry, added] = fonts.bySize.try_emplace(pixelSize, fonts.file);
    if (added) {
        entry->second.setPixelSize(pixelSize);
    }
    return &entry->second;
}

} // namespace

void PanelItemSupport::drawSymbolNamed(QPainter& painter, const QString& name, double pointSize,
                                       QPointF centre, const QColor& color) {
    const std::string key = name.toStdString();
    const auto glyph = SymbolTable::glyph(key);
    if (!glyph) {
        static std::mutex mutex;
        static std::set<std::string> told;
        std::lock_guard guard(mutex);
        if (told.insert(key).second) {
            qWarning("no symbol is drawn for \"%s\"", key.c_str());
        }
        return;
    }
    if (glyph->source == SymbolGlyph::Source::drawing) {
        drawSymbol(painter, glyph->drawing, pointSize, centre, color);
        return;
    }
    // The font's glyphs fill about five sixths of their em, as tall as a symbol of that size.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(pointSize * 1.2)));
    const double side = SymbolIcon::sideFor(pointSize) * 1.5;
    const QRectF box(centre.x() - side / 2, centre.y() - side / 2, side, side);
    const QString text(QChar(glyph->codepoint));
    painter.setPen(color);
    if (const QRawFont* raw = iconFont(pixelSize)) {
        const QList<quint32> glyphs = raw->glyphIndexesForString(text);
        if (glyphs.size() == 1 && glyphs.front() != 0) {
            // Placed where centred text of the same font would be.
            const double advance = raw->advancesForGlyphIndexes(glyphs).front().x();
            const double top = box.y() + (box.height() - raw->ascent() - raw->descent()) / 2;
            QGlyphRun run;
            run.setRawFont(*raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions({QPointF(0, 0)});
            painter.drawGlyphRun(
                QPointF(box.x() + (box.width() - advance) / 2, top + raw->ascent()), run);
            return;
        }
    }
    QFont font(QString::fromLatin1(SymbolTable::iconFontFamily));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, text);
}

SymbolIcon::SymbolIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    repaintOnChange(this);
    connect(this, &SymbolIcon::changed, this, [this] {
        setImplicitWidth(sideFor(pointSize_));
        setImplicitHeight(sideFor(pointSize_));
    });
    setImplicitWidth(sideFor(pointSize_));
    setImplicitHeight(sideFor(pointSize_));
}

void SymbolIcon::setName(const QString& name) {
    if (name != name_) {
        name_ = name;
        emit changed();
    }
}

void SymbolIcon::setPointSize(double size) {
    if (size != pointSize_) {
        pointSize_ = size;
        emit changed();
    }
}

void SymbolIcon::setColor(const QColor& color) {
    if (color != color_) {
        color_ = color;
        emit changed();
    }
}

void SymbolIcon::paint(QPainter* painter) {
    if (name_.isEmpty()) {
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    drawSymbolNamed(*painter, name_, pointSize_, boundingRect().center(), color_);
}

} // namespace ventoral
