// The views as drawn: pixels probed where the rules put an arc's end or a ribbon's edge.
#include "application/engine/ScenarioEngine.h"
#include "application/qml/PanelItems.h"
#include "application/qml/PanelModule.h"
#include "application/qml/PanelRenderer.h"
#include "application/ui/EngineAdapter.h"
#include "application/ui/PanelControllers.h"
#include "application/ui/PanelRules.h"
#include "application/ui/PanelTheme.h"
#include "application/ui/SymbolTable.h"
#include "tests/support/ChildProcess.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QQmlEngine>
#include <QRawFont>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

namespace ventoral {
namespace {

class DrawnViews : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        delete engine;
        delete services;
        delete machine;
    }
    static void SetUpTestSuite() {
        machine = new ScenarioEngine();
        services = new PanelServices(machine->engine());
        theme = &services->theme;
        registerPanelModule(*services);
        // Singletons given as instances live in one engine only.
        engine = new QQmlEngine();
    }
    QImage draw(const QByteArray& qml, QSizeF size = {}) {
        QString error;
        QImage image = renderer.renderText("import QtQuick\nimport Ventoral 1.0\n" + qml, size,
                                           Qt::white, error);
        EXPECT_FALSE(image.isNull()) << error.toStdString();
        return image;
    }
    static inline ScenarioEngine* machine = nullptr;
    static inline PanelServices* services = nullptr;
    static inline PanelTheme* theme = nullptr;
    static inline QQmlEngine* engine = nullptr;
    PanelRenderer renderer{*engine};
};

// The point of the dial's ring at `degrees` clockwise from three o'clock.
QPoint onRing(double side, double degrees) {
    const double stroke = 0.085 * side;
    const double radius = (side - stroke) / 2;
    const double a = degrees * std::numbers::pi / 180;
    return {static_cast<int>(std::lround(side / 2 + radius * std::cos(a))),
            static_cast<int>(std::lround(side / 2 + radius * std::sin(a)))};
}

bool isGrey(const QColor& c) {
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) < 12;
}

TEST_F(DrawnViews, TheGaugesArcEndsWhereItsFractionSaysInItsLevelColour) {
    // 65 °C over 25–105: the arc runs from the lower left (144°) to straight up (270°).
    const QImage half =
        draw("ThermalGaugeView { size: 100; temperature: 65; minTemp: 25; maxTemp: 105 }");
    ASSERT_GE(half.width(), 100);
    for (double degrees : {150.0, 200.0, 255.0}) {
        const QColor c = half.pixelColor(onRing(100, degrees));
        EXPECT_FALSE(isGrey(c)) << degrees << "° should be on the arc: " << c.name().toStdString();
        EXPECT_GT(c.green(), c.blue()) << degrees; // green to amber, never blue
    }
    for (double degrees : {290.0, 340.0, 30.0}) {
        EXPECT_TRUE(isGrey(half.pixelColor(onRing(100, degrees))))
            << degrees << "° is the track only";
    }
    // The opening faces down: nothing at all at six o'clock.
    EXPECT_EQ(half.pixelColor(onRing(100, 90)), QColor(Qt::white));

    // 110 °C: the whole track is covered, in reds.
    const QImage hot = draw("ThermalGaugeView { size: 100; temperature: 110 }");
    for (double degrees : {150.0, 270.0, 30.0}) {
        const QColor c = hot.pixelColor(onRing(100, degrees));
        EXPECT_GT(c.red(), c.green() + 60) << degrees;
        EXPECT_GT(c.red(), c.blue() + 60) << degrees;
    }
    // An empty range: the track alone.
    const QImage empty = draw("ThermalGaugeView { size: 100; temperature: 60; minTemp: 60; "
                              "maxTemp: 60 }");
    EXPECT_TRUE(isGrey(empty.pixelColor(onRing(100, 150))));
}

TEST_F(DrawnViews, RibbonsVanishUnderTheCards) {
    // One destination of the whole flow, 300 wide with the popover's cards (64 and 98).
    const QImage ribbons = draw(R"(FlowRibbons {
        width: 300; height: 86; sourceCardWidth: 64; branchCardWidth: 98
        state: ({ input: { id: "input", kind: "input", value: "60 W", label: "Adapter",
                           detail: null, help: null, watts: 60, fraction: 1 },
                  destinations: [{ id: "system", kind: "system", value: "20 W",
                                   label: "System", detail: null, help: null, watts: 20,
                                   fraction: 1 }] })
    })",
                                QSizeF(300, 86));
    ASSERT_EQ(ribbons.width(), 300);
    // Between the cards the band (4.3 to 81.7 at the source, narrowing to 72 at the card) is
    // blue.
    for (int y : {12, 43, 75}) {
        const QColor c = ribbons.pixelColor(150, y);
        EXPECT_GT(c.blue(), c.red() + 20) << "y " << y << ": " << c.name().toStdString();
    }
    EXPECT_EQ(ribbons.pixelColor(150, 2), QColor(Qt::white)); // above the band
    // The ribbon starts 6 points inside the source card and ends 6 inside the branch card, but
    // is cut away under both.
    for (QPoint p : {QPoint(60, 43), QPoint(40, 20), QPoint(205, 43), QPoint(250, 60)}) {
        EXPECT_EQ(ribbons.pixelColor(p), QColor(Qt::white)) << p.x() << "," << p.y();
    }
}

