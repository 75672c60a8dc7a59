/*
 * Follows a system composed by the user from the editor window to the configured system. Units
 * dropped on slots fill the shared SlotModels array; the editor turns that into one text of name
 * and number pairs and copies a definition record for each pair into VANTOR.INI. The loader tests
 * read this stored form back, parse the pulse and coupler records, and fill the configured system,
 * the main window's pulse list and the detection window's lists. Much of this state is global, so
 * the fixture sets it before each test and clears it afterwards.
 */
#include "ConfigFixture.h"
#include "tests/support/ErrorOf.h"
#include "vantor/config/AutoConfigRask.h"
#include "vantor/config/CCDNCoupler.h"
#include "vantor/config/CRaskSystem.h"
#include "vantor/config/SystemControls.h"
#include "vantor/config/SystemModels.h"
#include "vantor/config/frmAutoConfigure.h"
#include "vantor/config/frmSystemConfiguration.h"
#include "vantor/forms/Pulse1.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include "tests/support/LookPath.h"

namespace {

using configtest::ConfigTest;
using configtest::WriteSettingsFile;
using testsupport::ErrorOf;

// Reads one key of the stored user-defined system. A key that was not written comes back as an
// empty text, which the tests use to show that nothing was stored.
QString Stored(const QString& key)
{
    return platform::profile::ReadValue("VANTOR.INI", "USER_DEFINED_CONFIGURATION", key);
}

QStringList Items(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// A small definitions file. The NUMBER_OF_PULSES keys say how many PNW entries a network adds to
// the system (RASK 3, GILO 2, BELM 0), and the other keys hold the records copied for each pair.
// The RASK records end in EXT and the GILO records in INTE with a coupling, so that both kinds of
// coupling are covered.
const char* const kDefinitions =
    "[INSTRUMENT_CONFIGURATION]\n"
    "PNWRASKNUMBER_OF_PULSES=3\nPNWGILONUMBER_OF_PULSES=2\nPNWBELMNUMBER_OF_PULSES=0\n"
    "NOD=NOD,Base\nPOWE=POWE,Power\nHV=HV,High voltage\nCDN=INT,NO CDN CONNECTED\n"
    "CDN VAK=EXT,CDN VAK,1.0,1,2,3,4,5,6,7,8,8,1,L1-PE,2,N-PE\nCDN WEM=EXT,CDN WEM,1.0\nEUTP=EUTP,Eut\n"
    "PNW_01_01=PNW_01_01,PNWRASK Surge 1,V1,200,4400,10,1,60,1,EXT,-\n"
    "PNW_01_02=PNW_01_02,PNWRASK Surge 2,V1,200,4400,10,1,60,1,EXT,-\n"
    "PNW_01_03=PNW_01_03,PNWRASK Surge 3,V1,200,4400,10,1,60,1,EXT,-\n"
    "PNW_06_01=PNW_06_01,PNWGILO Surge,V1,200,4400,10,1,60,1,INTE,L-N)\n"
    "PNW_06_02=PNW_06_02,PNWGILO Ring,V1,200,4400,10,1,60,1,INTE,L-PE)\n";

// The editor, its stored form and the loader with a composed-system target.
class ComposedSystem : public ConfigTest {
protected:
    void SetUp() override
    {
        // The base SetUp deletes CONFTAVO.INI, so it has to run before the definitions are
        // written.
        ConfigTest::SetUp();
        LoadPulse1();
        WriteSettingsFile("CONFTAVO.INI", kDefinitions);
        SlotModels.fill(0);
        editor_ = new frmSystemConfiguration();
    }
    void TearDown() override
    {
        // A window that has deleted itself leaves the QPointer null, and deleting null does
        // nothing, so this holds for tests that close the editor as well as for those that leave
        // it open.
        delete editor_.data();
        UnloadAutoConfigure();
        CDNCoupler.reset();
        SlotModels.fill(0);
        // One test turns this flag on; without the reset it would leak into the tests that follow.
        CommunicationsOpen = false;
        ConfigTest::TearDown();
    }
    // Sets the shared array directly and leaves the editor's slot images as they are. That is
    // enough for tests of the system text, which is built from the array.
    void Place(int slot, const char* tag) { SlotModels[static_cast<size_t>(slot)] = ModelByTag(tag)->code; }
    QLabel* Palette(const char* tag)
    {
        // A paletteIndex counts within one of two image arrays, so the network flag has to pick
        // the array before the index means anything.
        const UnitModel* model = ModelByTag(tag);
        return model->network ? editor_->imgPulseNetwork[model->paletteIndex]
                              : editor_->imgCouplerNetwork[model->paletteIndex];
    }
    // Makes a CRaskSystem the configured system, so that the loader can add instruments to it. The
    // fixture's system_ still exists but is no longer the one being loaded.
    std::shared_ptr<CRaskSystem> UseRask()
    {
        auto rask = std::make_shared<CRaskSystem>();
        ConfiguredSystem = rask;
        return rask;
    }
    QPointer<frmSystemConfiguration> editor_;
};

TEST_F(ComposedSystem, SystemTextOfTheExample)
{
    Place(1, "RASK");
    Place(3, "GILO");
    // Five head pairs take 000 to 004, and pulses count on from 010 across the networks: the three
    // of RASK get 010 to 012, the two of GILO 013 and 014. The empty slot 2 between them leaves no
    // gap in the numbers.
    EXPECT_EQ(editor_->CreateSystemString(),
              "NOD,000,POWE,001,HV,002,CDN,003,EUTP,004,PNW_01_01,010,PNW_01_02,011,PNW_01_03,012,PNW_06_01,013,"
              "PNW_06_02,014");
    SlotModels.fill(0);
    EXPECT_EQ(editor_->CreateSystemString(), "NOD,000,POWE,001,HV,002,CDN,003,EUTP,004");
    Place(4, "RASK"); // the first pulse is 010 in any slot
    EXPECT_TRUE(editor_->CreateSystemString().endsWith(",PNW_01_01,010,PNW_01_02,011,PNW_01_03,012"));
    SlotModels.fill(0);
    Place(2, "BELM"); // a count of 0 adds nothing
    EXPECT_EQ(editor_->CreateSystemString(), "NOD,000,POWE,001,HV,002,CDN,003,EUTP,004");
}

TEST_F(ComposedSystem, PulseNamesAndNumbers)
{
    QString text;
    qint16 counter = 9;
    // The counter is raised before each entry is written: from 9 the first entry gets 010 and the
    // twelfth 021, and the caller's counter ends at 21, ready for the next network.
    frmSystemConfiguration::AppendPulseEntries(text, ",PNW_01_0", 12, counter);
    EXPECT_TRUE(text.endsWith(",PNW_01_09,018,PNW_01_010,019,PNW_01_011,020,PNW_01_012,021")) << text.toStdString();
    EXPECT_EQ(counter, 21);
    text.clear();
    counter = 9;
    frmSystemConfiguration::AppendPulseEntries(text, ",PNW_01_0", 91, counter);
    const QStringList fields = text.mid(1).split(',');
    // The fields alternate name and number, so entry n (from 1) has its number at 2 * (n - 1) + 1.
    // Entry 90 is number 99, written 099; entry 91 is 100, written 0100. The zero is put in front
    // of the number and is not padding to three digits.
    EXPECT_EQ(fields[2 * 89 + 1], "099");
    EXPECT_EQ(fields[2 * 90 + 1], "0100");
}

TEST_F(ComposedSystem, RecordsAreCopiedByPair)
{
    Place(1, "RASK");
    editor_->imgSlot_DragDrop(1, Palette("RASK"));
    editor_->WriteDefaultSystemConfiguration();
    // InstrumentsN holds the record of pair N, counted from 1. Pairs 1 to 5 are the head, so the
    // first pulse record is Instruments6.
    EXPECT_EQ(Stored("Instruments1"), "NOD,Base");
    EXPECT_EQ(Stored("Instruments3"), "HV,High voltage");
    EXPECT_EQ(Stored("Instruments4"), "INT,NO CDN CONNECTED"); // pair 4 as "CDN": no coupler placed
    EXPECT_EQ(Stored("Instruments6"), "PNW_01_01,PNWRASK Surge 1,V1,200,4400,10,1,60,1,EXT,-");
    EXPECT_EQ(Stored("Instruments8"), "PNW_01_03,PNWRASK Surge 3,V1,200,4400,10,1,60,1,EXT,-");

    // With the Vak coupler in its slot pair 4 takes its record.
    editor_->imgCouplerNetwork_Click(0);
    editor_->WriteDefaultSystemConfiguration();
    EXPECT_TRUE(Stored("Instruments4").startsWith("EXT,CDN VAK"));

    // A Gilo network brings its own coupling: pair 4 is overwritten.
    Place(2, "GILO");
    editor_->WriteDefaultSystemConfiguration();
    EXPECT_EQ(Stored("Instruments4"), "INTE,INTERNAL L N");
    // RASK fills Instruments6 to 8 with its three pulses, so the first GILO record lands in 9 and
    // the second in 10.
    EXPECT_EQ(Stored("Instruments9"), "PNW_06_01,PNWGILO Surge,V1,200,4400,10,1,60,1,INTE,L-N)");

    // A smaller composition leaves no record of the larger one behind.
    SlotModels.fill(0);
    Place(1, "RASK");
    editor_->WriteDefaultSystemConfiguration();
    EXPECT_EQ(Stored("Instruments9"), "");
    EXPECT_EQ(Stored("Instruments10"), "");
    // The last pulse that still belongs to the composition must survive the clearing of the old
    // records.
    EXPECT_EQ(Stored("Instruments8"), "PNW_01_03,PNWRASK Surge 3,V1,200,4400,10,1,60,1,EXT,-");
}

// Walks units through the editor's slots by drag, click and double-click. The steps build on each
// other, so inserting or reordering one changes which slots are free further down.
TEST_F(ComposedSystem, DropsRefusedAndAccepted)
{
    QLabel* rask = Palette("RASK");
    QLabel* vak = Palette("CDNVAK");
    // A coupler on a network slot, a network on the coupler slot, anything
    // on slot 0: nothing changes.
    editor_->imgSlot_DragDrop(1, vak);
    // The tag "10000" marks an empty slot.
    EXPECT_EQ(UnitTag(editor_->imgSlot[1]), "10000");
    editor_->imgCouplerSlot_DragDrop(rask);
    EXPECT_EQ(UnitTag(editor_->imgCouplerSlot), "10000");
    editor_->imgSlot_DragDrop(0, rask);
    EXPECT_EQ(UnitTag(editor_->imgSlot[0]), "ZOND");
    EXPECT_TRUE(rask->isVisibleTo(editor_));

    editor_->imgSlot_DragDrop(2, rask);
    EXPECT_EQ(UnitTag(editor_->imgSlot[2]), "RASK");
    // Drag mode follows the content: 1 while a unit is in the slot, 0 once it has left.
    EXPECT_EQ(UnitDragMode(editor_->imgSlot[2]), 1);
    EXPECT_EQ(ImagePicture(editor_->imgSlot[2]), ModelByTag("RASK")->code);
    // The palette image hides while its unit sits in a slot, so the same model is not offered
    // twice.
    EXPECT_FALSE(rask->isVisibleTo(editor_));
    // An occupied slot refuses.
    editor_->imgSlot_DragDrop(2, Palette("BELM"));
    EXPECT_EQ(UnitTag(editor_->imgSlot[2]), "RASK");
    // From slot to slot.
    editor_->imgSlot_DragDrop(5, editor_->imgSlot[2]);
    EXPECT_EQ(UnitTag(editor_->imgSlot[5]), "RASK");
    EXPECT_EQ(UnitTag(editor_->imgSlot[2]), "10000");
    EXPECT_EQ(UnitDragMode(editor_->imgSlot[2]), 0);
    // Back to the palette, every model to its own image.
    for (const char* tag : {"LUMO", "MESK"}) {
        // A double-click takes the lowest free slot. RASK is in slot 5 at this point, so LUMO goes
        // to 1 and MESK to 2.
        editor_->imgPulseNetwork_DblClick(ModelByTag(tag)->paletteIndex);
        EXPECT_FALSE(Palette(tag)->isVisibleTo(editor_));
    }
    EXPECT_EQ(UnitTag(editor_->imgSlot[1]), "LUMO");
    EXPECT_EQ(UnitTag(editor_->imgSlot[2]), "MESK");
    // Dropping a slot on the palette panel empties the slot and shows the unit's own palette image
    // again, with its own picture.
    editor_->pnlPulseNetworkHolder_DragDrop(editor_->imgSlot[1]);
    EXPECT_TRUE(Palette("LUMO")->isVisibleTo(editor_));
    EXPECT_EQ(ImagePicture(Palette("LUMO")), ModelByTag("LUMO")->code);
    EXPECT_EQ(UnitTag(editor_->imgSlot[1]), "10000");

    // All five slots full: a double-click does nothing.
    for (const char* tag : {"BELM", "CIRD", "DOBU"})
        editor_->imgPulseNetwork_DblClick(ModelByTag(tag)->paletteIndex);
    // MESK is in slot 2 and RASK in 5, so the three units before this took 1, 3 and 4. FENK finds
    // no room and has to stay visible in the palette.
    editor_->imgPulseNetwork_DblClick(ModelByTag("FENK")->paletteIndex);
    EXPECT_TRUE(Palette("FENK")->isVisibleTo(editor_));

    // The coupler in and out.
    editor_->imgCouplerNetwork_Click(1);
    EXPECT_EQ(UnitTag(editor_->imgCouplerSlot), "CDNWEM");
    // The coupler slot is taken, so a click on the other coupler must not replace the unit in it.
    editor_->imgCouplerNetwork_Click(0);
    EXPECT_EQ(UnitTag(editor_->imgCouplerSlot), "CDNWEM");
    editor_->grab().save(testsupport::LookPath(QStringLiteral("frmSystemConfiguration.png")));
    editor_->pnlCouplers_DragDrop(editor_->imgCouplerSlot);
    EXPECT_EQ(UnitTag(editor_->imgCouplerSlot), "10000");
    EXPECT_TRUE(Palette("CDNWEM")->isVisibleTo(editor_));
}

// A filled slot is as wide as the unit put in it; network units drag with
// the drag icon, couplers with an outline of their size.
TEST_F(ComposedSystem, AFilledSlotTakesTheUnitsWidthAndNetworksDragWithTheirIcon)
{
    QLabel* rask = Palette("RASK");
    QLabel* slot = editor_->imgSlot[3];
    const int height = slot->height();
    // If both widths were equal from the start, the check after the drop would prove nothing.
    ASSERT_NE(slot->width(), rask->width());
    editor_->imgSlot_DragDrop(3, rask);
    EXPECT_EQ(slot->width(), rask->width());
    EXPECT_EQ(slot->height(), height);
    QLabel* wem = Palette("CDNWEM");
    // An unusual width of 52 shows that the slot follows the image's actual size and not a fixed
    // one.
    wem->resize(52, wem->height());
    editor_->imgCouplerSlot_DragDrop(wem);
    EXPECT_EQ(editor_->imgCouplerSlot->width(), 52);

    const QImage icon = editor_->DragPicture(Palette("BELM")).toImage();
    // Two null images compare equal, so the icon has to be proved real before the comparisons
    // below mean anything.
    ASSERT_FALSE(icon.isNull());
    // The slot holds RASK and the palette image shows BELM, yet both drag with the same icon.
    EXPECT_EQ(editor_->DragPicture(slot).toImage(), icon);
    EXPECT_NE(icon, Palette("BELM")->pixmap().scaled(Palette("BELM")->size()).toImage());
    const QPixmap outline = editor_->DragPicture(editor_->imgCouplerSlot);
    EXPECT_EQ(outline.size(), editor_->imgCouplerSlot->size());
    EXPECT_NE(outline.toImage(), icon);
    icon.save(QDir::tempPath() + "/network-drag-icon.png");
}

TEST_F(ComposedSystem, Hints)
{
    editor_->imgPulseNetwork_MouseMove(ModelByTag("RASK")->paletteIndex);
    EXPECT_EQ(editor_->pnlHint->text(),
              "Standard : IEC 1000-4-5,ANSI-IEEE C62.41\rPulses : 1.2/50 - 8/20 us, up to 6.6 kV,3.3 kA");
    // The hint is two parts joined by a carriage return. A model with no texts still gives the
    // bare "\r", and one whose first part is a blank keeps that blank.
    editor_->imgPulseNetwork_MouseMove(ModelByTag("HUPA")->paletteIndex);
    EXPECT_EQ(editor_->pnlHint->text(), "\r");
    editor_->imgPulseNetwork_MouseMove(ModelByTag("MESK")->paletteIndex);
    EXPECT_EQ(editor_->pnlHint->text(), " \r");
    editor_->imgCouplerNetwork_MouseMove(1);
    EXPECT_EQ(editor_->pnlHint->text(), "Description\r3-Phase coupling network,400V,25A");
    editor_->pnlPulseNetworkHolder_MouseMove();
    EXPECT_EQ(editor_->pnlHint->text(), "");
}

// OK against the program's test system: the stored system is written, the
// load ends at the first two-argument Add and the system stays empty.
TEST_F(ComposedSystem, OkWithTheTestSystem)
{
    editor_->imgPulseNetwork_DblClick(ModelByTag("RASK")->paletteIndex);
    CommunicationsOpen = true;
    // The answer is queued before the click because the message box appears inside it. TearDown
    // expects no answer to be left over, so a box that fails to appear is noticed as well.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    editor_->cmdOk_Click();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].title, "Pelmar Operation");
    EXPECT_EQ(Shown()[0].buttons, ui::vbExclamation);
    EXPECT_EQ(SlotModels[1], ModelByTag("RASK")->code);
    EXPECT_EQ(SlotModels[2], kEmptySlot);
    // The stored text is written before the load starts, so it is complete even though the load
    // then fails.
    EXPECT_TRUE(Stored("System").endsWith("PNW_01_03,012"));
    EXPECT_EQ(system_->Count(), 0);
    EXPECT_EQ(system_->SystemType(), "Non Live: User Defined");
    EXPECT_EQ(SetupConfigPanel(Pulse1)->text(), "Non Live: User Defined");
    // Closing may either delete the window or hide it; both count as closed.
    EXPECT_TRUE(editor_.isNull() || !editor_->isVisible());
    EXPECT_FALSE(AutoConfigureLoaded());
}

TEST_F(ComposedSystem, OkWithAComposedSystemFillsTheList)
{
    auto rask = UseRask();
    editor_->imgPulseNetwork_DblClick(ModelByTag("RASK")->paletteIndex);
    editor_->imgCouplerNetwork_Click(0);
    editor_->cmdOk_Click();
    EXPECT_TRUE(Shown().isEmpty());
    // Five head pairs and the three RASK pulses make eight instruments.
    EXPECT_EQ(rask->Count(), 8);
    EXPECT_EQ(rask->SystemType(), "Non Live: User Defined");
    EXPECT_EQ(rask->CouplerExists(), "YES");
    EXPECT_EQ(rask->NetworkCount(), 1);
    ASSERT_EQ(Pulse1->cmbPulseList->count(), 3);
    EXPECT_EQ(Pulse1->cmbPulseList->itemText(0), "PNWRASK Surge 1");
    // The item data is the pulse's position in the system, counted from 1 with the head pairs, so
    // the first pulse carries 6.
    EXPECT_EQ(Pulse1->cmbPulseList->itemData(0).toInt(), 6);
    ASSERT_TRUE(CDNCoupler);
    // The CDN VAK record ends in two id and name pairs, "1,L1-PE" and "2,N-PE".
    EXPECT_EQ(CDNCoupler->Count(), 2);
    ConfiguredSystem = system_;
}

TEST_F(ComposedSystem, CancelWritesNothing)
{
    editor_->imgPulseNetwork_DblClick(ModelByTag("RASK")->paletteIndex);
    editor_->cmdCancel_Click();
    // SetUp removed VANTOR.INI, so an empty value means that Cancel stored nothing.
    EXPECT_EQ(Stored("System"), "");
}

// ----------------------------------------------------------- the loader

TEST_F(ComposedSystem, LoaderSections)
{
    auto rask = UseRask();
    WriteSettingsFile("VANTOR.INI", "[USER_DEFINED_CONFIGURATION]\nSystem=NOD,000\n");
    // Argument 0 reads [System_Configuration] and 1 reads [USER_DEFINED_CONFIGURATION]. The
    // section asked for is absent here, so the result is 0 without a message; the system type is
    // set all the same.
    EXPECT_EQ(LoadSystemFromIni(0), 0);
    EXPECT_EQ(rask->SystemType(), "Non Live: Last Setup");
    EXPECT_TRUE(Shown().isEmpty());
    WriteSettingsFile("VANTOR.INI", "[System_Configuration]\nSystem=SOURCE\n");
    EXPECT_EQ(LoadSystemFromIni(1), 0);
    EXPECT_TRUE(Shown().isEmpty());
    // The result is -1 once a System entry was found. "SOURCE" alone is not a name and number
    // pair, so no instrument is added.
    EXPECT_EQ(LoadSystemFromIni(0), -1);
    EXPECT_EQ(rask->Count(), 0);
    EXPECT_EQ(rask->FaultyPulses(), 0);
    configtest::RemoveSettingsFile("VANTOR.INI");
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    // With no settings file at all the result is still 0, but the user gets the first-run message.
    EXPECT_EQ(LoadSystemFromIni(0), 0);
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown()[0].prompt.startsWith("You are running the Pelmar software for the first time."));
}

TEST_F(ComposedSystem, LoaderAgainstTheTestSystemEndsAtTheFirstAdd)
{
    WriteSettingsFile("VANTOR.INI", "[USER_DEFINED_CONFIGURATION]\nSystem=NOD,000,POWE,001\n");
    // An instrument from before the load shows that the system is emptied before the first Add
    // fails: the count ends at 0, not 1.
    system_->AddInstrument("Old", "Old", "10");
    EXPECT_NE(ErrorOf([] { LoadSystemFromIni(1); }), 0);
    EXPECT_EQ(system_->Count(), 0);
    EXPECT_EQ(system_->SystemType(), "Non Live: User Defined");
}

TEST_F(ComposedSystem, HeadPairsUseOnlyTheCouplerRecord)
{
    auto rask = UseRask();
    // Of the five head records only number 4, the coupler's, is parsed. The junk in 2 and 5 must
    // neither fail the load nor reach the instruments, and INTE in number 4 means that there is no
    // separate coupler.
    WriteSettingsFile("VANTOR.INI", "[USER_DEFINED_CONFIGURATION]\nSystem=NOD,000,POWE,001,HV,002,CDN,003,EUTP,004\n"
                                    "Instruments2=junk\nInstruments4=INTE,INTERNAL L N\nInstruments5=junk\n");
    EXPECT_EQ(LoadSystemFromIni(1), -1);
    EXPECT_EQ(rask->Count(), 5);
    EXPECT_EQ(rask->CouplerExists(), "NO");
    EXPECT_EQ(Items(AutoConfigureWindow()->lstCouplers), QStringList{"No Coupler Available"});
    EXPECT_EQ(rask->InstrumentItem(2)->PulseDescription, "");
}

TEST_F(ComposedSystem, PulseRecords)
{
    // Runs one record at a time through the two parsers and checks what reaches instrument 2,
    // including what a record that ends early leaves behind.
    auto rask = UseRask();
    struct Case {
        const char* record;
        bool ok;
        const char* description;
        const char* couplerType;
        const char* staticCoupling;
    };
    // INTE joins the coupling to the description and drops the closing bracket: "Surge A" with
    // "L1-PE)" becomes "Surge AL1-PE". With EXT the coupling is NONE whatever the last field says.
    // A record that ends early fails but keeps the description already read. A PQT Dip has three
    // values before the coupler type, a PQT Transition nine.
    const Case cases[] = {
        {"x,Surge A,V1,200,4400,10,1,60,1,INTE,L1-PE)", true, "Surge AL1-PE", "INTE", "L1-PE"},
        {"x,Surge A,V1,200,4400,10,1,60,1,EXT,L1-PE)", true, "Surge A", "EXT", "NONE"},
        {"x,Surge A,V1,200", false, "Surge A", "", ""},
        {"x,PQT Dip,V1,0,230,1,1,60,1,0.01,10,0.01", false, "PQT Dip", "", ""},
        {"x,PQT Dip,V1,0,230,1,1,60,1,0.01,10,0.01,EXT", true, "PQT Dip", "EXT", ""},
        {"x,PQT Dip,V1,0,230,1,1,60,1,0.01,10,0.01,EXT,-", true, "PQT Dip", "EXT", "NONE"},
        {"x,PQT Transition,V1,0,230,1,1,60,1,1,2,3,4,5,6,7,8,9,EXT,-", true, "PQT Transition", "EXT", "NONE"},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        // Instrument 2 is built anew for each case, so that fields set by the previous record
        // cannot pass for results of this one.
        rask->Flush();
        rask->AddInstrument("NOD", "000");
        rask->AddInstrument("PNW_01_01", "010");
        // Records that mention PQT go to the power quality parser, the others to the pulse network
        // parser.
        const bool pq = QString(c.record).toUpper().contains("PQT");
        const bool ok = pq ? ParsePowerQualityRecord(c.record, 2) : ParsePulseNetworkRecord(c.record, 2);
        EXPECT_EQ(ok, c.ok) << c.record;
        auto item = rask->InstrumentItem(2);
        EXPECT_EQ(item->PulseDescription, c.description) << c.record;
        EXPECT_EQ(item->CouplerType, c.couplerType) << c.record;
        EXPECT_EQ(item->StaticCoupling, c.staticCoupling) << c.record;
    }
    rask->Flush();
    rask->AddInstrument("NOD", "000");
    rask->AddInstrument("PNW_01_01", "010");
    ParsePowerQualityRecord("x,PQT Transition,V1,0,230,1,1,60,1,1,2,3,4,5,6,7,8,9,EXT,-", 2);
    auto item = rask->InstrumentItem(2);
    // The nine values before EXT are 1 to 9, so each value equals its place: the first is MinT1,
    // the eighth MaxT3 and the ninth MinT3Step.
    EXPECT_EQ(item->MinT1, "1");
    EXPECT_EQ(item->MaxT3, "8");
    EXPECT_EQ(item->MinT3Step, "9");
    // An internal coupler with no coupling text is an invalid argument.
    EXPECT_EQ(ErrorOf([] { ParsePulseNetworkRecord("x,S,V,1,2,3,4,5,6,INTE,", 2); }), 5);
}

TEST_F(ComposedSystem, FaultyRecordIsReportedAndRemoved)
{
    auto rask = UseRask();
    WriteSettingsFile("VANTOR.INI", "[USER_DEFINED_CONFIGURATION]\nSystem=NOD,000,PNW_01_01,010,PNW_01_02,011\n"
                                    "Instruments2=x,PNWRASK Surge A,V1,200\n"
                                    "Instruments3=x,PNWRASK Surge B,V1,200,4400,10,1,60,1,EXT,-\n");
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_EQ(LoadSystemFromIni(1), -1);
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown()[0].prompt.contains("'Undefined'"));
    // The faulty instrument is taken out of the system, so PNW_01_02 moves up from position 3 to 2
    // and only NOD stands before it.
    EXPECT_EQ(rask->Count(), 2);
    EXPECT_EQ(rask->InstrumentItem(2)->InstrumentName, "PNW_01_02");
    EXPECT_EQ(rask->FaultyPulses(), 1);
    // The list of detected pulses still names the faulty one; only the system drops it.
    EXPECT_EQ(Items(AutoConfigureWindow()->lstPulses), (QStringList{"PNWRASK Surge A", "PNWRASK Surge B"}));
}

