#pragma once

#include "application/ui/CurveEditorPresenter.h"
#include "application/ui/EngineAdapter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <map>

namespace ventoral {

// One curve editor's working copy, for its view: it touches the engine only to save, select and
// delete, and follows the engine's active selection.
class CurveEditorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(ventoral::EngineAdapter* engine READ engine WRITE setEngine NOTIFY changed)
    Q_PROPERTY(double plotWidth READ plotWidth WRITE setPlotWidth NOTIFY changed)
    Q_PROPERTY(double plotHeight READ plotHeight WRITE setPlotHeight NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString saveTitle READ saveTitle NOTIFY changed)
    Q_PROPERTY(QString presetName READ presetName WRITE setPresetName NOTIFY changed)
    Q_PROPERTY(int sensorBinding READ sensorBinding WRITE setSensorBinding NOTIFY changed)
    Q_PROPERTY(QStringList bindingTitles READ bindingTitles NOTIFY changed)
    // The sensor picker: each entry's title, section and reading; the one chosen.
    Q_PROPERTY(QVariantList sourceChoices READ sourceChoices NOTIFY sourcesChanged)
    Q_PROPERTY(int sourceIndex READ sourceIndex WRITE setSourceIndex NOTIFY sourcesChanged)
    Q_PROPERTY(QString sourceTitle READ sourceTitle NOTIFY sourcesChanged)
    // A mix is being chosen: its checklist, each entry's title, section, reading and checked;
    // the same filtered and grouped: each group's section and entries (with their index).
    Q_PROPERTY(bool choosesMix READ choosesMix NOTIFY sourcesChanged)
    Q_PROPERTY(QVariantList mixEntries READ mixEntries NOTIFY sourcesChanged)
    Q_PROPERTY(QVariantList mixGroups READ mixGroups NOTIFY sourcesChanged)
    Q_PROPERTY(QString mixFilter READ mixFilter WRITE setMixFilter NOTIFY sourcesChanged)
    // Enough channels to want the filter.
    Q_PROPERTY(bool offersMixFilter READ offersMixFilter NOTIFY sourcesChanged)
    // The hysteresis and ramp fields, in order: each one's field, title, unit, accessible name
    // and text; renewed only with the curve, so that a field being typed in stays. What is
    // wrong with each, by field.
    Q_PROPERTY(QVariantList limits READ limits NOTIFY limitsChanged)
    Q_PROPERTY(QVariantMap limitErrors READ limitErrors NOTIFY changed)
    // Why the curve cannot be saved now; empty when it can.
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY changed)
    // Each: temperature, percentage, x, y, active, label, labelDx, labelDy.
    Q_PROPERTY(QVariantList points READ points NOTIFY changed)
    // The curve and the reading, in the plot's coordinates.
    Q_PROPERTY(QVariantList curve READ curve NOTIFY changed)
    Q_PROPERTY(double readingX READ readingX NOTIFY changed)
    Q_PROPERTY(double readingY READ readingY NOTIFY changed)
    // Whether the current reading is drawn: not for a binding nothing measures.
    Q_PROPERTY(bool showsReading READ showsReading NOTIFY changed)
    Q_PROPERTY(QString minLegend READ minLegend CONSTANT)
    Q_PROPERTY(QString currentLegend READ currentLegend NOTIFY changed)
    Q_PROPERTY(QString maxLegend READ maxLegend CONSTANT)

public:
    explicit CurveEditorModel(QObject* parent = nullptr);

    EngineAdapter* engine() const { return adapter_; }
    void setEngine(EngineAdapter* adapter);
    double plotWidth() const { return mapping_.width(); }
    void setPlotWidth(double width);
    double plotHeight() const { return mapping_.height(); }
    void setPlotHeight(double height);
    QVariantMap texts() const;
    bool isEditing() const { return CurveEditor::isEditing(state_); }
    QString title() const;
    QString saveTitle() const;
    QString presetName() const;
    void setPresetName(const QString& name);
    int sensorBinding() const { return static_cast<int>(state_.sensorBinding); }
    void setSensorBinding(int index);
    QStringList bindingTitles() const;
    QVariantList sourceChoices() const;
    int sourceIndex() const;
    void setSourceIndex(int index);
    QString sourceTitle() const;
    bool choosesMix() const { return state_.choosesMix; }
    QVariantList mixEntries() const;
    QVariantList mixGroups() const;
    QString mixFilter() const { return mixFilter_; }
    void setMixFilter(const QString& filter);
    bool offersMixFilter() const;
    QVariantList limits() const;
    QVariantMap limitErrors() const;
    QString saveProblem() const;
    QVariantList points() const;
    QVariantList curve() const;
    double readingX() const;
    double readingY() const;
    bool showsReading() const { return currentTemperature().has_value(); }
    QString minLegend() const;
    QString currentLegend() const;
    QString maxLegend() const;

    const CurveEditorState& state() const { return state_; }

    // A drag step of the point at `index` to a pointer in the plot's coordinates.
    Q_INVOKABLE void drag(int index, double x, double y);
    // A drag step to a temperature and percentage, as the keyboard moves a point.
    Q_INVOKABLE void dragToValues(int index, double temperature, double percentage);
    Q_INVOKABLE void endDrag();
    // A press on a point selects it without moving it.
    Q_INVOKABLE void select(int index);
    // Whether a press has moved far enough to be a drag.
    Q_INVOKABLE bool passesDragDistance(double dx, double dy) const;
    // Moves a focused point for a key; false for a key that moves nothing.
    Q_INVOKABLE bool nudge(int index, int key, bool fine);
    // Ticks or unticks the mix's entry at `index`.
    Q_INVOKABLE void toggleMix(int index);
    // A hysteresis or ramp field's text ("hysteresis", "rampUp", "rampDown"): kept as typed,
    // and its value taken where it is one.
    Q_INVOKABLE void setLimit(const QString& field, const QString& text);
    // Opens the custom curve `id` (a fan's own) to edit without selecting it.
    Q_INVOKABLE void editCurve(const QString& id);
    Q_INVOKABLE void save();
    Q_INVOKABLE void newCurve();
    Q_INVOKABLE void deletePreset();

signals:
    void changed();
    // The sensor picker and the mix list: not on every drag step, which would rebuild them.
    void sourcesChanged();
    void limitsChanged();

private:
    // The binding's temperature where a sensor of its own gives it; none where it only follows
    // the CPU's.
    std::optional<double> currentTemperature() const;
    // A summary reading where a sensor of its own gives it.
    std::optional<double> summaryTemperature(TargetSensorBinding binding) const;
    bool isMeasured(TargetSensorBinding binding) const;
    void followSelection();
    void forgetIfDeleted();
    void setState(CurveEditorState state);
    std::vector<SourceChoice> choices() const;
    const std::vector<ThermalSensor>& sensors() const;
    // The fields show the state's limits again.
    void resetLimitTexts();
    struct TypedLimit {
        QString text;
        QString error;
    };
    std::map<QString, TypedLimit> limitTexts_;
    QString mixFilter_;

    QPointer<EngineAdapter> adapter_;
    CurveEditorState state_;
    CurvePlotMapping mapping_{1, 1};
};

} // namespace ventoral
