#include "application/menubar/ApplicationIcon.h"

#include "tests/support/ChildProcess.h"

#include <QImage>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace ventoral {
namespace {

TEST(ApplicationIcon, SvgPathDataKeepsEveryKindOfStep) {
    QPainterPath path(QPointF(1, 2));
    path.lineTo(10.5, 2);
    path.cubicTo(12, 3, 13.25, 4, 14, -5.126);
    path.closeSubpath();
    // Closing is a line back to the start, as Qt holds it.
    EXPECT_EQ(ApplicationIcon::svgPathData(path), "M1,2 L10.5,2 C12,3 13.25,4 14,-5.13 L1,2");
}

TEST(ApplicationIcon, BitmapsShowTheTileAndAreClearOutsideIt) {
    for (int size : ApplicationIcon::bitmapSizes) {
        const QImage image = ApplicationIcon::render(size);
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size; // the tile's rounded corner
        // The ring's green fill on the left, at every size.
        const QColor left = image.pixelColor(static_cast<int>(size * 0.22), size / 2);
        EXPECT_GT(left.green(), left.red() + 60) << size;
    }
}

// The scalable drawing is the same picture: rendered by another program, it matches ours.
TEST(ApplicationIcon, TheScalableDrawingMatchesTheBitmaps) {
    testing::TemporaryFolder folder;
    const std::string svg = folder.path() + "/icon.svg";
    const std::string png = folder.path() + "/icon.png";
    std::ofstream(svg) << ApplicationIcon::svg();
    auto lint = testing::runCommand({"/usr/bin/xmllint", "--noout", svg});
    ASSERT_EQ(lint.exitStatus, 0) << lint.err;
    auto run =
        testing::runCommand({"/usr/bin/rsvg-convert", "-w", "256", "-h", "256", svg, "-o", png});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    QImage theirs(QString::fromStdString(png));
    ASSERT_FALSE(theirs.isNull());
    theirs = theirs.convertToFormat(QImage::Format_ARGB32);
    const QImage ours = ApplicationIcon::render(256).convertToFormat(QImage::Format_ARGB32);
    double difference = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const QRgb a = ours.pixel(x, y);
            const QRgb b = theirs.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                          std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
        }
    }
    // Only antialiasing differs: well under one level per channel on average.
    EXPECT_LT(difference / (256.0 * 256 * 4), 1.0);
}

} // namespace
} // namespace ventoral
