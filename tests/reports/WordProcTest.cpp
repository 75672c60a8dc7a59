/*
 * Exercises the document layer against the template the program ships: opening it, filling
 * bookmarks, adding and reshaping tables, then saving. The document tests each build their own
 * Document, so an edit in one cannot reach another. Tables, rows and cells count from 1, while
 * document ranges count from 0. Results are read back both through the object calls and in the XML
 * text, since a value can be held correctly and still be written wrongly. Failures are compared by
 * VbError number.
 */
#include "WordTestSupport.h"

using namespace reporttest;
using namespace wordproc;

namespace {

// Gives 0 when f raises nothing, so a call that wrongly succeeds fails the comparison too. Another
// exception type passes through and fails the test.
int ErrorNumber(const std::function<void()>& f)
{
    try {
        f();
    } catch (const VbError& e) {
        return e.Number();
    }
    return 0;
}

class WordProc : public ReportTest {};

TEST_F(WordProc, TheShippedTemplateHasTwelveBookmarksAndOneTable)
{
    auto d = Document::FromTemplate(ShippedTemplate());
    // The comparison takes in order and letter case, hence the mixed spelling of
    // SERIALNUMBERValue, although lookups ignore case.
    EXPECT_EQ(d->BookmarkNames(),
              (QStringList{"TITLE", "DATE", "TIME", "COMPANYNAME", "EQUIPMENTTESTED", "EQUIPMENTTESTEDVALUE",
                           "SERIALNUMBER", "SERIALNUMBERValue", "TESTEQUIPMENTUSED", "TESTEQUIPMENTUSEDVALUE",
                           "TESTPROCEDUREUSED", "TESTPROCEDUREUSEDVALUE"}));
    EXPECT_EQ(d->TablesCount(), 1);
}

TEST_F(WordProc, MissingThingsRaiseTheErrorsTheExportRelyOn)
{
    // An absent file and a file that is no package share one number, so callers cannot tell them
    // apart by it.
    EXPECT_EQ(ErrorNumber([&] { Document::FromTemplate(InHome(QStringLiteral("none.dotx"))); }), 5151);
    WriteAll(InHome(QStringLiteral("bad.dotx")), "not a zip");
    EXPECT_EQ(ErrorNumber([&] { Document::FromTemplate(InHome(QStringLiteral("bad.dotx"))); }), 5151);
    auto d = Document::FromTemplate(ShippedTemplate());
    // One number covers an unknown bookmark, a table past the count, and a row or column outside
    // the table.
    EXPECT_EQ(ErrorNumber([&] { d->BookmarkInsertAfter(QStringLiteral("NOSUCH"), QStringLiteral("x")); }), 5941);
    EXPECT_EQ(ErrorNumber([&] { d->TablesItem(2); }), 5941);
    EXPECT_EQ(ErrorNumber([&] { d->TablesItem(1).CellAt(5, 1); }), 5941);
    EXPECT_EQ(ErrorNumber([&] { d->TablesItem(1).CellAt(1, 3); }), 5941);
}

TEST_F(WordProc, BookmarksTakeTheTextAfterWhatTheyHold)
{
    auto d = Document::FromTemplate(ShippedTemplate());
    // The two spellings must reach one bookmark, and its range must grow with each insertion: "SN
    // " and then "12" read back as "SN 12". The bookmark lies in row 2, column 2 of the template's
    // table, so the cell shows the same text.
    d->BookmarkInsertAfter(QStringLiteral("serialnumbervalue"), QStringLiteral("SN "));
    d->BookmarkInsertAfter(QStringLiteral("SERIALNUMBERValue"), QStringLiteral("12"));
    EXPECT_EQ(d->BookmarkText(QStringLiteral("SERIALNUMBERValue")), QStringLiteral("SN 12"));
    EXPECT_EQ(d->TablesItem(1).CellAt(2, 2).Text(), QStringLiteral("SN 12"));
}

TEST_F(WordProc, TablesFollowTheLastTableAfterAnEmptyParagraph)
{
    auto d = Document::FromTemplate(ShippedTemplate());
    const qint32 end = d->TablesItem(1).TableRange().End();
    d->ParagraphsAdd();
    // The empty paragraph takes one position, from end to end + 1, so the new table starts at end
    // + 1.
    Table t = d->TablesAdd(d->DocumentRange(end + 1, end + 2), 2, 3);
    EXPECT_EQ(d->TablesCount(), 2);
    EXPECT_EQ(t.TableRange().Start(), end + 1);
    // Table, empty paragraph, the new table, and a paragraph after it.
    const auto& body = d->Body();
    int first = -1;
    for (int i = 0; i < body.size(); ++i)
        if (body.at(i).table && first < 0)
            first = i;
    ASSERT_GE(first, 0);
    // Stops the test before the three lookups below could run past the body.
    ASSERT_LT(first + 3, body.size());
    EXPECT_TRUE(body.at(first + 1).paragraph && body.at(first + 1).paragraph->Text().isEmpty());
    EXPECT_TRUE(body.at(first + 2).table);
    EXPECT_TRUE(body.at(first + 3).paragraph);
    // At position 0 a table goes before everything.
    d->TablesAdd(d->DocumentRange(0, 1), 1, 1);
    EXPECT_TRUE(d->Body().first().table);
}

TEST_F(WordProc, SplitMergeWidthAndNewRowsKeepAGridTheCellsFit)
{
    auto d = Document::FromTemplate(ShippedTemplate());
    Table t = d->TablesAdd(d->DocumentRange(0, 1), 2, 1);
    // Only row 2 is divided. Row 1 keeps its single cell, which must now span all six grid
    // columns.
    t.CellAt(2, 1).Split(1, 6);
    EXPECT_EQ(t.RowsItem(2).CellCount(), 6);
    // The new row takes its shape from the last row, six cells, not from the first row's one.
    t.RowsAdd();
    EXPECT_EQ(t.RowsCount(), 3);
    EXPECT_EQ(t.RowsItem(3).CellCount(), 6);
    t.CellAt(3, 1).SetText(QStringLiteral("a"));
    // Cells 2 to 6 become one, leaving two cells in the row; the merged one takes over the width
    // of the five it replaces, so the row still adds up to 9638 twips.
    t.CellAt(3, 2).Merge(t.CellAt(3, 6));
    EXPECT_EQ(t.RowsItem(3).CellCount(), 2);
    EXPECT_EQ(t.CellAt(3, 2).WidthTwips(), 9638 - t.CellAt(3, 1).WidthTwips());
    // Every cell spans whole grid columns: the merged cell 5 of the grid's 6.
    const QString xml = QString::fromUtf8(d->DocumentXml());
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:gridSpan w:val=\"5\"/>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:gridSpan w:val=\"6\"/>")));
    // The text was taken before table u is added, so u's columns do not count here.
    EXPECT_EQ(xml.count(QStringLiteral("<w:gridCol ")), 6 + 2); // and the template's two
    Table u = d->TablesAdd(d->DocumentRange(0, 1), 1, 1);
    u.CellAt(1, 1).Split(1, 2);
    const int row = u.CellAt(1, 1).WidthTwips() + u.CellAt(1, 2).WidthTwips();
    // The width is in points, 20 twips each: 115 * 20 = 2300. With 2 as the second argument the
    // neighbour gives or takes the difference, so the row's total stays.
    u.CellAt(1, 1).SetWidth(115, 2);
    EXPECT_EQ(u.CellAt(1, 1).WidthTwips(), 2300);
    EXPECT_EQ(u.CellAt(1, 1).WidthTwips() + u.CellAt(1, 2).WidthTwips(), row);
    // Cells of different rows cannot be merged. The number also shows that t still refers to its
    // own table after u went in ahead of it: u has no row 2 and would give 5941.
    EXPECT_EQ(ErrorNumber([&] { t.CellAt(1, 1).Merge(t.CellAt(2, 1)); }), 5);
}

