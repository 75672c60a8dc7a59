/*
 * Holds one test in memory, copies it, saves it to and loads it from a numbered block of an ini
 * document, and steps its varied parameters through their combinations. The position of a
 * parameter in MultiCollection matters throughout: it sets the stepping speed, the section number
 * in the file and the index passed to the event counts. A run sends the present values with PULSE,
 * moves to the next combination with PulseIncrement and returns to the start with ResetRunValues.
 * Loading and copying both begin with Flush, so neither merges into the parameters already held.
 */
#include "vantor/model/CTestInfo.h"

#include "platform/profile/IniRoutines.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/TestFileValues.h"
#include "vantor/base/Globals.h"
#include "vantor/base/Texts.h"

#include <algorithm>
#include <limits>

namespace {

// A number counts as a key even when it is 0, because only an invalid or null variant or an empty
// string is taken as empty. Position 0 therefore goes on to the collection's own lookup.
bool IsEmptyKey(const QVariant& key)
{
    return !key.isValid() || key.isNull() || (key.typeId() == QMetaType::QString && key.toString().isEmpty());
}

QString BlockPrefix(int n) { return QStringLiteral("Test") + testfile::PlainWhole(n); }

} // namespace

CTestInfo::CTestInfo() : status_(LoadResString(89)) {}

// The caller must pass the name in upper case, since only the stored side is converted: asking for
// "Level" does not find a stored "Level", asking for "LEVEL" does.
bool CTestInfo::IsGenParam(const QString& sName) const
{
    bool found = false;
    for (const auto& p : GenCollection)
        if (p->Name().toUpper() == sName)
            found = true;
    return found;
}

bool CTestInfo::IsMultiParam(const QString& sName) const
{
    const QString wanted = sName.toUpper();
    bool found = false;
    for (const auto& p : MultiCollection)
        if (p->VariationID().toUpper() == wanted)
            found = true;
    return found;
}

// A parameter with several entries counts without a look at its mode. With one entry or none,
// entry 1 is read, so a parameter without entries raises an error here instead of counting as
// fixed.
qint16 CTestInfo::NumDynamic() const
{
    qint16 count = 0;
    for (const auto& p : MultiCollection) {
        if (p->Count() > 1 || p->VarCollection.Item(1)->Mode() > 0)
            ++count;
    }
    return count;
}

// Exchanging two positions also exchanges their stepping speed and their section numbers in a
// saved file. Both positions are looked up before the test for equality, so a position that is not
// held raises the collection's error even when the two are the same.
void CTestInfo::SwapIndexes(int nObjectIndexFrom, int nObjectIndexTo)
{
    const auto a = MultiCollection.Item(nObjectIndexFrom);
    const auto b = MultiCollection.Item(nObjectIndexTo);
    const QString keyA = MultiCollection.KeyAt(nObjectIndexFrom);
    const QString keyB = MultiCollection.KeyAt(nObjectIndexTo);
    if (nObjectIndexFrom == nObjectIndexTo)
        return;
    // Rebuild with the two entries exchanged, each keeping its own key.
    KeyedCollection<std::shared_ptr<CMultiVariations>> reordered;
    // The new collection is filled in position order: exchanging 1 and 3 of A, B, C adds C, B, A.
    // The parameters themselves are shared pointers and are not copied, so pointers held elsewhere
    // still refer to the same objects.
    for (int i = 1; i <= MultiCollection.Count(); ++i) {
        if (i == nObjectIndexFrom)
            reordered.Add(b, keyB);
        else if (i == nObjectIndexTo)
            reordered.Add(a, keyA);
        else
            reordered.Add(MultiCollection.Item(i), MultiCollection.KeyAt(i));
    }
    MultiCollection = reordered;
}

