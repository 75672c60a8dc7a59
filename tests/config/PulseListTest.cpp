/*
 * Checks what the main window Pulse1 shows for the configured system. One half fills system_ with
 * types and looks at the test-type list and the New menu after FillPulseListAndMenu; the other
 * sets network count, slot models and coupler and looks at the pictures that ArrangeSystemPicture
 * places. Both work on state shared by the whole program, so the fixtures put it into a known
 * condition before each test, and the picture fixture also resets the coupler and slot models
 * afterwards.
 */
#include "ConfigFixture.h"
#include "vantor/config/AutoConfigRask.h"
#include "vantor/config/CCDNCoupler.h"
#include "vantor/config/CRaskSystem.h"
#include "vantor/config/SystemControls.h"
#include "vantor/config/SystemModels.h"
#include "vantor/config/SystemPicture.h"
#include "vantor/config/frmSystemDetails.h"
#include "vantor/forms/Pulse1.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include "tests/support/LookPath.h"

namespace {

// The Clicks the test-type list has run so far.
int PulseListClicks()
{
    // This is a running total, so callers take it before and after an action and compare the
    // difference.
    return Pulse1->cmbPulseList->findChild<QObject*>(QStringLiteral("SelectionClick"))->property("Clicks").toInt();
}

using configtest::ConfigTest;

// Gives each test the main window with an empty list, plus helpers to define types, refill, and
// read back list and menu.
class PulseList : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // Comes after the base set-up; the list is then emptied so that a test starts without
        // entries left in it.
        LoadPulse1();
        Pulse1->cmbPulseList->clear();
    }
    // Replaces all types of the system. The name, the id with _ID and the description with Desc in
    // front all differ, so a test can tell which of them ended up in the list or the menu.
    void Types(const QList<QPair<QString, QString>>& items) // name, IDNumber
    {
        system_->Flush();
        for (const auto& item : items) {
            auto added = system_->AddInstrument(item.first, item.first + "_ID", item.second);
            added->SetPulseDescription("Desc " + item.first);
        }
    }
    // Empties the list before the fill; removing menu elements of an earlier fill is left to
    // FillPulseListAndMenu, which the tests below rely on.
    void Refill()
    {
        Pulse1->cmbPulseList->clear();
        FillPulseListAndMenu();
    }
    QStringList Entries() const
    {
        QStringList entries;
        for (int i = 0; i < Pulse1->cmbPulseList->count(); ++i)
            entries << Pulse1->cmbPulseList->itemText(i);
        return entries;
    }
    // The data of an entry is the type's position in system_, counted from 1, and not its row in
    // the list.
    QList<int> ItemData() const
    {
        QList<int> data;
        for (int i = 0; i < Pulse1->cmbPulseList->count(); ++i)
            data << Pulse1->cmbPulseList->itemData(i).toInt();
        return data;
    }
    // An element may exist and yet be hidden, so the captions are taken from the visible ones
    // only.
    QStringList VisibleCaptions() const
    {
        QStringList captions;
        for (int index : NewPulseElements(Pulse1))
            if (NewPulseElement(Pulse1, index)->isVisible())
                captions << NewPulseElement(Pulse1, index)->text();
        return captions;
    }
};

TEST_F(PulseList, ListsTypesOfTenAndAboveWithTheirPositions)
{
    struct Case {
        QList<QPair<QString, QString>> items;
        QStringList entries;
        QList<int> data;
    };
    // Numbers below 10 keep a type out of the list: 5 and 9.5 are dropped. An empty number or x
    // does not, and blanks around 11 are ignored. The data keeps counting the dropped types, so B
    // after a dropped A has data 2 in row 0, and D has 4 in row 2.
    const Case cases[] = {
        {{{"A", "10"}, {"B", "16"}, {"C", "5"}}, {"Desc A", "Desc B"}, {1, 2}},
        {{{"A", "5"}, {"B", "12"}}, {"Desc B"}, {2}},
        {{{"A", ""}, {"B", "x"}, {"C", "9.5"}, {"D", " 11 "}}, {"Desc A", "Desc B", "Desc D"}, {1, 2, 4}},
    };
    for (const Case& c : cases) {
        Types(c.items);
        const int clicksBefore = PulseListClicks();
        Refill();
        EXPECT_EQ(Entries(), c.entries);
        EXPECT_EQ(ItemData(), c.data);
        EXPECT_EQ(VisibleCaptions().size(), c.entries.size());
        EXPECT_EQ(Pulse1->cmbPulseList->currentIndex(), 0);
        // Filling selects the first entry, and that selection has to run the Click exactly once,
        // however many entries were added.
        EXPECT_EQ(PulseListClicks() - clicksBefore, 1);
    }
    Types({{"First", "10"}, {"Second", "16"}, {"Third", "5"}});
    Refill();
    // The menu shows the names, whereas the list shows the descriptions.
    EXPECT_EQ(VisibleCaptions(), (QStringList{"First", "Second"}));
}