TEST_F(WordProc, ShadingCellTextAndAlignmentReachTheDocument)
{
    auto d = Document::FromTemplate(ShippedTemplate());
    Table t = d->TablesAdd(d->DocumentRange(0, 1), 2, 2);
    // Shading a row reaches each of its cells, so its element is expected twice below. Texture 100
    // is written as pct10, colour index 0 as auto and 8 as FFFFFF.
    Shading s = t.RowsItem(1).RowShading();
    s.SetTexture(100);
    s.SetForegroundPatternColorIndex(0);
    s.SetBackgroundPatternColorIndex(8);
    Shading black = t.CellAt(2, 1).CellShading();
    black.SetTexture(0);
    black.SetBackgroundPatternColorIndex(1);
    t.CellAt(2, 2).SetVerticalAlignment(1);
    t.CellAt(2, 2).SetText(QStringLiteral("line 1\r\nline 2 & <more>"));
    // Applied last, the table format must leave the shading and alignment set above in place.
    t.AutoFormat(37);
    // A CR LF pair is kept as a single CR. The markup characters stay plain in the cell's text and
    // are escaped only in the XML.
    EXPECT_EQ(t.CellAt(2, 2).Text(), QStringLiteral("line 1\rline 2 & <more>"));
    EXPECT_EQ(t.Data().autoFormat, 37);
    const QString xml = QString::fromUtf8(d->DocumentXml());
    EXPECT_EQ(xml.count(QStringLiteral("<w:shd w:val=\"pct10\" w:color=\"auto\" w:fill=\"FFFFFF\"/>")), 2);
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"000000\"/>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:vAlign w:val=\"center\"/>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("line 2 &amp; &lt;more&gt;")));
}