// The source must be another test: Flush empties this one before anything is read, so copying a
// test onto itself would lose its parameters. Varied and general parameters become new objects
// that can be changed without touching the source, while the coil is the same object in both
// tests.
void CTestInfo::CopyInfo(const CTestInfo& source)
{
    Flush();
    for (const auto& p : source.MultiCollection) {
        auto copy = std::make_shared<CMultiVariations>();
        copy->CopyInfo(*p);
        MultiCollection.Add(copy, p->VariationID());
    }
    for (const auto& g : source.GenCollection) {
        auto copy = std::make_shared<CGenParam>();
        copy->CopyInfo(*g);
        // The copy is keyed by the parameter's name, not by the key the source held it under. The
        // two can differ after AddGenParam, which trims the name but not the key.
        GenCollection.Add(copy, g->Name());
    }
    if (source.SpecialObject)
        SpecialObject = source.SpecialObject;
    testName_ = source.TestName();
    pulseType_ = source.PulseType();
    status_ = source.Status();
    comments_ = source.COMMENTS();
    description_ = source.Description();
    timeElapsed_ = source.TimeElapsed();
}

// Returns the new parameter, or nullptr when the identifier is already held or the collection
// refuses it. The existing parameter is left unchanged in that case.
std::shared_ptr<CMultiVariations> CTestInfo::AddMultiParam(
    const QString& sNewMultiVariation, const QString& sMultiVariationType, const QString& sNewVariationType,
    int nNewMode, const QString& nNewMinValue, const QString& nNewMaxValue, const QString& sNewInitialValue,
    const QString& sNewFinalValue, const QString& sNewStep, const QString& sNewMinStep, const QString& sNewCurrValue,
    const QString& sNewUnits, bool bIsFloatingPoint)
{
    if (MultiCollection.Contains(sNewMultiVariation))
        return nullptr;
    auto parameter = std::make_shared<CMultiVariations>();
    parameter->SetVariationID(sNewMultiVariation);
    parameter->SetVariationType(sMultiVariationType);
    // An error while the entry is built is swallowed and the parameter is still added, so a
    // returned pointer does not prove that the entry was taken. Its Count tells.
    SkipOnError([&] {
        parameter->Add(sNewVariationType, nNewMode, nNewMinValue, nNewMaxValue, sNewInitialValue, sNewFinalValue,
                       sNewStep, sNewMinStep, sNewCurrValue, sNewUnits, bIsFloatingPoint);
    });
    if (!SkipOnError([&] { MultiCollection.Add(parameter, parameter->VariationID()); }))
        return nullptr;
    return parameter;
}

std::shared_ptr<CMultiVariations> CTestInfo::AddMultiVariationObject(
    const QString& sNewMultiVariation, const QString& sMultiVariationType,
    const std::vector<std::shared_ptr<CMultiVariations>>& aVariationObject, int nNumberofVariations,
    int nStateIndex)
{
    if (MultiCollection.Contains(sNewMultiVariation))
        return nullptr;
    auto parameter = std::make_shared<CMultiVariations>();
    parameter->SetVariationID(sNewMultiVariation);
    parameter->SetVariationType(sMultiVariationType);
    for (int i = 1; i <= nNumberofVariations; ++i) {
        SkipOnError([&] {
            // Error 9 is raised and swallowed within the same turn of the loop, so a missing
            // element is left out and the following ones move up. Of three elements with the
            // second one null, the third becomes entry 2.
            if (i > static_cast<int>(aVariationObject.size()) || !aVariationObject[i - 1])
                throw VbError(9);
            const auto e = aVariationObject[i - 1]->VarCollection.Item(1);
            // The initial value is taken as the number it reads (as CopyInfo
            // does), so an empty start becomes 0 in the rebuilt entry.
            parameter->Add(e->Name(), e->Mode(), e->MinValue(), e->MaxValue(),
                           numtext::PlainText(e->InitialValue()),
                           e->FinalValue(), e->StepValue(), e->MinStepValue(), e->CurrValue(), e->Units(),
                           e->Float());
        });
    }
    // This index counts the entries of the new parameter, which are fewer than the array positions
    // when elements were left out above.
    parameter->SetCurrentStateIndex(nStateIndex);
    if (!SkipOnError([&] { MultiCollection.Add(parameter, parameter->VariationID()); }))
        return nullptr;
    return parameter;
}