TEST_F(PulseList, RefillRemovesTheElementsMadeAtRunTime)
{
    Types({{"A", "10"}, {"B", "11"}, {"C", "12"}, {"D", "13"}});
    Refill();
    EXPECT_EQ(NewPulseElements(Pulse1), (QList<int>{1, 2, 3, 4}));
    Types({{"E", "10"}, {"F", "11"}});
    Refill();
    // Going from four types to two must remove elements 3 and 4, not just hide them; asking for
    // either then gives a null pointer.
    EXPECT_EQ(NewPulseElements(Pulse1), (QList<int>{1, 2}));
    EXPECT_EQ(NewPulseElement(Pulse1, 3), nullptr);
    EXPECT_EQ(NewPulseElement(Pulse1, 4), nullptr);
    EXPECT_EQ(VisibleCaptions(), (QStringList{"E", "F"}));
    EXPECT_EQ(Entries(), (QStringList{"Desc E", "Desc F"}));
}

// More than 30 listed types: a refill still removes every element made at
// run time, so the New menu never keeps types of an earlier system.
TEST_F(PulseList, RefillAfterMoreThanThirtyTypes)
{
    QList<QPair<QString, QString>> many;
    for (int i = 1; i <= 35; ++i)
        many.append({QStringLiteral("T%1").arg(i), "10"});
    Types(many);
    Refill();
    EXPECT_EQ(NewPulseElements(Pulse1).size(), 35);
    Types({{"A", "10"}, {"B", "11"}});
    Refill();
    EXPECT_EQ(NewPulseElements(Pulse1), (QList<int>{1, 2}));
    // Counts the actions of the menu itself, so leftovers that are hidden or outside the element
    // index would show up too.
    EXPECT_EQ(NewMenu(Pulse1)->actions().size(), 2);
    EXPECT_EQ(VisibleCaptions(), (QStringList{"A", "B"}));
}

TEST_F(PulseList, EmptySystemShowsOnlyTheSystemType)
{
    // Fills once with a type first, so that the later refill has an entry and a caption to get rid
    // of.
    Types({{"A", "10"}});
    Refill();
    system_->Flush();
    system_->SetSystemType("Non Live");
    const int clicksBefore = PulseListClicks();
    Refill();
    EXPECT_EQ(Pulse1->cmbPulseList->count(), 0);
    EXPECT_EQ(Pulse1->cmbPulseList->currentIndex(), -1);
    EXPECT_TRUE(VisibleCaptions().isEmpty());
    // With no entry to select, the index stays at -1 and no Click may run.
    EXPECT_EQ(PulseListClicks() - clicksBefore, 0);
    EXPECT_EQ(SetupConfigPanel(Pulse1)->text(), "Non Live");
}

// ------------------------------------------------------------ the picture

QLabel* MainImage(const char* name) { return Pulse1->findChild<QLabel*>(QString::fromLatin1(name)); }
QWidget* Holder() { return Pulse1->findChild<QWidget*>("pnlSystemHolder"); }
// Positions are compared in twips, the unit in which the picture's places are given.
int Left(const char* name) { return LeftTwips(MainImage(name)); }
int Top(const char* name) { return TopTwips(MainImage(name)); }

TEST_F(PulseList, TestSystemLeavesThePictureHidden)
{
    Types({{"A", "10"}});
    Refill();
    // isVisibleTo answers for the case that Pulse1 itself is shown, so the result does not depend
    // on the window being on screen.
    EXPECT_FALSE(Holder()->isVisibleTo(Pulse1));
    for (const char* box : {"imgBox1", "imgBox2", "imgBox3"})
        EXPECT_EQ(Left(box), 855);
    // The slots stand in two columns: 0, 3 and 5 on the left at 900, and 1, 2 and 4 on the right
    // at 1965.
    for (const char* slot : {"imgSlot_0", "imgSlot_3", "imgSlot_5"})
        EXPECT_EQ(Left(slot), 900);
    for (const char* slot : {"imgSlot_1", "imgSlot_2", "imgSlot_4"})
        EXPECT_EQ(Left(slot), 1965);
    EXPECT_FALSE(MainImage("imgCoupler")->isVisibleTo(Pulse1));
}