TEST_F(DrawnViews, AnInfoBarItemWithoutAValueShowsThePlaceholder) {
    const QImage bar = draw(R"(PowerInfoBarView {
        width: 120
        state: ({ items: [{ kind: "system", value: null, helpText: "System" }] })
    })",
                            QSizeF(120, 50));
    // A bar 42 points long and darker than the card stands beside the symbol, on some row of
    // the card's inside (its border runs all along its edge).
    const QColor card = bar.pixelColor(4, 20);
    int longest = 0;
    for (int y = 4; y < 30; ++y) {
        int run = 0;
        for (int x = 4; x < bar.width() - 4; ++x) {
            const bool darker = bar.pixelColor(x, y).lightness() < card.lightness() - 12;
            run = darker ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    EXPECT_GE(longest, 40);
    EXPECT_LE(longest, 44);
}

TEST_F(DrawnViews, TheGalleryDrawsInBothSchemes) {
    for (bool dark : {false, true}) {
        theme->setDark(dark);
        QString error;
        const QImage gallery = renderer.render(PanelViews::url(QStringLiteral("gallery")), {},
                                               theme->windowColor(), error);
        ASSERT_FALSE(gallery.isNull()) << error.toStdString();
        EXPECT_GT(gallery.height(), 1000);
        // The background follows the scheme.
        EXPECT_EQ(gallery.pixelColor(2, 2).lightness() < 128, dark);
    }
    theme->setDark(false);
}

// Every view the snapshot tool names draws over every scenario: a view that fails to load (a
// syntax error, an unknown type) or to lay out shows here, not first in a user's window.
TEST_F(DrawnViews, EveryNamedViewDrawsOverEveryScenario) {
    const QDir scenarios(QString::fromLatin1(VENTORAL_SOURCE_DIR) + "/tools/snapshot/scenarios");
    const QStringList files = scenarios.entryList({QStringLiteral("*.json")}, QDir::Files);
    ASSERT_GE(files.size(), 4);
    for (const QString& file : files) {
        QFile scenario(scenarios.filePath(file));
        ASSERT_TRUE(scenario.open(QIODevice::ReadOnly));
        machine->show(scenario.readAll().toStdString());
        for (const QString& view : PanelViews::names()) {
            QString error;
            const QImage image = renderer.render(PanelViews::url(view), QSizeF(960, 740),
                                                 theme->windowColor(), error);
            EXPECT_FALSE(image.isNull()) << view.toStdString() << " over " << file.toStdString()
                                         << ": " << error.toStdString();
        }
    }
}

// A curve along the plot's top edge keeps its full stroke: the plot is drawn beyond its edges.
TEST_F(DrawnViews, ACurveAlongAnEdgeIsNotCutInHalf) {
    const QImage image = draw(R"(
        Item {
            implicitWidth: 206; implicitHeight: 106
            CurvePlot {
                anchors.fill: parent
                margin: 3
                curve: [Qt.point(0, 0), Qt.point(200, 0)]
                readingX: -20
            }
        })");
    // The stroke is 2.5 points wide about y = 0 of the plot, which is y = 3 of the item.
    for (int y : {2, 3, 4}) {
        const QColor c = image.pixelColor(100, y);
        EXPECT_FALSE(isGrey(c)) << "row " << y << " is " << c.name().toStdString();
    }
}

// Whether Qt Quick Controls has been loaded into this process.
bool controlsLoaded() {
    return testing::readFile("/proc/self/maps").find("libQt6QuickTemplates2") != std::string::npos;
}

// Draws the popover's summary, then its details, in a fresh engine: 0 when Qt Quick Controls
// was loaded by the details and not before. Everything made here is gone when it returns.
int controlsLoadedOnlyByTheDetails() {
    ScenarioEngine machine;
    PanelServices services(machine.engine());
    registerPanelModule(services);
    QQmlEngine engine;
    PanelRenderer renderer(engine);
    QString error;
    const bool atStart = controlsLoaded();
    const bool summaryDrawn =
        !renderer.render(PanelViews::url(QStringLiteral("popover")), {}, Qt::white, error).isNull();
    const bool afterSummary = controlsLoaded();
    const bool detailsDrawn =
        !renderer.render(PanelViews::url(QStringLiteral("popover-details")), {}, Qt::white, error)
             .isNull();
    const bool afterDetails = controlsLoaded();
    std::fprintf(
        stderr, "drawn %d %d, loaded at start %d, after the summary %d, after the details %d %s\n",
        summaryDrawn, detailsDrawn, atStart, afterSummary, afterDetails, qPrintable(error));
    return summaryDrawn && detailsDrawn && !atStart && !afterSummary && afterDetails ? 0 : 1;
}

// The summary, built on every opening, does without Qt Quick Controls: loading it costs more
// than building the panel. The details route, which uses it, loads it. In a process of its own,
// where nothing has loaded it yet.
TEST(PopoverLoading, TheSummaryLoadsNoQtQuickControlsAndTheDetailsDo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit: the child leaves without Qt's teardown, whose absence a leak check would report.
    EXPECT_EXIT(std::_Exit(controlsLoadedOnlyByTheDetails()), ::testing::ExitedWithCode(0), "");
}

// The icon font is read from its own file; its glyphs must land exactly where centred text of
// that family puts them: at the sizes the panels use, from the smallest to the largest, on
// screens of any scale.
TEST(SymbolIcons, AGlyphOfTheIconFontIsDrawnWhereCentredTextOfTheFamilyIs) {
    // Drawn from the file, not by the family's fallback, which would match trivially.
    const QRawFont file(QString::fromLatin1(SymbolTable::iconFontPath), 12);
    ASSERT_TRUE(file.isValid()) << SymbolTable::iconFontPath;
    int compared = 0;
    for (const std::string_view name : SymbolTable::names()) {
        const auto glyph = SymbolTable::glyph(name);
        if (!glyph || glyph->source != SymbolGlyph::Source::iconFont) {
            continue;
        }
        const QString text(QChar(glyph->codepoint));
        ASSERT_NE(file.glyphIndexesForString(text).value(0), 0u) << name;
        for (const double pointSize : {9.5, 10.5, 11.0, 12.5, 13.5, 16.0, 22.0, 30.0, 44.0}) {
            for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
                const double side = SymbolIcon::sideFor(pointSize);
                const int pixels = static_cast<int>(std::ceil(side * scale)) + 4;
                QImage drawn(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
                drawn.fill(Qt::transparent);
                QImage expected = drawn;
                SymbolIcon icon;
                icon.setName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
                icon.setPointSize(pointSize);
                icon.setSize(QSizeF(side, side));
                {
                    QPainter painter(&drawn);
                    painter.scale(scale, scale);
                    icon.paint(&painter);
                }
                {
                    QPainter painter(&expected);
                    painter.scale(scale, scale);
                    QFont font(QString::fromLatin1(SymbolTable::iconFontFamily));
                    font.setPixelSize(static_cast<int>(std::lround(pointSize * 1.2)));
                    painter.setFont(font);
                    painter.setPen(Qt::black);
                    const double box = side * 1.5;
                    painter.drawText(QRectF(side / 2 - box / 2, side / 2 - box / 2, box, box),
                                     Qt::AlignCenter, text);
                }
                ASSERT_EQ(drawn, expected)
                    << name << " at " << pointSize << " pt, " << scale << "x";
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 0);
}

TEST_F(DrawnViews, AnApplicationIsDrawnWithItsEntrysIconElseAGenericOne) {
    // An icon theme of one red icon, and an entry that names it for its bundle.
    testing::TemporaryFolder themes;
    const QString folder = QString::fromStdString(themes.path()) + "/probe";
    QDir().mkpath(folder + "/16x16/apps");
    QFile index(folder + "/index.theme");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=probe\nDirectories=16x16/apps\n\n[16x16/apps]\nSize=16\n");
    index.close();
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(folder + "/16x16/apps/ventoral-probe.png"));
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({QString::fromStdString(themes.path())});
    QIcon::setThemeName(QStringLiteral("probe"));
    AppIcon::setLookup([](const std::string& bundle) -> std::optional<std::string> {
        if (bundle == "/opt/probe") {
            return std::string("ventoral-probe");
        }
        return std::nullopt;
    });
    const QImage known =
        draw("AppIcon { width: 16; height: 16; bundlePath: \"/opt/probe\" }", QSizeF(16, 16));
    EXPECT_EQ(known.pixelColor(8, 8), QColor(Qt::red));
    // No entry, no icon of the bundle's name, no generic one in the theme: a drawn glyph.
    const QImage unknown = draw("AppIcon { width: 16; height: 16; bundlePath: \"/opt/other\";"
                                " fallbackColor: \"black\" }",
                                QSizeF(16, 16));
    int dark = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            dark += unknown.pixelColor(x, y).lightness() < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 20);
    EXPECT_NE(unknown.pixelColor(8, 8), QColor(Qt::red));
    AppIcon::setLookup(nullptr);
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
}

TEST(CopiedRows, AClickPutsLabelAndValueOnTheClipboard) {
    CopiedRows rows;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    rows.click(
        {{"id", "cycles"}, {"label", "Cycle Count"}, {"value", "214"}, {"valueTint", "primary"}});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Cycle Count: 214"));
    EXPECT_EQ(rows.copiedId().toString(), QStringLiteral("cycles"));
}

} // namespace
} // namespace ventoral