// Sets the fixed texts "Untitled" and "Pass", unlike the constructor, which takes the status from
// the string resources and leaves the name empty.
void CTestInfo::Flush()
{
    MultiCollection.Clear();
    GenCollection.Clear();
    testName_ = QStringLiteral("Untitled");
    status_ = QStringLiteral("Pass");
    pulseType_.clear();
    comments_.clear();
    timeElapsed_.clear();
    description_.clear();
}

void CTestInfo::Remove(const QVariant& VariationToRemove)
{
    SkipOnError([&] { MultiCollection.Remove(VariationToRemove); });
}

std::shared_ptr<CGenParam> CTestInfo::GenParamItem(const QVariant& Key) const
{
    if (IsEmptyKey(Key))
        return nullptr;
    return GenCollection.Item(Key);
}

std::shared_ptr<CMultiVariations> CTestInfo::Item(const QVariant& Key) const
{
    if (IsEmptyKey(Key))
        return nullptr;
    return MultiCollection.Item(Key);
}

// The product is kept as a double and is not limited to 32 bits. Without varied parameters it is
// 1, and an error from a parameter reaches the caller, unlike in lTotalNumberofEvents.
double CTestInfo::lNumberofEvents() const
{
    double product = 1;
    int index = 1;
    for (const auto& p : MultiCollection)
        product *= p->lNumberofEvents(index++);
    return product;
}

qint32 CTestInfo::lTotalNumberofEvents() const
{
    constexpr qint64 high = std::numeric_limits<qint32>::max();
    constexpr qint64 low = std::numeric_limits<qint32>::min();
    qint64 product = 1;
    int index = 1;
    for (const auto& p : MultiCollection) {
        qint32 factor = 0;
        if (!SkipOnError([&] { factor = p->lTotalNumberofEvents(index); })) {
            // The index moves on after a failure too, so that the parameters behind it are still
            // asked with their own positions.
            ++index;
            continue;
        }
        ++index;
        // Clamping after each factor keeps the next product within 64 bits, as both operands then
        // fit in 32. Two factors of 100000 give 10000000000, which becomes 2147483647; a later
        // factor of 0 still brings the result to 0.
        product = std::clamp(product * factor, low, high);
    }
    return static_cast<qint32>(product);
}

void CTestInfo::SaveIni(platform::profile::ProfileDocument& document, int nNum) const
{
    using namespace testfile;
    const QString t = BlockPrefix(nNum);
    IniWriter info(document, t + QStringLiteral(" Test Information"));
    info.Put("Version", VersionText);
    // LoadIni does not read this name back: a loaded test is called "Untitled" until SetTestName
    // is called.
    info.Put("Test File Name", testName_);
    info.Put("Pulse Type", pulseType_);
    info.Put("Status", status_);
    // Description and comments may run over several lines, so they are encoded here and read back
    // with MultiLine instead of Text.
    info.Put("Description", EncodeIniText(description_));
    info.Put("Comments", EncodeIniText(comments_));
    info.Put("TimeElapsed", timeElapsed_);
    const int count = Count();
    // The count must agree with the numbered sections written next, because LoadIni reads sections
    // 1 to count.
    info.Put("Variation Count", PlainWhole(count));
    for (int k = 1; k <= count; ++k)
        MultiCollection.Item(k)->SaveIni(document, t, k);

    const QString g = t + QStringLiteral(" General Parameter Information");
    const int genCount = CountGeneralParameters();
    IniWriter(document, g).Put("GenParameter Count", PlainWhole(genCount));
    for (int k = 1; k <= genCount; ++k)
        GenCollection.Item(k)->SaveIni(document, g, k);

    if (SpecialObject)
        SpecialObject->SaveIni(document, t + QStringLiteral(" Special Parameter Information"), nNum);
}