TEST_F(WordProc, SavesANewDocumentThatReadsBackAndNeverOverwrites)
{
    auto d = Document::FromTemplate(ShippedTemplate());
    d->BookmarkInsertAfter(QStringLiteral("TITLE"), QStringLiteral("Vantor Test Report"));
    Table t = d->TablesAdd(d->DocumentRange(0, 1), 1, 2);
    t.CellAt(1, 2).SetText(QStringLiteral("cell"));
    const QString path = InHome(QStringLiteral("out.docx"));
    QString error;
    ASSERT_TRUE(d->SaveAsNew(path, &error)) << error.toStdString();
    const QMap<QString, QByteArray> parts = ReadPackage(path);
    // The content type tells a document from a template, so the save has to change the one it
    // read.
    EXPECT_TRUE(parts.value(QStringLiteral("[Content_Types].xml")).contains("document.main+xml"));
    EXPECT_FALSE(parts.value(QStringLiteral("[Content_Types].xml")).contains("template.main+xml"));
    auto back = Document::FromTemplate(path);
    EXPECT_EQ(back->PlainText(), d->PlainText());
    EXPECT_EQ(back->BookmarkText(QStringLiteral("TITLE")), QStringLiteral("Vantor Test Report"));

    const QByteArray before = ReadAll(path);
    EXPECT_FALSE(d->SaveAsNew(path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(d->SaveAsNew(InHome(QStringLiteral("no/folder/x.docx")), &error));
    // Hidden files are listed too, as a partial file may have a name starting with a dot. Neither
    // the good save nor the two refused ones may leave one.
    EXPECT_EQ(QDir(Home()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(WordProc, TheApplicationCanBeMadeUnreachable)
{
    Application::SetCreationFails(true);
    EXPECT_EQ(ErrorNumber([] { Application::Create(); }), 429);
    // The switch is static and outlives this test, so it must be reset for later ones. EXPECT lets
    // the test go on, so a failed check above does not skip this.
    Application::SetCreationFails(false);
    EXPECT_TRUE(Application::Create());
    EXPECT_EQ(Application::Create(), Application::Create());
}

} // namespace
