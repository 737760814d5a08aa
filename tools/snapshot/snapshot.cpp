// Renders one of the panels' views from a scenario of engine state to a PNG, offscreen with Qt
// Quick's software renderer: `snapshot --list`, or
// `snapshot VIEW [--scenario FILE] [--scheme light|dark] [--width W] [--height H] [--scale S]
//  [--property NAME=VALUE]... --output FILE`.
#include "application/engine/ScenarioEngine.h"
#include "application/qml/PanelItems.h"
#include "application/qml/PanelModule.h"
#include "application/qml/PanelRenderer.h"
#include "application/tray/StatusBarController.h"
#include "application/ui/PopoverPresenter.h"
#include "platform/process/DesktopApplications.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Every usage, input and output error exits with status 2 after one message on standard error.
int fail(const QString& message) {
    std::fprintf(stderr, "snapshot: %s\n", qPrintable(message));
    return 2;
}

// This name is not a panel view: --list adds it, and main draws it with trayIconSheet instead of
// QML.
constexpr const char* trayIconView = "tray-icon";

// The tray item as a panel shows it: each icon style on a dark and on a light panel, alone and
// with its label, drawn by the code the tray item uses.
QImage trayIconSheet(const ventoral::FanViewModel& engine, double scale) {
    using namespace ventoral;
    // Sizes are in points. The sheet is 2 × 300 + 3 × 8 = 624 by 4 × 30 + 5 × 8 = 160 points; at
    // scale 2 that is 1248 by 320 pixels, and the device pixel ratio lets painting stay in points.
    constexpr int stripWidth = 300, stripHeight = 30, gap = 8, iconPoints = 22;
    const int rows = 4, columns = 2;
    QImage sheet(
        QSize(columns * stripWidth + (columns + 1) * gap, rows * stripHeight + (rows + 1) * gap) *
            scale,
        QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(scale);
    // A mid-grey background shows the gaps between strips.
    sheet.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = QGuiApplication::font();
    font.setPixelSize(13);
    painter.setFont(font);
    int row = 0;
    // row advances once for each style and panel shade, dark before light, while the sheet's
    // height has room for four rows.
    for (MenuBarIconStyle style : allMenuBarIconStyles) {
        for (bool dark : {true, false}) {
            // Inputs come from the engine the way the tray item takes them, with the icon forced
            // on and the style under test, so the label follows the scenario.
            MenuBarButtonInputs inputs = StatusBarController::inputsOf(engine);
            inputs.settings.showIcon = true;
            inputs.settings.iconStyle = style;
            const auto state = MenuBarButtonPresentation::build(inputs);
            const auto content = MenuBarButtonPresentation::content(state);
            // The icon is drawn at its pixel size, so at scale 1.5 it is 33 pixels and fills the
            // 22-point box one to one.
            const auto icon = MenuBarButtonPresentation::iconImage(
                state, dark, static_cast<int>(std::lround(iconPoints * scale)));
            for (int column = 0; column < columns; ++column) {
                const QRectF strip(gap + column * (stripWidth + gap),
                                   gap + row * (stripHeight + gap), stripWidth, stripHeight);
                painter.fillRect(strip, dark ? QColor(0x30, 0x30, 0x33) : QColor(0xee, 0xee, 0xf0));
                // The icon sits 8 points into the strip, centred vertically. A strip with its top
                // at 8 has its centre at 23, so the icon spans 12 to 34.
                const QRectF iconBox(strip.left() + 8, strip.center().y() - iconPoints / 2.0,
                                     iconPoints, iconPoints);
                // iconImage may return nothing, leaving the strip without an icon.
                if (icon) {
                    painter.drawImage(iconBox, *icon);
                }
                // Column 0 shows the icon alone and column 1 adds the label. The label runs from 6
                // points after the icon to 6 points before the strip's end, in the panel
                // foreground for that shade.
                if (column == 1) {
                    painter.setPen(MenuBarButtonPresentation::panelForeground(dark));
                    painter.drawText(QRectF(iconBox.right() + 6, strip.top(),
                                            strip.right() - iconBox.right() - 12, strip.height()),
                                     Qt::AlignVCenter | Qt::AlignLeft,
                                     QString::fromStdString(content.label));
                }
            }
            ++row;
        }
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv) {
    using namespace ventoral;
    // Before the application exists: no display is needed, and no GPU.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // The platform, the scale factor and the graphics API take effect only if set before
        // QGuiApplication is built, which is why they are handled ahead of the parser.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // --scale is read by hand here because QT_SCALE_FACTOR must be in place before the application
    // exists. Stopping at argc - 1 keeps its value in range, and the parser reads the same option
    // again for the tray sheet.
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--scale") {
            qputenv("QT_SCALE_FACTOR", argv[i + 1]);
        }
    }
    // The software renderer needs no GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws a view of the panels from a scenario to a PNG."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("view"), QStringLiteral("the view to draw"));
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("Names the views."));
    const QCommandLineOption scenario(QStringLiteral("scenario"),
                                      QStringLiteral("The engine state (JSON)."),
                                      QStringLiteral("file"));
    const QCommandLineOption scheme(QStringLiteral("scheme"), QStringLiteral("light or dark."),
                                    QStringLiteral("scheme"), QStringLiteral("light"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Width in points."),
                                   QStringLiteral("points"));
    const QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Height in points."),
                                    QStringLiteral("points"));
    const QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("Pixels per point."),
                                   QStringLiteral("ratio"), QStringLiteral("1"));
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("The PNG to write."),
                                    QStringLiteral("file"));
    const QCommandLineOption property(
        QStringLiteral("property"),
        QStringLiteral("An initial value of the view's root (JSON, or else text)."),
        QStringLiteral("name=value"));
    parser.addOptions({list, scenario, scheme, width, height, scale, output, property});
    parser.process(app);

    if (parser.isSet(list)) {
        for (const QString& name : PanelViews::names()) {
            std::printf("%s\n", qPrintable(name));
        }
        std::printf("%s\n", trayIconView);
        return 0;
    }
    // Exactly one view name is accepted; none or several are refused.
    if (parser.positionalArguments().size() != 1) {
        return fail(QStringLiteral("name one view (--list names them)"));
    }
    const QString viewName = parser.positionalArguments().front();
    const QUrl source = PanelViews::url(viewName);
    // An empty URL means there is no panel view of that name, unless the name is the tray sheet.
    if (source.isEmpty() && viewName != QLatin1String(trayIconView)) {
        return fail(QStringLiteral("there is no view \"%1\" (--list names them)").arg(viewName));
    }
    if (!parser.isSet(output)) {
        return fail(QStringLiteral("--output names the PNG to write"));
    }
    const QString schemeName = parser.value(scheme);
    if (schemeName != QLatin1String("light") && schemeName != QLatin1String("dark")) {
        return fail(QStringLiteral("--scheme is light or dark, not \"%1\"").arg(schemeName));
    }

    QVariantMap properties;
    // Each value is wrapped in brackets and parsed as a JSON array, so bare scalars parse too.
    // count=3 gives the number 3 and on=true a boolean, while title=Fans is not JSON and stays the
    // text Fans.
    for (const QString& assignment : parser.values(property)) {
        const auto equals = assignment.indexOf(QLatin1Char('='));
        // indexOf gives -1 when there is no '=' and 0 when the name is empty; both are refused.
        if (equals <= 0) {
            return fail(QStringLiteral("--property takes NAME=VALUE, not \"%1\"").arg(assignment));
        }
        const QString value = assignment.mid(equals + 1);
        const QJsonDocument json = QJsonDocument::fromJson("[" + value.toUtf8() + "]");
        properties.insert(assignment.left(equals),
                          json.isArray() ? json.array().at(0).toVariant() : QVariant(value));
    }

    // Without --scenario the engine keeps the state ScenarioEngine starts with.
    ScenarioEngine machine;
    if (parser.isSet(scenario)) {
        QFile file(parser.value(scenario));
        if (!file.open(QIODevice::ReadOnly)) {
            return fail(
                QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        }
        // A scenario that show rejects by throwing is reported along with the file's name.
        try {
            machine.show(file.readAll().toStdString());
        } catch (const std::exception& wrong) {
            return fail(
                QStringLiteral("%1: %2").arg(file.fileName(), QString::fromUtf8(wrong.what())));
        }
    }
    // The tray sheet needs no QML, so it returns before PanelServices and the QML module are set
    // up.
    if (viewName == QLatin1String(trayIconView)) {
        bool scaleOk = false;
        const double ratio = parser.value(scale).toDouble(&scaleOk);
        // !(ratio > 0) also refuses NaN; the ratio must lie above 0 and be at most 16.
        if (!scaleOk || !(ratio > 0) || ratio > 16) {
            return fail(QStringLiteral("--scale is a ratio above 0 and at most 16, not \"%1\"")
                            .arg(parser.value(scale)));
        }
        const QImage sheet = trayIconSheet(machine.engine(), ratio);
        if (!sheet.save(parser.value(output), "PNG")) {
            return fail(QStringLiteral("could not write %1").arg(parser.value(output)));
        }
        return 0;
    }
    PanelServices services(machine.engine(), {}, std::string(PopoverText::applicationId),
                           std::string(VENTORAL_VERSION));
    // The scheme sets the theme, whose window colour is later passed to render as the background.
    services.theme.setDark(schemeName == QLatin1String("dark"));
    registerPanelModule(services);
    // Applications are drawn with their desktop entries' icons, as the running program does.
    DesktopApplications applications(
        DesktopApplications::settingsFromEnvironment("/proc", getuid()));
    // The lookup captures applications by reference, so applications must outlive every render;
    // both live until main returns.
    AppIcon::setLookup(
        [&applications](const std::string& bundle) { return applications.iconFor(bundle); });

    QQmlEngine qml;
    PanelRenderer renderer(qml);
    QSizeF size;
    if (parser.isSet(width) || parser.isSet(height)) {
        bool widthOk = true, heightOk = true;
        size = QSizeF(parser.value(width).toDouble(&widthOk),
                      parser.value(height).toDouble(&heightOk));
        if (!widthOk || !heightOk || !(size.width() >= 1) || !(size.height() >= 1)) {
            return fail(
                QStringLiteral("--width and --height go together, each at least one point"));
        }
    }
    QString error;
    // With neither option, the default empty QSizeF is passed on. A null image comes back with
    // error filled in.
    const QImage image =
        renderer.render(source, size, services.theme.windowColor(), error, properties);
    if (image.isNull()) {
        return fail(QStringLiteral("the view \"%1\" could not be drawn: %2").arg(viewName, error));
    }
    // The PNG is written only after a successful render, so a view that fails to draw leaves any
    // earlier output file as it was.
    if (!image.save(parser.value(output), "PNG")) {
        return fail(QStringLiteral("could not write %1").arg(parser.value(output)));
    }
    return 0;
}
