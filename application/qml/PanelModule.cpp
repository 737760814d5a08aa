/*
 * Makes the panel items and the shared services known to QML under the "Ventoral" 1.0 import, and
 * maps view names to files among the resources. The services are registered by address, so the
 * PanelServices passed in must outlive every engine that loads these views. A symbol font that
 * fails to load only logs a warning; registration goes on without it. The names() and url()
 * functions read the same static table.
 */
#include "application/qml/PanelModule.h"

#include "application/qml/PanelItems.h"
#include "application/ui/CurveEditorModel.h"
#include "application/ui/PanelControllers.h"
#include "application/ui/SymbolTable.h"

#include <QFontDatabase>
#include <QQmlEngine>
#include <map>

namespace ventoral {
namespace {

// View name → its file among the panels' resources.
const std::map<QString, QString>& views() {
    // A std::map keeps its keys sorted, so names() lists the views alphabetically rather than in
    // the order written here.
    static const std::map<QString, QString> table{
        {QStringLiteral("gallery"), QStringLiteral("GalleryView.qml")},
        {QStringLiteral("popover"), QStringLiteral("PopoverSummaryView.qml")},
        {QStringLiteral("popover-details"), QStringLiteral("PopoverDetailsView.qml")},
        {QStringLiteral("dashboard"), QStringLiteral("DashboardView.qml")},
        {QStringLiteral("curve-editor"), QStringLiteral("CurveEditorView.qml")},
    };
    return table;
}

} // namespace

void registerPanelModule(PanelServices& services) {
    // addApplicationFont returns a negative id when the font cannot be loaded.
    if (QFontDatabase::addApplicationFont(QString::fromLatin1(SymbolTable::iconFontPath)) < 0) {
        qWarning("the symbol font %s could not be loaded: symbols will be missing",
                 SymbolTable::iconFontPath);
    }
    const char* uri = "Ventoral";
    // Registered as existing instances: QML uses these objects directly rather than creating its
    // own.
    qmlRegisterSingletonInstance(uri, 1, 0, "Engine", &services.adapter);
    qmlRegisterSingletonInstance(uri, 1, 0, "Theme", &services.theme);
    qmlRegisterSingletonInstance(uri, 1, 0, "Rules", &services.rules);
    qmlRegisterSingletonInstance(uri, 1, 0, "Popover", &services.popover);
    qmlRegisterType<SymbolIcon>(uri, 1, 0, "SymbolIcon");
    qmlRegisterType<GaugeDial>(uri, 1, 0, "GaugeDial");
    qmlRegisterType<FlowRibbons>(uri, 1, 0, "FlowRibbons");
    qmlRegisterType<HistoryPlot>(uri, 1, 0, "HistoryPlot");
    qmlRegisterType<SoftShadow>(uri, 1, 0, "SoftShadow");
    qmlRegisterType<ImageItem>(uri, 1, 0, "ImageItem");
    qmlRegisterType<GradientPlate>(uri, 1, 0, "GradientPlate");
    qmlRegisterType<CurvePlot>(uri, 1, 0, "CurvePlot");
    qmlRegisterType<CurveEditorModel>(uri, 1, 0, "CurveEditorModel");
    qmlRegisterSingletonInstance(uri, 1, 0, "Dashboard", &services.dashboard);
    qmlRegisterSingletonInstance(uri, 1, 0, "PowerPage", &services.powerPage);
    qmlRegisterSingletonInstance(uri, 1, 0, "MenuBarPage", &services.menuBarPage);
    qmlRegisterType<AppIcon>(uri, 1, 0, "AppIcon");
    qmlRegisterType<SpinPhase>(uri, 1, 0, "SpinPhase");
    qmlRegisterType<CopiedRows>(uri, 1, 0, "CopiedRows");
}

namespace PanelViews {

QStringList names() {
    QStringList list;
    for (const auto& [name, file] : views()) {
        list << name;
    }
    return list;
}

QUrl url(const QString& name) {
    auto it = views().find(name);
    // A name not in the table gives an empty QUrl. For example, "dashboard" gives
    // qrc:/ventoral/views/DashboardView.qml.
    return it == views().end() ? QUrl() : QUrl(QStringLiteral("qrc:/ventoral/views/") + it->second);
}

} // namespace PanelViews
} // namespace ventoral
