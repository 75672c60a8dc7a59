/*
 * Checks how the entries of the editor's selected-state lists become the states of CurrentTest,
 * and what the lists show afterwards. Each case starts from a built AC VOLTAGE DIPS test, fills a
 * list or leaves it empty, has the editor take it over, then compares the names in the model with
 * the texts on screen. The two can differ: a state named 40.0 is shown as 40.
 */
#include "../editorbuilder/EditorBuilderFixture.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/editor/StateLists.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CVariation.h"

#include <QListWidget>
#include <QSignalBlocker>

namespace {

class StateLists : public editortest::BuiltEditorTest {
protected:
    void SetUp() override
    {
        BuiltEditorTest::SetUp();
        Build(QStringLiteral("AC VOLTAGE DIPS"));
        // The builder leaves the operator's lists as an earlier test left them.
        for (int page : {1, 4})
            if (QListWidget* list = Selected(page))
                list->clear();
    }
    // By the cases below, page 1 feeds VOLTAGE and page 4 feeds PHASE SELECTION.
    QListWidget* Selected(int page) const
    {
        return Element<QListWidget>(Pulse1, QStringLiteral("lstSelectedStates"), page);
    }
    QStringList Listed(const QListWidget* list) const
    {
        QStringList texts;
        for (int k = 0; k < list->count(); ++k)
            texts << list->item(k)->text();
        return texts;
    }
    QStringList Held(const QString& id) const
    {
        QStringList names;
        const auto states = CurrentTest->Item(id);
        // The model's collections count from 1, unlike the rows of a list widget.
        for (int k = 1; k <= states->Count(); ++k)
            names << states->Item(k)->Name();
        return names;
    }
};

TEST_F(StateLists, SelectedStatesBecomeTheTestsStates)
{
    QListWidget* selected = Selected(4);
    // The second L1 is dropped from both the model and the list, so five entries leave four states
    // and 40.0 moves up to row 2.
    selected->addItems({"L1", "L3", "L1", "40.0", "Phase B"});
    AddSelectedStates(4);
    EXPECT_EQ(Held("PHASE SELECTION"), QStringList({"L1", "L3", "40.0", "Phase B"}));
    EXPECT_EQ(Listed(selected), QStringList({"L1", "L3", "40", "Phase B"}));
    // The row carries the exact name beside its shown text; without it, taking the list again
    // could only yield 40.
    EXPECT_EQ(selected->item(2)->data(Qt::UserRole).toString(), "40.0");
    EXPECT_EQ(CurrentTest->Item(CurrentTest->Count())->VariationID(), "PHASE SELECTION");
    // Taken again, the shown 40 keeps its exact name.
    AddSelectedStates(4);
    EXPECT_EQ(Held("PHASE SELECTION"), QStringList({"L1", "L3", "40.0", "Phase B"}));
}

TEST_F(StateLists, ClearAllLeavesTheDefaultState)
{
    // SetUp emptied the list, so this takes over no entries: the model gets its default while the
    // list stays empty.
    AddSelectedStates(4);
    EXPECT_EQ(Held("PHASE SELECTION"), QStringList({"Phase A"}));
    EXPECT_EQ(CurrentTest->Item("PHASE SELECTION")->Item(1)->Units(), "");
    EXPECT_EQ(Selected(4)->count(), 0);
    AddSelectedStates(1);
    EXPECT_EQ(Held("VOLTAGE"), QStringList({"0"}));
    EXPECT_EQ(CurrentTest->Item("VOLTAGE")->Item(1)->Units(), "%");
}

TEST_F(StateLists, MoreThanThirtyOneStates)
{
    QListWidget* selected = Selected(4);
    // The names are all different, so none is dropped as a duplicate and the count must stay 40.
    for (int k = 1; k <= 40; ++k)
        selected->addItem(QStringLiteral("S%1").arg(k));
    AddSelectedStates(4);
    EXPECT_EQ(CurrentTest->Item("PHASE SELECTION")->Count(), 40);
    EXPECT_EQ(selected->count(), 40);
}

TEST_F(StateLists, VoltageVariationPage)
{
    auto* selected = Pulse1->findChild<QListWidget*>(QStringLiteral("lstSelectedVariations"));
    ASSERT_TRUE(selected);
    VariationAddSelectedStates(); // Clear All: the default state, listed
    EXPECT_EQ(Held("Variation"), QStringList({"0"}));
    EXPECT_EQ(Listed(selected), QStringList({"0"}));
    selected->clear();
    selected->addItems({"None", "70", "40.0"});
    VariationAddSelectedStates();
    EXPECT_EQ(Held("Variation"), QStringList({"None", "70", "40.0"}));
    // None is held as a state but gets no row here.
    EXPECT_EQ(Listed(selected), QStringList({"70", "40"}));

    // The redisplay lists every state, for the internal generator's types.
    DisplayVoltageVariationsValues();
    EXPECT_EQ(Listed(selected), QStringList({"70", "40"})); // not such a type: unchanged
    {
        // The list only shows the type's name; no new test is made.
        const QSignalBlocker quiet(Pulse1->cmbPulseList);
        Pulse1->cmbPulseList->addItem(QStringLiteral("PQT INTERN VARIATIONS"));
        Pulse1->cmbPulseList->setCurrentIndex(Pulse1->cmbPulseList->count() - 1);
    }
    // The list had only two rows, so None can come back only from the states the test holds.
    DisplayVoltageVariationsValues();
    EXPECT_EQ(Listed(selected), QStringList({"None", "70", "40"}));
}

} // namespace
