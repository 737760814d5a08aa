/*
 * Caches the classic fan's rotated frames for each size and colour. `frame()` builds all 36 images
 * on the first request for a pixel size and RGBA colour, then serves them from the cache. One
 * mutex guards both the cache and the count of drawn frames that `drawnCount()` reports.
 */
#include "application/menubar/ClassicFanFrames.h"

#include "application/menubar/SymbolGlyphs.h"

#include <QPainter>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace ventoral::ClassicFanFrames {
namespace {

std::mutex lock;
int drawn = 0;

std::vector<QImage> build(int pixels, const QColor& color) {
    std::vector<QImage> frames;
    // The glyph is 16 of the frame's 18 points. For example, at 36 pixels the scale is 2, so the
    // glyph is drawn at point size 32.
    const double scale = pixels / framePoints;
    for (int i = 0; i < count; ++i) {
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(pixels / 2.0, pixels / 2.0);
        painter.rotate(-10.0 * i);
        drawSymbol(painter, "fanblades.fill", glyphPoints * scale, QPointF(0, 0), color);
        painter.end();
        frames.push_back(image);
        ++drawn;
    }
    return frames;
}

} // namespace

QImage frame(int bucket, int pixels, const QColor& color) {
    static std::map<std::tuple<int, QRgb>, std::vector<QImage>> frames;
    const std::lock_guard guard(lock);
    auto& set = frames[{pixels, color.rgba()}];
    if (set.empty()) {
        set = build(pixels, color);
    }
    // Negative buckets wrap as well: -1 gives ((-1 % 36) + 36) % 36 = 35.
    return set[static_cast<std::size_t>(((bucket % count) + count) % count)];
}

int drawnCount() {
    const std::lock_guard guard(lock);
    return drawn;
}

} // namespace ventoral::ClassicFanFrames