TEST_F(ComposedSystem, CouplerRecords)
{
    auto rask = UseRask();
    AutoConfigureWindow();
    // The fields are type, name, version, eight voltage limits (a to h), the selected limit (s)
    // and then id and name pairs. The blanks around " L1 " are trimmed off.
    ParseCouplerRecord("CDN,CDN X,1.0,a,b,c,d,e,f,g,h,s,1, L1 ,2,L2\r", 4);
    EXPECT_EQ(rask->CouplerExists(), "YES");
    ASSERT_TRUE(CDNCoupler);
    EXPECT_EQ(CDNCoupler->CouplerName(), "CDN X");
    EXPECT_EQ(CDNCoupler->CouplerType(), "CDN");
    EXPECT_EQ(CDNCoupler->Version(), "1.0");
    EXPECT_EQ(CDNCoupler->VoltageLimits(1), "a");
    EXPECT_EQ(CDNCoupler->VoltageLimits(8), "h");
    EXPECT_EQ(CDNCoupler->SelectedVoltageLimit(), "s");
    ASSERT_EQ(CDNCoupler->Count(), 2);
    EXPECT_EQ(CDNCoupler->CouplingItem(1)->CouplingName(), "L1");
    EXPECT_EQ(CDNCoupler->CouplingItem(1)->CouplingId(), "1");
    EXPECT_EQ(CDNCoupler->CouplingItem(2)->CouplingId(), "2");

    // A record with only a type and a name still makes a coupler. It replaces the earlier one as a
    // whole, so no version or coupling of CDN X remains.
    ParseCouplerRecord("CDN,CDN Y", 4);
    EXPECT_EQ(CDNCoupler->CouplerName(), "CDN Y");
    EXPECT_EQ(CDNCoupler->Version(), "");
    EXPECT_EQ(CDNCoupler->Count(), 0);

    const auto held = CDNCoupler;
    // A record with an empty name is ignored: the coupler stays the very same object and no line
    // is added to the list.
    ParseCouplerRecord("CDN,", 4);
    EXPECT_EQ(CDNCoupler, held);
    EXPECT_EQ(rask->CouplerExists(), "YES");

    for (const char* none : {"INTE,INTERNAL L N", "NO CDN CONNECTED", "X,no configuration available",
                             "X,CDN,NO CDN CONNECTED"}) {
        // A coupler is put in place for each round, so that the test sees it being removed rather
        // than merely absent.
        CDNCoupler = std::make_shared<CCDNCoupler>();
        rask->SetCouplerExists("YES");
        ParseCouplerRecord(none, 4);
        EXPECT_FALSE(CDNCoupler) << none;
        EXPECT_EQ(rask->CouplerExists(), "NO") << none;
    }
    EXPECT_EQ(Items(AutoConfigureWindow()->lstCouplers),
              (QStringList{"CDN X", "CDN Y", "No Coupler Available", "No Coupler Available", "No Coupler Available",
                           "No Coupler Available"}));
}

