#include "ProgramOnTheBench.h"

#include "common/NumberText.h"
#include "platform/profile/Profile.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/editor/EditorValidation.h"
#include "vantor/editor/EditorVariations.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <cmath>
#include <functional>
#include <ostream>
#include <map>

namespace {

using Lines = QList<QByteArray>;

enum class Source { Single, Three };

void PrintTo(Source source, std::ostream* out)
{
    *out << (source == Source::Single ? "a single-phase source" : "a three-phase source");
}

// How an engine family reads the run values: which instrument starts a
// step, and where each parameter's value is to be found in a step.
enum class Family { SwitchWholeStep, SwitchByVariation, PhaseToPhase, SourceDips, SourceVariations };

struct ShippedType {
    const char* text; // the entry of the test-type list
    Family family;
};

// Every power-quality type the shipped definitions offer for the switch and
// the source together.
const ShippedType kTypes[] = {
    {"AC VOLTAGE DIPS", Family::SwitchWholeStep},
    {"AC VOLTAGE DIPS (STANDARD STEP)", Family::SwitchWholeStep},
    {"AC VOLTAGE SHORT INTERRUPTIONS", Family::SwitchByVariation},
    {"AC VOLTAGE DIPS (PHASE TO PHASE)", Family::PhaseToPhase},
    {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", Family::SourceDips},
    {"AC VOLTAGE VARIATIONS", Family::SourceVariations},
    {"DC VOLTAGE VARIATIONS", Family::SourceVariations},
};

// The two values each numeric parameter takes when it is the one varied,
// and the value it holds while another one varies (short steps).
struct NumericPlan {
    const char* id;
    double fixed;
    double from;
    double to;
};

const NumericPlan kNumeric[] = {
    {"VOLTAGE", 0, 40, 70},         {"TEVENT", 5, 5, 10},   {"TINTERVAL", 0.5, 0.5, 1},
    {"ANGLE", 0, 0, 90},            {"Number of Events", 1, 1, 2}, {"T1", 0.01, 0.125, 0.25},
    {"T2", 0.1, 0.25, 0.5},         {"T3", 0.01, 0.125, 0.25},
};

// The variations types' voltage is in volts, the dips types' in percent.
NumericPlan PlanFor(const QString& id, Family family)
{
    for (const NumericPlan& plan : kNumeric)
        if (id.compare(QLatin1String(plan.id), Qt::CaseInsensitive) == 0) {
            if ((family == Family::SourceVariations || family == Family::SourceDips) && id == QLatin1String("VOLTAGE"))
                return {plan.id, 230, 100, 200};
            if (id == QLatin1String("TEVENT") && CurrentTest->Item(id)->Item(1)->Units().toUpper().contains("SEC"))
                return {plan.id, 0.02, 0.25, 0.5};
            return plan;
        }
    ADD_FAILURE() << "no plan for " << id.toStdString();
    return {"", 0, 0, 0};
}

// The switch's phase lines of one state: which phases the step disables.
QList<QByteArray> Disabled(const QString& state)
{
    if (state == QLatin1String("PHASE A") || state == QLatin1String("PHASES A-B"))
        return {":PHASE:DISABLE PHB", ":PHASE:DISABLE PHC"};
    if (state == QLatin1String("PHASE B"))
        return {":PHASE:DISABLE PHA", ":PHASE:DISABLE PHC"};
    if (state == QLatin1String("PHASE C"))
        return {":PHASE:DISABLE PHA", ":PHASE:DISABLE PHB"};
    return {};
}

// The angle the switch holds at the end of the set-up of a phase state, at
// an ANGLE of 0: each engine has its own offsets for phases B and C.
int OffsetOf(const QString& state, Family family)
{
    const bool shortInterruptions = family == Family::SwitchByVariation;
    if (state == QLatin1String("PHASE B") || state == QLatin1String("PHASES B-C"))
        return shortInterruptions ? 120 : 240;
    if (state == QLatin1String("PHASE C") || state == QLatin1String("PHASES C-A"))
        return shortInterruptions ? 240 : 120;
    return 0;
}

// The run's waits that serve the window end at once, and the instruments
// run their lists and events in no time: these tests look at what the runs
// send, and a run takes no longer than its traffic.
class ShippedTypesOnTheBench : public benchtest::ProgramOnTheBench, public ::testing::WithParamInterface<Source> {
protected:
    ShippedTypesOnTheBench()
        : useEventWaits(clock)
    {
        SkipReplyDelays(clock);
    }

    void PrepareBench() override
    {
        if (GetParam() == Source::Three)
            acSource.SetModel(sim::SimACSource::ThreePhaseKyvulvi());
        acSource.SetTimeScale(0);
        // A list, or events, that end as they start have taken their length on the
        // program's clock.
        acSource.OnInstantListEnd([this](qint64 ms) { clock.Skip(ms); });
        acSwitch.SetTimeScale(0);
        acSwitch.OnInstantEventsEnd([this](qint64 ms) { clock.Skip(ms); });
    }

    testsupport::SkipEventWaitsClock clock;
    testsupport::ScopedClock useEventWaits;

    // ---- the editor, as the operator uses it

    template <typename Control>
    static Control* On(const char* name, const QString& id)
    {
        auto* control = qobject_cast<Control*>(ControlElement(Pulse1, QString::fromLatin1(name), IdentifiertoIndex(id)));
        EXPECT_NE(control, nullptr) << name << " of " << id.toStdString();
        return control;
    }
    static void Type(QLineEdit* box, const QString& text)
    {
        if (!box)
            return;
        box->clear();
        QTest::keyClicks(box, text);
    }
    static QString Text(double value) { return numtext::PlainText(value); }
    static void SetFixed(const QString& id, double value)
    {

        if (auto* mode = On<QComboBox>("cmbVoltAngle", id))
            mode->setCurrentIndex(0);
        Type(On<QLineEdit>("txtInitialValue", id), Text(value));
    }
    static void SetRamp(const QString& id, double from, double to)
    {
        if (auto* mode = On<QComboBox>("cmbVoltAngle", id))
            mode->setCurrentIndex(1);
        Type(On<QLineEdit>("txtInitialValue", id), Text(from));
        Type(On<QLineEdit>("txtFinalValue", id), Text(to));
        Type(On<QLineEdit>("txtStepValue", id), Text(std::abs(to - from)));
    }
    static QStringList Offered(const QString& id)
    {
        QStringList states;
        if (auto* list = On<QListWidget>("lstStates", id))
            for (int row = 0; row < list->count(); ++row)
                states << list->item(row)->text();
        return states;
    }
    static void ChooseStates(const QString& id, int count)
    {
        auto* list = On<QListWidget>("lstStates", id);
        auto* add = On<QPushButton>("cmdAddState", id);
        if (!list || !add)
            return;
        if (auto* clear = On<QPushButton>("cmdClearAllStates", id); clear && clear->isEnabled())
            clear->click();
        list->clearSelection();
        for (int row = 0; row < count && row < list->count(); ++row)
            list->item(row)->setSelected(true);
        add->click();
    }
    static QStringList Held(const QString& id)
    {
        QStringList names;
        const auto states = CurrentTest->Item(id);
        for (int k = 1; k <= states->Count(); ++k)
            names << states->Item(k)->Name();
        return names;
    }
    static QComboBox* GeneralList(const QString& name)
    {
        for (auto* combo : Pulse1->findChildren<QComboBox*>())
            if (combo->objectName().startsWith(QLatin1String("cmbListGeneral_")) &&
                combo->property("Tag").toString().compare(name, Qt::CaseInsensitive) == 0)
                return combo;
        return nullptr;
    }
    static void Choose(const QString& name, const QString& value)
    {
        QComboBox* list = GeneralList(name);
        ASSERT_NE(list, nullptr) << name.toStdString();
        const int entry = list->findText(value);
        ASSERT_GE(entry, 0) << value.toStdString();
        list->setCurrentIndex(entry);
        ASSERT_EQ(CurrentTest->GenParamItem(name)->Value(), value);
    }
    static QLineEdit* GeneralBox(const QString& name)
    {
        for (auto* box : Pulse1->findChildren<QLineEdit*>())
            if (box->objectName().startsWith(QLatin1String("txtGeneral_")) &&
                box->property("Tag").toString().compare(name, Qt::CaseInsensitive) == 0)
                return box;
        ADD_FAILURE() << "no box for " << name.toStdString();
        return nullptr;
    }
    static QStringList Ids()
    {
        QStringList ids;
        for (int i = 1; i <= CurrentTest->Count(); ++i)
            ids << CurrentTest->Item(i)->VariationID();
        return ids;
    }
    static bool IsNumeric(const QString& id) { return CurrentTest->Item(id)->VariationType() == QLatin1String("NUMERIC"); }

    // Every numeric parameter at its short fixed value and every list at its
    // first state, no delay between steps.
    static void Shorten(Family family)
    {
        // Editing a parameter may move it in the test's order.
        for (const QString& id : Ids()) {
            if (IsNumeric(id))
                SetFixed(id, PlanFor(id, family).fixed);
            else
                ChooseStates(id, 1);
        }
        Type(Pulse1->findChild<QLineEdit*>(QStringLiteral("txtStepDelay")), QStringLiteral("0"));
    }

    // ---- the run

    struct Traffic {
        Lines toSwitch;
        Lines toSource;
    };
    Traffic Go()
    {
        const qsizetype switchFrom = acSwitch.Received().size();
        const qsizetype sourceFrom = acSource.Received().size();
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo); // no report of the test
        cmdGOButton_Click();
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
        EXPECT_EQ(CurrentTest->Status(), "PASS");
        return {acSwitch.Received().mid(switchFrom), acSource.Received().mid(sourceFrom)};
    }
    // The lines of each step: what was sent up to and including the line
    // that starts it.
    static QList<Lines> Steps(const Lines& lines, const QByteArray& start)
    {
        QList<Lines> steps;
        Lines step;
        for (const QByteArray& line : lines) {
            if (line == ":SYST:ERR?")
                continue;
            step << line;
            if (line == start) {
                steps << step;
                step.clear();
            }
        }
        return steps;
    }
    static QByteArray Last(const Lines& lines, const QByteArray& header)
    {
        QByteArray found;
        for (const QByteArray& line : lines)
            if (line.startsWith(header))
                found = line.mid(header.size()).trimmed();
        return found;
    }
    static double Period() { return 1.0 / static_cast<double>(MainsFrequency); }

    QString Where() const
    {
        return QStringLiteral("%1 / %2 / %3").arg(type_, id_, GetParam() == Source::Three ? "three-phase" : "single-phase");
    }

    // One run in which `id` takes `values` and everything else stays short.
    void RunVaried(const ShippedType& type, const QString& id);
    void ExpectSwitchSteps(Family family, const QString& id, const QStringList& values, const Traffic& t);
    void ExpectSourceSteps(Family family, const QString& id, const QStringList& values, const Traffic& t);

    QString type_;
    QString id_;
};

void ShippedTypesOnTheBench::RunVaried(const ShippedType& type, const QString& id)
{
    SelectType(QString::fromLatin1(type.text));
    Shorten(type.family);
    QStringList values;
    if (IsNumeric(id)) {
        const NumericPlan plan = PlanFor(id, type.family);
        SetRamp(id, plan.from, plan.to);
        values = {Text(plan.from), Text(plan.to)};
    } else {
        values = Offered(id);
        ChooseStates(id, int(values.size()));
        EXPECT_EQ(Held(id), values) << Where().toStdString();
    }
    const Traffic t = Go();
    if (type.family == Family::SourceDips || type.family == Family::SourceVariations)
        ExpectSourceSteps(type.family, id, values, t);
    else
        ExpectSwitchSteps(type.family, id, values, t);
}

void ShippedTypesOnTheBench::ExpectSwitchSteps(Family family, const QString& id, const QStringList& values,
                                               const Traffic& t)
{
    const std::string where = Where().toStdString();
    const QList<Lines> steps = Steps(t.toSwitch, ":INIT");
    ASSERT_EQ(steps.size(), values.size()) << where;
    const double tevent = PlanFor(QStringLiteral("TEVENT"), family).fixed * Period();
    const double tinterval = PlanFor(QStringLiteral("TINTERVAL"), family).fixed;
    QStringList voltages;
    for (int k = 0; k < values.size(); ++k) {
        const Lines& step = steps[k];
        const QString value = values[k];
        const std::string at = where + " step " + std::to_string(k + 1);
        if (id == QLatin1String("ANGLE")) {
            EXPECT_EQ(Last(step, ":TPHASE "), value.toLatin1()) << at;
        } else if (id == QLatin1String("TEVENT")) {
            EXPECT_NEAR(Last(step, ":TEVENT ").toDouble(), value.toDouble() * Period(), 1e-9) << at;
            EXPECT_NEAR(Last(step, ":TREP ").toDouble(), (value.toDouble() * Period() + tinterval) / Period(), 1e-6)
                << at;
        } else if (id == QLatin1String("TINTERVAL")) {
            EXPECT_NEAR(Last(step, ":TREP ").toDouble(), (tevent + value.toDouble()) / Period(), 1e-6) << at;
            EXPECT_NEAR(Last(step, ":TEVENT ").toDouble(), tevent, 1e-9) << at;
        } else if (id == QLatin1String("Number of Events")) {
            EXPECT_EQ(Last(step, ":TEST:COUNT "), value.toLatin1()) << at;
        } else if (id == QLatin1String("PHASE SELECTION")) {
            // What the step disables after it last enabled every phase.
            Lines disabled;
            for (const QByteArray& line : step) {
                if (line == ":PHASE:ENABLE ALLPH")
                    disabled.clear();
                else if (line.startsWith(":PHASE:DISABLE"))
                    disabled << line;
            }
            EXPECT_EQ(disabled, Disabled(value)) << at;
            EXPECT_EQ(Last(step, ":TPHASE ").toInt(), OffsetOf(value, family)) << at;
        }
        if (id == QLatin1String("VOLTAGE"))
            voltages << value;
    }
    if (id == QLatin1String("VOLTAGE")) {
        // The source gives each step its dip voltage.
        QList<double> expected;
        for (const QString& value : voltages)
            expected << (family == Family::PhaseToPhase ? 230.0 / 100 * value.chopped(1).toDouble()
                                                        : 230.0 / 100 * value.toDouble());
        QList<double> sent;
        for (const QByteArray& line : t.toSource)
            if (line.startsWith(":SOUR:VOLT "))
                sent << line.mid(11).toDouble();
        qsizetype from = 0;
        for (double volts : expected) {
            const qsizetype at = sent.indexOf(std::round(volts), from) >= 0 ? sent.indexOf(std::round(volts), from)
                                                                             : sent.indexOf(volts, from);
            EXPECT_GE(at, 0) << where << " voltage " << volts;
            from = at + 1;
        }
    }
}

void ShippedTypesOnTheBench::ExpectSourceSteps(Family family, const QString& id, const QStringList& values,
                                               const Traffic& t)
{
    const std::string where = Where().toStdString();
    const QList<Lines> steps = Steps(t.toSource, "INIT:IMM");
    ASSERT_EQ(steps.size(), values.size()) << where;
    auto fixed = [&](const char* other) { return Text(PlanFor(QString::fromLatin1(other), family).fixed); };
    for (int k = 0; k < values.size(); ++k) {
        const Lines& step = steps[k];
        const QString v = values[k];
        const std::string at = where + " step " + std::to_string(k + 1);
        QStringList dwell;
        if (family == Family::SourceDips) {
            // The dips list: to VOLTAGE for TEVENT, back for TINTERVAL.
            dwell = {id == QLatin1String("TEVENT") ? v : fixed("TEVENT"),
                     id == QLatin1String("TINTERVAL") ? v : fixed("TINTERVAL")};
            const QString volts = id == QLatin1String("VOLTAGE") ? v : fixed("VOLTAGE");
            EXPECT_EQ(Last(step, "LIST:VOLT "), (volts + QStringLiteral(",230")).toLatin1()) << at;
        } else {
            dwell = {"0.005", "0.005"};
            for (const char* time : {"T1", "T2", "T3", "TINTERVAL"})
                dwell << (id == QLatin1String(time) ? v : fixed(time));
            const QString volts = id == QLatin1String("VOLTAGE") ? v : fixed("VOLTAGE");
            EXPECT_EQ(Last(step, "LIST:VOLT "), QStringList({"230", "230", volts, volts, "230", "230"}).join(',').toLatin1())
                << at;
        }
        EXPECT_EQ(Last(step, "LIST:DWELL "), dwell.join(',').toLatin1()) << at;
        EXPECT_EQ(Last(step, "LIST:COUNT "), (id == QLatin1String("Number of Events") ? v : fixed("Number of Events")).toLatin1())
            << at;
    }
}

// Every parameter of every shipped type, varied alone over two values the
// editor offers (every state of a list), reaches the instruments where its
// engine puts it, step by step.
TEST_P(ShippedTypesOnTheBench, EveryVariedParameterReachesTheInstruments)
{
    for (const ShippedType& type : kTypes) {
        type_ = QString::fromLatin1(type.text);
        SelectType(type_);
        if (HasFatalFailure())
            return;
        for (const QString& id : Ids()) {
            id_ = id;
            RunVaried(type, id);
            if (HasFatalFailure())
                return;
        }
    }
}

// A test of every shipped type with each parameter varied (every state of
// each list) and its lists' choices made is saved, and opened again after
// another type was chosen: every value comes back. FREQUENCY is the
// operator's for the AC-source types (and the source's mains from then on),
// the measured mains for the AC-switch types.
TEST_P(ShippedTypesOnTheBench, EverySettingComesBackFromTheSavedFile)
{
    QTemporaryDir dir;
    for (const ShippedType& type : kTypes) {
        type_ = QString::fromLatin1(type.text);
        SelectType(type_);
        if (HasFatalFailure())
            return;
        const bool sourceType = type.family == Family::SourceDips || type.family == Family::SourceVariations;
        std::map<QString, QStringList> expected;
        // Editing a parameter may move it in the test's order.
        for (const QString& id : Ids()) {
            if (IsNumeric(id)) {
                const NumericPlan plan = PlanFor(id, type.family);
                SetRamp(id, plan.to, plan.from);
                expected[id] = {QStringLiteral("1"), Text(plan.to), Text(plan.from), Text(std::abs(plan.to - plan.from))};
            } else {
                ChooseStates(id, int(Offered(id).size()));
                expected[id] = Offered(id);
            }
        }
        if (CurrentTest->IsGenParam(QStringLiteral("INTERRUPTION TYPE")))
            Choose(QStringLiteral("INTERRUPTION TYPE"), QStringLiteral("SHORT CIRCUIT"));
        // The DC types offer the frequency 0 only, which leaves the mains
        // frequency as it was.
        const bool dc = type_.startsWith(QLatin1String("DC "));
        const QString hertz = QString::fromLatin1(dc ? "0" : "60");
        Choose(QStringLiteral("FREQUENCY"), hertz);
        const QString interruption = CurrentTest->IsGenParam(QStringLiteral("INTERRUPTION TYPE"))
                                         ? CurrentTest->GenParamItem(QStringLiteral("INTERRUPTION TYPE"))->Value()
                                         : QString();

        const QString path = dir.filePath(QStringLiteral("TYPE%1.PLS").arg(int(&type - kTypes)));
        ui::TestResponder::Instance().QueueFileName(path);
        mnuSaveAs_Click();
        ASSERT_TRUE(QFile::exists(path)) << type.text;
        SelectType(QString::fromLatin1(type.family == Family::SwitchWholeStep ? "AC VOLTAGE VARIATIONS"
                                                                              : "AC VOLTAGE DIPS"));
        ui::TestResponder::Instance().QueueFileName(path);
        const float mainsBefore = MainsFrequency;
        mnuOpen_Click();
        ASSERT_EQ(CurrentTest->PulseType(), type_);
        EXPECT_EQ(Pulse1->cmbPulseList->currentText(), type_);

        for (const auto& [id, values] : expected) {
            if (IsNumeric(id)) {
                const auto v = CurrentTest->Item(id)->Item(1);
                EXPECT_EQ(QStringList({QString::number(v->Mode()), Text(v->InitialValue()), v->FinalValue(), v->StepValue()}),
                          values)
                    << type.text << " " << id.toStdString();
            } else {
                EXPECT_EQ(Held(id), values) << type.text << " " << id.toStdString();
            }
        }
        const QString frequency = CurrentTest->GenParamItem(QStringLiteral("FREQUENCY"))->Value();
        if (sourceType) {
            EXPECT_EQ(frequency, hertz) << type.text;
            EXPECT_EQ(MainsFrequency, dc ? mainsBefore : 60.0f) << type.text;
        } else {
            EXPECT_NE(MainsFrequency, 0.0f);
            EXPECT_EQ(frequency, QString::number(static_cast<double>(MainsFrequency), 'g', 7)) << type.text;
        }
        if (!interruption.isEmpty()) {
            EXPECT_EQ(CurrentTest->GenParamItem(QStringLiteral("INTERRUPTION TYPE"))->Value(), interruption);
        }
        EXPECT_EQ(TestTiming->StepDurationMode(), 3) << type.text;
        EXPECT_EQ(TestTiming->TestDuration(), 1) << type.text;
    }
}

// The AC-source type with an AC output runs at the frequency the operator
// chose: the source's output and its lists get it.
TEST_P(ShippedTypesOnTheBench, ChosenFrequencyReachesTheSource)
{
    for (const char* text : {"AC VOLTAGE VARIATIONS"}) {
        type_ = QString::fromLatin1(text);
        id_ = QStringLiteral("FREQUENCY");
        SelectType(type_);
        const Family family = type_.contains(QLatin1String("VARIATIONS")) ? Family::SourceVariations : Family::SourceDips;
        Shorten(family);
        for (const char* hertz : {"60", "50"}) {
            Choose(QStringLiteral("FREQUENCY"), QString::fromLatin1(hertz));
            EXPECT_EQ(MainsFrequency, QByteArray(hertz).toFloat()) << text;
            const Traffic t = Go();
            EXPECT_TRUE(t.toSource.contains(QByteArray(":FREQ  ") + hertz)) << text << " " << hertz;
            const QByteArray list = family == Family::SourceDips ? QByteArray(hertz) + ',' + hertz : QByteArray(hertz);
            EXPECT_EQ(Last(t.toSource, "LIST:FREQ "), list) << text << " " << hertz;
        }
    }
}

// The DC types run on DC: their only frequency, 0, makes the source's
// output DC, no frequency goes out, and the source gets the operator's
// voltage (the DC dips go from the nominal voltage to it); the DC dips'
// list starts at angle 0.
TEST_P(ShippedTypesOnTheBench, DcTypesRunOnDc)
{
    const struct {
        const char* text;
        Family family;
        QByteArray voltages; // the source's list of levels
    } cases[] = {{"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", Family::SourceDips, "75,110"},
                 {"DC VOLTAGE VARIATIONS", Family::SourceVariations, "110,110,75,75,110,110"}};
    for (const auto& c : cases) {
        type_ = QString::fromLatin1(c.text);
        const qsizetype sourceFrom = acSource.Received().size();
        SelectType(type_);
        // Choosing the type already readies the source: for DC, never AC.
        const Lines selection = acSource.Received().mid(sourceFrom);
        EXPECT_TRUE(selection.contains(":MODE DC")) << c.text;
        EXPECT_FALSE(selection.contains(":MODE AC")) << c.text;
        Shorten(c.family);
        QComboBox* frequency = GeneralList(QStringLiteral("FREQUENCY"));
        ASSERT_NE(frequency, nullptr) << c.text;
        EXPECT_EQ(frequency->count(), 1) << c.text;
        EXPECT_EQ(frequency->itemText(0), "0") << c.text;
        EXPECT_EQ(CurrentTest->GenParamItem(QStringLiteral("FREQUENCY"))->Value(), "0") << c.text;
        Type(GeneralBox(QStringLiteral("UNOM")), QStringLiteral("110"));
        ASSERT_EQ(CurrentTest->GenParamItem(QStringLiteral("UNOM"))->Value(), "110") << c.text;
        SetFixed(QStringLiteral("VOLTAGE"), 75);
        for (int run = 1; run <= 2; ++run) {
            const Traffic t = Go();
            const std::string where = std::string(c.text) + " run " + std::to_string(run);
            EXPECT_TRUE(t.toSource.contains(":MODE DC")) << where;
            EXPECT_FALSE(t.toSource.contains(":MODE AC")) << where;
            for (const QByteArray& line : t.toSource) {
                EXPECT_FALSE(line.contains("FREQ")) << where << ": " << line.constData();
            }
            EXPECT_EQ(Last(t.toSource, "LIST:VOLT "), c.voltages) << where;
            EXPECT_TRUE(t.toSource.contains(":SOUR:VOLT 110.0")) << where;
            if (c.family == Family::SourceDips) {
                EXPECT_TRUE(t.toSource.contains("TRIG:SYNC:PHASE 0")) << where;
            }
            EXPECT_EQ(t.toSwitch, Lines{}) << where;
        }
    }
}

// Both kinds of interruption: an open circuit switches the source off, the
// other kind holds it at 0 V with its output on; the switch is set for each.
TEST_P(ShippedTypesOnTheBench, InterruptionTypeSetsSwitchAndSource)
{
    type_ = QStringLiteral("AC VOLTAGE SHORT INTERRUPTIONS");
    id_ = QStringLiteral("INTERRUPTION TYPE");
    SelectType(type_);
    Shorten(Family::SwitchByVariation);
    const struct {
        const char* choice;
        QByteArray operation;
        QByteArray output;
    } cases[] = {{"OPEN CIRCUIT", ":OPERATION INTERRUPTION", ":OUTP 0"},
                 {"SHORT CIRCUIT", ":OPERATION DIPS", ":OUTP 1;*WAI"}};
    for (const auto& c : cases) {
        Choose(QStringLiteral("INTERRUPTION TYPE"), QString::fromLatin1(c.choice));
        const Traffic t = Go();
        EXPECT_TRUE(t.toSwitch.contains(c.operation)) << c.choice;
        Lines toSource = t.toSource;
        toSource.removeAll(":SYST:ERR?");
        const qsizetype zero = toSource.indexOf(":SOUR:VOLT 0.0");
        ASSERT_GE(zero, 0) << c.choice;
        EXPECT_EQ(toSource.indexOf(c.output, zero), zero + 1) << c.choice;
    }
}

// The estimate of a dips test counts each step as its event and its
// interval, for every event of the step, as the step the switch repeats.
TEST_P(ShippedTypesOnTheBench, EstimateFollowsTheStepTheSwitchRuns)
{
    type_ = QStringLiteral("AC VOLTAGE DIPS");
    SelectType(type_);
    Shorten(Family::SwitchWholeStep);
    SetFixed(QStringLiteral("Number of Events"), 3);
    SetFixed(QStringLiteral("TEVENT"), 10);
    auto* estimate = Pulse1->findChild<QLabel*>(QStringLiteral("TestTime"));
    ASSERT_NE(estimate, nullptr);
    for (double interval : {10.0, 20.0}) {
        SetFixed(QStringLiteral("TINTERVAL"), interval);
        // Step time (TEVENT + TINTERVAL) for each of the 3 events, and the
        // 2 seconds every power-quality run adds.
        const double seconds = (10 * Period() + interval) * 3 + 2;
        EXPECT_EQ(estimate->text(), CTime::SecondsToTime(seconds)) << interval;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ShippedTypesOnTheBench, ::testing::Values(Source::Single, Source::Three),
                         [](const ::testing::TestParamInfo<Source>& info) {
                             return info.param == Source::Three ? "ThreePhase" : "SinglePhase";
                         });

} // namespace