bool CTestInfo::SaveIni(const QString& szFName, int nNum, QString* error) const
{
    platform::profile::ProfileDocument document;
    // The file is read first so that its other test blocks are still in the document when Save
    // replaces the file.
    document.Load(szFName);
    SaveIni(document, nNum);
    return document.Save(szFName, error);
}

namespace {

// The AC-source types' FREQUENCY is the frequency the operator gives the
// source's output, kept as saved; the other types' is the mains the switch
// measures.
bool FrequencyIsMains(const QString& pulseType)
{
    // The type only has to contain one of the texts, in upper or lower case. "AC VOLTAGE DIPS" is
    // not among them, so such a test follows the mains.
    const QString type = pulseType.toUpper();
    for (const char* source : {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "AC VOLTAGE VARIATIONS", "DC VOLTAGE VARIATIONS"})
        if (type.contains(QLatin1String(source)))
            return false;
    return true;
}

} // namespace

void CTestInfo::LoadIni(const platform::profile::ProfileDocument& document, int nNum, bool applyMainsFrequency)
{
    using namespace testfile;
    Flush();
    const QString t = BlockPrefix(nNum);
    IniReader info(document, t + QStringLiteral(" Test Information"));
    // The pulse type has to be known before the general parameters are read, since
    // FrequencyIsMains uses it to decide how they load.
    pulseType_ = info.Text("Pulse Type");
    description_ = info.MultiLine("Description");
    status_ = info.Text("Status");
    comments_ = info.MultiLine("Comments");
    timeElapsed_ = info.Text("TimeElapsed");
    // Each parameter has a section of its own; the model counts them in 16 bits.
    const int count = info.Count("Variation Count", std::min(document.SectionCount(), 32767));
    for (int k = 1; k <= count; ++k) {
        auto parameter = std::make_shared<CMultiVariations>();
        parameter->LoadIni(document, t, k);
        parameter->ClampStateIndexes();
        try {
            MultiCollection.Add(parameter, parameter->VariationID());
        } catch (const VbError& e) {
            // The error number is passed on unchanged and only the text is replaced, so that the
            // message names the parameter concerned.
            throw VbError(e.Number(),
                          QStringLiteral("the parameter \"%1\" is held twice").arg(parameter->VariationID()));
        }
    }

    const QString g = t + QStringLiteral(" General Parameter Information");
    // Each general parameter has keys of its own in that section.
    const int genCount = IniReader(document, g).Count("GenParameter Count", std::min(document.KeyCount(g), 32767));
    for (int k = 1; k <= genCount; ++k) {
        auto parameter = std::make_shared<CGenParam>();
        parameter->LoadIni(document, g, k, applyMainsFrequency && FrequencyIsMains(pulseType_));
        try {
            GenCollection.Add(parameter, parameter->Name());
        } catch (const VbError& e) {
            throw VbError(e.Number(),
                          QStringLiteral("the general parameter \"%1\" is held twice").arg(parameter->Name()));
        }
    }

    const QString special = t + QStringLiteral(" Special Parameter Information");
    // An empty coil name marks a test that refers to no coil, and loading ends here.
    if (IniReader(document, special).Text("COILName").isEmpty())
        return;
    auto coil = std::make_shared<CCoil>();
    SpecialObject = coil;
    coil->LoadIni(document, special, nNum);
}

void CTestInfo::FollowMeasuredMains()
{
    if (!FrequencyIsMains(pulseType_))
        return;
    // No name is checked here: each general parameter gets the call.
    for (const auto& parameter : GenCollection)
        parameter->FollowMeasuredMains();
}