TEST_F(ComposedSystem, NetworksCountedByChanges)
{
    auto rask = UseRask();
    rask->AddInstrument("NOD", "000");
    rask->AddInstrument("PNW_01_01", "010")->PulseDescription = "PNWRASK one";
    rask->AddInstrument("PNW_01_02", "011")->PulseDescription = "PNWRASK two";
    rask->AddInstrument("CDN", "003");
    rask->AddInstrument("PNW_06_01", "012")->PulseDescription = "PNWGILO three";
    // A network is counted when the name in the pulse description changes from one pulse to the
    // next. The two RASK pulses count once, the CDN entry between them and GILO is passed over,
    // and GILO makes two. The slots are filled in the same order.
    CountPulseNetworks();
    EXPECT_EQ(rask->NetworkCount(), 2);
    EXPECT_EQ(SlotModels[1], ModelByTag("RASK")->code);
    EXPECT_EQ(SlotModels[2], ModelByTag("GILO")->code);
    EXPECT_EQ(Items(AutoConfigureWindow()->lstPulseNetworks), (QStringList{"PNWRASK", "PNWGILO"}));
    EXPECT_EQ(NetworkNameFromDescription("PNWRASK"), "RASK");
    EXPECT_EQ(NetworkNameFromDescription("PNW"), "");
    // A name without a network number gives an invalid value rather than 0, so that callers can
    // tell the two apart.
    EXPECT_FALSE(NetworkNumberFromName("NOD").isValid());
    EXPECT_EQ(NetworkNumberFromName("PNW_06_01").toInt(), 6);
}

