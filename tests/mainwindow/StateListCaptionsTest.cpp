#include "ShippedEditorFixture.h"

#include "tests/support/LookPath.h"
#include "vantor/editor/EditorVariations.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/model/CMultiVariations.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>

namespace {

class StateListCaptions : public shippedtest::ShippedEditorTest {
protected:
    static QString Caption(const char* name, int page)
    {
        const auto* label = Element<QLabel>(Pulse1, QString::fromLatin1(name), page);
        return label ? label->text() : QStringLiteral("(no label)");
    }
    static bool StandardStep()
    {
        return CurrentTest->PulseType().toUpper().contains(QLatin1String("VOLTAGE DIPS (STANDARD STEP)"));
    }
    // The pages of the state parameters of the test shown.
    static QList<int> StatePages()
    {
        QList<int> pages;
        for (int i = 1; i <= CurrentTest->Count(); ++i)
            if (CurrentTest->Item(i)->VariationType() == QLatin1String("STATE"))
                pages << IdentifiertoIndex(CurrentTest->Item(i)->VariationID());
        return pages;
    }
    // "page: available / selected" of every state page of the test shown.
    static QStringList StatePageCaptions()
    {
        QStringList pages;
        for (const int page : StatePages())
            pages << QStringLiteral("%1: %2 / %3")
                         .arg(page)
                         .arg(Caption("lblOptions", page), Caption("lblSelectedStates", page));
        return pages;
    }
    static QStringList Expected()
    {
        QStringList pages;
        for (const int page : StatePages())
            pages << QStringLiteral("%1: Available States / Selected States").arg(page);
        return pages;
    }
};

// Each type's state pages read its own captions whatever type was shown
// before, and every type was shown before each.
TEST_F(StateListCaptions, EachTypeShowsItsOwnCaptionsAfterEveryOtherType)
{
    ASSERT_EQ(Types(), 9);
    for (int shown = 1; shown <= Types(); ++shown) {
        for (int before = 1; before <= Types(); ++before)
            if (before != shown)
                New(before);
        New(shown);
        const QString type = CurrentTest->PulseType();
        SCOPED_TRACE(type.toStdString());
        EXPECT_EQ(StatePageCaptions(), Expected());
        // The standard-step dips relabel page 1's lists (the voltage levels)
        // as they always have.
        if (StandardStep()) {
            EXPECT_EQ(Caption("lblOptions", 1), "Available Voltages (%)");
            EXPECT_EQ(Caption("lblSelectedStates", 1), "Select Voltages (%)");
        }
    }
}

// The phase page of the phase-to-phase dips after the standard-step dips,
// as the operator sees it.
TEST_F(StateListCaptions, PhaseToPhasePhasePageLooksRight)
{
    const int standardStep = Entry(QStringLiteral("STANDARD STEP"));
    const int phaseToPhase = Entry(QStringLiteral("PHASE TO PHASE"));
    ASSERT_GT(standardStep, 0);
    ASSERT_GT(phaseToPhase, 0);
    New(standardStep);
    New(phaseToPhase);
    Pulse1->show();
    Pulse1->ShowTestEditorView();
    auto* tab = Pulse1->findChild<QTabWidget*>(QStringLiteral("Tab1"));
    ASSERT_NE(tab, nullptr);
    ASSERT_FALSE(StatePages().isEmpty());
    for (const int page : StatePages()) {
        tab->setCurrentIndex(page);
        QApplication::processEvents();
        EXPECT_EQ(Caption("lblOptions", page), "Available States") << page;
        EXPECT_TRUE(tab->grab().save(testsupport::LookPath(QStringLiteral("page-%1.png").arg(page))));
    }
}

} // namespace