void CTestInfo::LoadIni(const QString& szFName, int nNum, bool applyMainsFrequency)
{
    platform::profile::ProfileDocument document;
    document.Load(szFName);
    LoadIni(document, nNum, applyMainsFrequency);
}

void CTestInfo::AddToComments(const QString& note)
{
    // The note is searched for as plain text, not line by line: "Stop" is not added when the
    // comments already hold "Stopped at step 3".
    if (note.isEmpty() || comments_.contains(note))
        return;
    comments_ = comments_.isEmpty() ? note : comments_ + QStringLiteral("\r\n") + note;
}

void CTestInfo::AddGenParam(const QString& sName, const QString& sUnits)
{
    auto parameter = std::make_shared<CGenParam>();
    parameter->SetName(sName.trimmed());
    parameter->SetUnits(sUnits.trimmed());
    GenCollection.Add(parameter, sName);
}

// For the AC voltage dips types one call makes the engine interpret all variations together, and
// the loop ends at its first turn. For other types each parameter is sent in position order. A
// test without varied parameters sends nothing and needs no engine, because the check lies inside
// the loop.
void CTestInfo::PULSE(qint32)
{
    const int count = Count();
    for (int k = 1; k <= count; ++k) {
        if (pulseType_.toUpper().contains(QLatin1String("AC VOLTAGE DIPS"))) {
            if (!ActiveEngine)
                throw VbError(91);
            ActiveEngine->InterpretVariationstoCommands(QStringLiteral("ALL"), QStringLiteral("ALL"));
            return;
        }
        MultiCollection.Item(k)->PULSE();
    }
}

namespace {

// A NUMERIC parameter in mode 0 is fixed; in another mode it can advance until its run value
// equals the final value. Both are compared as numbers, so "10" and "10.0" count as equal. A STATE
// parameter can advance until its run index, counted from 1, reaches its number of entries. Other
// types do not advance.
bool CanAdvance(const CMultiVariations& p)
{
    if (p.VariationType() == QLatin1String("NUMERIC")) {
        const auto& e = p.VarCollection.Item(1);
        return e->Mode() != 0 && numtext::Val(e->FinalValue()) != numtext::Val(e->RunValue());
    }
    if (p.VariationType() == QLatin1String("STATE"))
        return p.Count() > 1 && p.RunStateIndex() != p.Count();
    return false;
}

} // namespace

// Moves the first parameter that can still advance and sets those before it back to their start.
// With 3 states at position 1 and 2 at position 2, both starting at state 1, the steps run (1,1),
// (2,1), (3,1), (1,2), (2,2), (3,2). A further call finds nothing to advance and leaves the last
// combination standing.
void CTestInfo::PulseIncrement()
{
    const int count = Count();
    for (int k = 1; k <= count; ++k) {
        const auto& p = MultiCollection.Item(k);
        if (!CanAdvance(*p))
            continue;
        p->IncrementRunValue();
        for (int below = k - 1; below >= 1; --below)
            MultiCollection.Item(below)->ResetRunValue();
        return;
    }
}

void CTestInfo::ResetRunValues()
{
    for (const auto& p : MultiCollection)
        p->ResetRunValue();
}

void CTestInfo::ClampStateIndexes()
{
    for (const auto& p : MultiCollection)
        p->ClampStateIndexes();
}

// Trimming serves only the tests for emptiness; the texts are returned as stored. Description "A"
// and comments "B" give "A", a line break and "B".
QString TestNotes(const CTestInfo& test)
{
    // Comments read back from a file end with a line break even when the
    // run left none: line breaks alone are no note.
    if (test.COMMENTS().trimmed().isEmpty())
        return test.Description();
    // Nor is an empty description read back as a line break: the notes do
    // not begin with an empty line.
    if (test.Description().trimmed().isEmpty())
        return test.COMMENTS();
    return test.Description() + QStringLiteral("\r\n") + test.COMMENTS();
}
