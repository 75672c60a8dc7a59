#include "ProgramOnTheBench.h"

#include "vantor/editor/EditorVariations.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace {

// Keys as a string: a character types itself; these stand for the keys
// that type nothing.
constexpr QChar kSelectAll = QChar(1);  // Ctrl+A
constexpr QChar kBackspace = QChar(8);
constexpr QChar kDelete = QChar(0x7f);

// The program on the simulated bench as it starts, with the shipped AC
// voltage dips: the value boxes of the interval's page (seconds, up to 600,
// with decimals), of the nominal voltage among the general parameters (up
// to 300) and of the delay between steps.
class EditorTyping : public benchtest::ProgramOnTheBench {
protected:
    void SetUp() override
    {
        ProgramOnTheBench::SetUp();
        ASSERT_EQ(CurrentTest->PulseType(), "AC VOLTAGE DIPS");
    }

    enum class Box { IntervalTime, NominalVoltage, StepDelay };
    QLineEdit* BoxOf(Box box) const
    {
        QLineEdit* found = nullptr;
        switch (box) {
        case Box::IntervalTime:
            found = Element<QLineEdit>(Pulse1, QStringLiteral("txtInitialValue"), Page("TINTERVAL"));
            break;
        case Box::NominalVoltage:
            found = Element<QLineEdit>(Pulse1, QStringLiteral("txtGeneral"), 1);
            break;
        case Box::StepDelay:
            found = Pulse1->findChild<QLineEdit*>(QStringLiteral("txtStepDelay"));
            break;
        }
        EXPECT_NE(found, nullptr);
        return found;
    }
    // What the test holds of the box.
    static QString Stored(Box box)
    {
        switch (box) {
        case Box::IntervalTime:
            return CurrentTest->Item(QStringLiteral("TINTERVAL"))->Item(1)->InitialValueText();
        case Box::NominalVoltage:
            return CurrentTest->GenParamItem(QStringLiteral("UNOM"))->Value();
        case Box::StepDelay:
            return QString::number(TestTiming->StepDelay());
        }
        return {};
    }
    static int Page(const char* id) { return IdentifiertoIndex(QString::fromLatin1(id)); }
    // Puts the box on screen with the focus, as a click on it does.
    void Show(Box box)
    {
        auto* tab = Pulse1->findChild<QTabWidget*>(QStringLiteral("Tab1"));
        ASSERT_NE(tab, nullptr);
        tab->setCurrentIndex(box == Box::IntervalTime ? Page("TINTERVAL") : 0);
        QApplication::processEvents();
        // The focus comes from another control, as when the operator moves
        // to the box.
        Pulse1->cmbPulseList->setFocus();
        QApplication::processEvents();
        BoxOf(box)->setFocus();
        QApplication::processEvents();
    }
    // Types key by key.
    static void Type(QLineEdit* box, const QString& keys)
    {
        for (const QChar c : keys) {
            if (c == kSelectAll)
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            else if (c == kBackspace)
                QTest::keyClick(box, Qt::Key_Backspace);
            else if (c == kDelete)
                QTest::keyClick(box, Qt::Key_Delete);
            else
                QTest::keyClicks(box, QString(c));
        }
    }
};

// What is typed replaces the selection and goes in at the cursor, as in any
// text field, and what the box then shows is what the test holds.
TEST_F(EditorTyping, KeysGoInAtTheCursorAndReplaceTheSelection)
{
    struct Case {
        const char* before;
        int start;  // cursor, or start of the selection
        int length; // selected characters
        QString keys;
        const char* after;
    };
    const Case cases[] = {
        {"10", 0, 2, "150", "150"},                          // all selected
        {"10", 2, 0, QString(kSelectAll) + "150", "150"},   // Ctrl+A selects all
        {"10", 0, 0, "2", "210"},                            // at the start
        {"10", 1, 0, "5", "150"},                            // in the middle
        {"120", 1, 1, "5", "150"},                           // a selected digit replaced
        {"1234", 1, 2, QString(kDelete), "14"},              // Delete removes the selection
        {"1234", 1, 0, QString(kDelete), "134"},             // Delete the digit after the cursor
        {"150", 3, 0, QString(kBackspace) + "2", "152"},     // Backspace the one before
        {"10", 0, 2, "2x5", "25"},                           // a letter is refused, the rest goes in
    };
    for (const Box which : {Box::IntervalTime, Box::NominalVoltage, Box::StepDelay}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("box %1 '%2' at %3+%4 keys %5")
                             .arg(int(which))
                             .arg(QString::fromLatin1(c.before))
                             .arg(c.start)
                             .arg(c.length)
                             .arg(c.keys.toHtmlEscaped())
                             .toStdString());
            Show(which);
            QLineEdit* box = BoxOf(which);
            box->setText(QString::fromLatin1(c.before));
            if (c.length > 0)
                box->setSelection(c.start, c.length);
            else
                box->setCursorPosition(c.start);
            Type(box, c.keys);
            EXPECT_EQ(box->text(), c.after);
            EXPECT_EQ(Stored(which), c.after);
        }
    }
    EXPECT_TRUE(TestChanged);
}

} // namespace