// Puts a composed system in place of the plain one. The coupler and the slot models live outside
// the fixture, so they are reset after each test, or the next one would draw them again.
class ComposedPicture : public PulseList {
protected:
    void SetUp() override
    {
        PulseList::SetUp();
        rask_ = std::make_shared<CRaskSystem>();
        // The pointer is shared, so a change made through rask_ is what the drawing code finds in
        // ConfiguredSystem.
        ConfiguredSystem = rask_;
        SlotModels.fill(0);
    }
    void TearDown() override
    {
        CDNCoupler.reset();
        SlotModels.fill(0);
        PulseList::TearDown();
    }
    // Builds a new coupler on each call, so nothing of the one before is kept.
    void Coupler(const QString& type, const QString& name)
    {
        rask_->SetCouplerExists("YES");
        CDNCoupler = std::make_shared<CCDNCoupler>();
        CDNCoupler->SetCouplerType(type);
        CDNCoupler->SetCouplerName(name);
    }
    std::shared_ptr<CRaskSystem> rask_;
};

TEST_F(ComposedPicture, BoxesFollowTheNetworkCount)
{
    struct Case {
        int networks;
        bool boxes[3];
        int box1Top;
        int slot0Top;
    };
    // One network needs one box, three need two and five need three. A count of 0 is drawn like 5,
    // with all boxes. The more boxes there are, the lower box 1 and the first row of slots are
    // placed.
    const Case cases[] = {
        {1, {true, false, false}, 1275, 1700},
        {3, {true, true, false}, 1695, 2100},
        {5, {true, true, true}, 2505, 2930},
        {0, {true, true, true}, 2505, 2930},
    };
    for (const Case& c : cases) {
        rask_->SetNetworkCount(c.networks);
        ArrangeSystemPicture();
        EXPECT_TRUE(Holder()->isVisibleTo(Pulse1));
        EXPECT_EQ(MainImage("imgBox1")->isVisibleTo(Pulse1), c.boxes[0]) << c.networks;
        EXPECT_EQ(MainImage("imgBox2")->isVisibleTo(Pulse1), c.boxes[1]) << c.networks;
        EXPECT_EQ(MainImage("imgBox3")->isVisibleTo(Pulse1), c.boxes[2]) << c.networks;
        EXPECT_EQ(Top("imgBox1"), c.box1Top);
        EXPECT_EQ(Top("imgSlot_0"), c.slot0Top);
        EXPECT_EQ(Top("imgSlot_1"), c.slot0Top);
        // The base unit shows whatever entry 0 holds.
        EXPECT_TRUE(MainImage("imgSlot_0")->isVisibleTo(Pulse1));
        EXPECT_EQ(ImagePicture(MainImage("imgSlot_0")), kBaseUnitPicture);
    }
}

TEST_F(ComposedPicture, SlotsShowTheirModels)
{
    // Two networks with an empty slot between two filled ones: the empty slot loses its picture
    // and is hidden, while slot 3 after it keeps its own model.
    rask_->SetNetworkCount(2);
    SlotModels[1] = ModelByTag("RASK")->code;
    SlotModels[2] = kEmptySlot;
    SlotModels[3] = ModelByTag("MESK")->code;
    ArrangeSystemPicture();
    EXPECT_EQ(ImagePicture(MainImage("imgSlot_1")), ModelByTag("RASK")->code);
    EXPECT_TRUE(MainImage("imgSlot_1")->isVisibleTo(Pulse1));
    EXPECT_EQ(ImagePicture(MainImage("imgSlot_2")), 0);
    EXPECT_FALSE(MainImage("imgSlot_2")->isVisibleTo(Pulse1));
    EXPECT_EQ(MainImage("imgSlot_2")->property("Tag").toString(), "10000");
    EXPECT_EQ(ImagePicture(MainImage("imgSlot_3")), ModelByTag("MESK")->code);
    EXPECT_FALSE(MainImage("imgSlot_1")->pixmap().isNull());
}

