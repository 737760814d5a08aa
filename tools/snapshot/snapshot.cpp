// Renders one of the panels' views from a scenario of engine state to a PNG, offscreen with Qt
// Quick's software renderer: `snapshot --list`, or
// `snapshot VIEW [--scenario FILE] [--scheme light|dark] [--width W] [--height H] [--scale S]
//  --output FILE`.
#include "application/engine/ScenarioEngine.h"
#include "application/qml/PanelModule.h"
#include "application/ui/EngineAdapter.h"
#include "application/ui/PanelRules.h"
#include "application/ui/PanelTheme.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "snapshot: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace ventoral;
    // Before the application exists: no display is needed, and no GPU.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--scale") {
            qputenv("QT_SCALE_FACTOR", argv[i + 1]);
        }
    }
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
    parser.addOptions({list, scenario, scheme, width, height, scale, output});
    parser.process(app);

    if (parser.isSet(list)) {
        for (const QString& name : PanelViews::names()) {
            std::printf("%s\n", qPrintable(name));
        }
        return 0;
    }
    if (parser.positionalArguments().size() != 1) {
        return fail(QStringLiteral("name one view (--list names them)"));
    }
    const QString viewName = parser.positionalArguments().front();
    const QUrl source = PanelViews::url(viewName);
    if (source.isEmpty()) {
        return fail(QStringLiteral("there is no view \"%1\" (--list names them)").arg(viewName));
    }
    if (!parser.isSet(output)) {
        return fail(QStringLiteral("--output names the PNG to write"));
    }
    const QString schemeName = parser.value(scheme);
    if (schemeName != QLatin1String("light") && schemeName != QLatin1String("dark")) {
        return fail(QStringLiteral("--scheme is light or dark, not \"%1\"").arg(schemeName));
    }

    ScenarioEngine machine;
    if (parser.isSet(scenario)) {
        QFile file(parser.value(scenario));
        if (!file.open(QIODevice::ReadOnly)) {
            return fail(
                QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        }
        try {
            machine.show(file.readAll().toStdString());
        } catch (const std::exception& wrong) {
            return fail(
                QStringLiteral("%1: %2").arg(file.fileName(), QString::fromUtf8(wrong.what())));
        }
    }
    EngineAdapter adapter(machine.engine());
    PanelTheme theme;
    theme.setDark(schemeName == QLatin1String("dark"));
    PanelRules rules;
    registerPanelModule(adapter, theme, rules);

    QQuickView view;
    view.setColor(theme.windowColor());
    view.setSource(source);
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError& error : view.errors()) {
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        }
        return fail(QStringLiteral("the view \"%1\" did not load").arg(viewName));
    }
    QQuickItem* root = view.rootObject();
    bool ok = true;
    const double w =
        parser.isSet(width) ? parser.value(width).toDouble(&ok) : root->implicitWidth();
    const double h =
        ok && parser.isSet(height) ? parser.value(height).toDouble(&ok) : root->implicitHeight();
    if (!ok || !(w >= 1) || !(h >= 1)) {
        return fail(QStringLiteral("the size must be at least one point each way"));
    }
    root->setSize(QSizeF(w, h));
    view.resize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
    view.show();
    // Two frames: the first settles layouts that depend on sizes.
    QEventLoop loop;
    int frames = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
        if (++frames >= 2) {
            loop.quit();
        } else {
            view.update();
        }
    });
    QTimer::singleShot(10000, &loop, [&] { loop.quit(); });
    view.update();
    loop.exec();
    const QImage image = view.grabWindow();
    if (image.isNull() || !image.save(parser.value(output), "PNG")) {
        return fail(QStringLiteral("could not write %1").arg(parser.value(output)));
    }
    return 0;
}