TEST(ParseValueAfterComma, ReadsTheNumberAfterTheFirstComma)
{
    // Without a comma the result is 0, and text after the number is ignored. Halves round to the
    // even neighbour: 2.5 gives 2, but 3.5 gives 4.
    const QPair<const char*, int> cases[] = {{"", 0}, {"5", 0}, {"12,345", 345}, {"123,4", 4},
                                             {"1,2,3", 2}, {"1, 2.5", 2}, {"1,3.5x", 4}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseValueAfterComma(c.first), c.second) << c.first;
    // The number does not fit in 32 bits, which raises error 6, Overflow.
    EXPECT_EQ(ErrorOf([] { ParseValueAfterComma("1,99999999999"); }), 6);
}

TEST(SystemDetection, AnimationOrder)
{
    frmAutoConfigure* window = AutoConfigureWindow();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "System Detection");
    EXPECT_EQ(window->lblHead->text(), "Detecting Pulse Networks");
    EXPECT_TRUE(window->tmrSearch->isActive());
    EXPECT_EQ(window->tmrSearch->interval(), 100);
    QList<int> shown;
    for (int tick = 0; tick < 8; ++tick) {
        // The timer routine is called by hand, so the order of the pictures does not depend on
        // real time.
        window->tmrSearch_Timer();
        // The window itself is not shown, which makes isVisible() false for its children.
        // isHidden() tells which picture was switched on. A tick that showed two pictures would
        // add two entries and break the expected list.
        for (int i = 0; i <= 6; ++i)
            if (!window->imgSearch1[i]->isHidden())
                shown.append(i);
    }
    EXPECT_EQ(shown, (QList<int>{2, 3, 4, 5, 6, 0, 1, 2}));
    UnloadAutoConfigure();
    EXPECT_FALSE(AutoConfigureLoaded());
}

} // namespace