TEST_F(ComposedPicture, CouplerPictures)
{
    rask_->SetNetworkCount(1);
    // The name is matched without regard to case, blanks or the trailing 16, so it finds the model
    // tagged CDNVAK. The type is matched without regard to case as well, as ext further down
    // shows.
    Coupler("EXT", "cdn vak 16");
    ArrangeSystemPicture();
    EXPECT_TRUE(MainImage("imgCoupler")->isVisibleTo(Pulse1));
    EXPECT_TRUE(MainImage("imgCDNHolder")->isVisibleTo(Pulse1));
    EXPECT_EQ(ImagePicture(MainImage("imgCoupler")), ModelByTag("CDNVAK")->code);
    // An external coupler moves the system to the right: box 1 goes from 855 to 1400 and slot 0
    // from 900 to 1450.
    EXPECT_EQ(Left("imgBox1"), 1400);
    EXPECT_EQ(Left("imgSlot_0"), 1450);
    EXPECT_EQ(Left("imgSlot_1"), 2530);
    EXPECT_EQ(Top("imgCDNHolder"), 1784);
    EXPECT_EQ(Top("imgCoupler"), 2119);

    Coupler("ext", "CDN WEM");
    ArrangeSystemPicture();
    EXPECT_EQ(ImagePicture(MainImage("imgCoupler")), ModelByTag("CDNWEM")->code);
    Coupler("EXT", "Other");
    ArrangeSystemPicture();
    // An external coupler with an unknown name still gets a picture, the generic one.
    EXPECT_EQ(ImagePicture(MainImage("imgCoupler")), kGenericCouplerPicture);

    // A coupler that is not external: neither it nor the holder shows, the
    // places stay as they were.
    Coupler("INTE", "CDN VAK");
    ArrangeSystemPicture();
    EXPECT_FALSE(MainImage("imgCoupler")->isVisibleTo(Pulse1));
    EXPECT_FALSE(MainImage("imgCDNHolder")->isVisibleTo(Pulse1));
    EXPECT_EQ(Left("imgBox1"), 1400);
}

TEST_F(ComposedPicture, DetailsWindowDrawsTheSlotPart)
{
    rask_->SetNetworkCount(3);
    SlotModels[1] = ModelByTag("RASK")->code;
    SlotModels[2] = ModelByTag("GILO")->code;
    SlotModels[3] = ModelByTag("BELM")->code;
    Coupler("EXT", "CDN WEM");
    // Created only after the system is described: no separate draw call follows, so the picture
    // must be complete once the window is constructed.
    frmSystemDetails window;
    EXPECT_TRUE(window.imgBox1->isVisibleTo(&window));
    EXPECT_TRUE(window.imgBox2->isVisibleTo(&window));
    EXPECT_FALSE(window.imgBox3->isVisibleTo(&window));
    EXPECT_EQ(ImagePicture(window.imgSlot[0]), kBaseUnitPicture);
    EXPECT_EQ(ImagePicture(window.imgSlot[2]), ModelByTag("GILO")->code);
    // Three networks use slots 1 to 3 next to the base unit in slot 0, so slot 3 is the last one
    // shown and slot 4 stays hidden.
    EXPECT_TRUE(window.imgSlot[3]->isVisibleTo(&window));
    EXPECT_FALSE(window.imgSlot[4]->isVisibleTo(&window));
    EXPECT_EQ(ImagePicture(window.imgCoupler), ModelByTag("CDNWEM")->code);
    EXPECT_TRUE(window.imgCoupler->isVisibleTo(&window));
    // Saves an image for looking at; the test does not depend on it.
    window.grab().save(testsupport::LookPath(QStringLiteral("frmSystemDetails-composed.png")));
}

TEST_F(ComposedPicture, WindowNames)
{
    rask_->SetNetworkCount(1);
    ArrangeSystemPicture();
    // Hidden by hand so that a redraw leaves a trace: an unknown window name must not bring the
    // slot back, while pulse1 must, in spite of its small first letter.
    MainImage("imgSlot_0")->hide();
    DrawSystemPicture("SomethingElse");
    EXPECT_FALSE(MainImage("imgSlot_0")->isVisibleTo(Pulse1));
    DrawSystemPicture("pulse1");
    EXPECT_TRUE(MainImage("imgSlot_0")->isVisibleTo(Pulse1));
}

} // namespace
