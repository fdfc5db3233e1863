// The generic table editor on a small table of its own: load, save, rows, clipboard, CSV, checks.
#include "editors/table_editor.h"

#include "tests/editors/editor_fixture.h"
#include "tests/support/not_well_formed.h"

#include <QDir>
#include <functional>

namespace {

using namespace editors;
using editors_testing::Project;
using platform::Answer;
using platform::BoxIcon;

// These values are the column indexes of the sample table and must keep the order of the columns
// in sampleFile. Extra stays last because a test uses Extra - 1 as the last visible column.
enum Col { N = 0, Enable, Key, Kind, Secret, Value, Flag, Extra };

// The smallest file layout that still covers the cases: attributes with a default and without, one
// that belongs to another product, and a fixed count of four rows. Key, Kind and Value have no
// default, so a row lacking one of them stops the load. The path borrows an existing project file,
// which keeps the editor's own path handling in play.
const tables::Schema& sampleSchema()
{
    static const tables::Schema schema{
        .root = "Sample",
        .path = &products::ProjectFiles::FileName_ModbusM_SetAccess,
        .groups = {{
            .element = "Polls",
            .attributes = {{.name = "Enable", .absent = "Y"}, {.name = "Key"}, {.name = "Kind"},
                           {.name = "Secret", .absent = ""}, {.name = "Value"}, {.name = "Flag", .absent = "N"},
                           {.name = "Extra", .absent = "", .onlyFor = {18}}},  // not in 3004's file
            .rows = {.fixed = 4},
        }},
        .versions = {{.products = {3004}, .version = "1.001"}},
    };
    return schema;
}

// The table description is built once by the lambda and then shared, so a test that needs a
// variant changes a copy. It holds a plain pointer to the schema: a copy with another schema needs
// that schema to live as long as the editor using it.
const FileSpec& sampleFile()
{
    static const FileSpec desc = [] {
        TableSpec t;
        t.columns = {
            {.headerSlot = 255, .kind = CellKind::RowNumber},
            {.attribute = "Enable", .headerSlot = 1849, .kind = CellKind::Check, .initial = "Y"},
            {.attribute = "Key", .headerSlot = 256},
            {.attribute = "Kind", .headerSlot = 257, .kind = CellKind::List, .items = {"Alpha", "Beta"}},
            {.attribute = "Secret", .headerSlot = 258, .hiddenFor = {3004}},  // hidden, still in the file
            {.attribute = "Value", .headerSlot = 259},
            {.attribute = "Flag", .headerSlot = 812, .kind = CellKind::Check},
            {.attribute = "Extra", .headerSlot = 907},
        };
        // Rows count as used up to the first empty key, and this column decides it. The key is
        // trimmed for that test but saved as typed.
        t.keyColumn = Key;
        t.keyTrimmed = true;
        t.enableColumn = Enable;
        t.errorRowSlot = 276;
        t.deleteAskSlot = 295;
        // The order matters, because the first failing entry gives the message: a row with an
        // empty Kind and a bad Value is reported for Kind. The slots are borrowed from the poll
        // table, so a bad Value is reported in words about an address.
        t.checks = {
            {.kind = CheckKind::NotEmpty, .column = Kind, .slot = 278},
            {.kind = CheckKind::Range, .column = Value, .slot = 279, .lo = {0}, .hi = {65535}},
        };
        return FileSpec{.schema = &sampleSchema(), .tables = {t}};
    }();
    return desc;
}

struct Editor : Project {
    // The base is built first, so its state is ready when the editor takes it. The editor is not
    // shown here, which lets a test write its file before the first show.
    Editor() : editor(sampleFile(), state) {}
    TableModel& t() { return editor.table(0); }
    void fill(int row, const QStringList& cells)
    {
        // A list shorter than the table leaves the remaining cells alone, so six texts fill the
        // row up to Flag and leave Extra unchanged.
        for (int c = 1; c <= cells.size(); ++c) t().setCell(row, c, cells[c - 1]);
    }
    QString path() const { return state.files.FileName_ModbusM_SetAccess; }
    TableEditor editor;
};

TEST(TableEditor, ShowWithoutFileGivesPreparedRows)
{
    Editor e;
    e.editor.show();
    EXPECT_TRUE(e.ui.shown.empty());
    ASSERT_EQ(e.t().rows(), 4);
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(e.t().data(e.t().index(r - 1, N)).toString(), QString::number(r));
        EXPECT_EQ(e.t().cell(r, Enable), "Y");
        EXPECT_EQ(e.t().cell(r, Key), "");
    }
    EXPECT_TRUE(e.t().isHidden(Secret));
    // Extra was not declared as hidden: its attribute is limited to product 18 in the schema, and
    // that hides the column here. Secret is hidden by the column's own list.
    EXPECT_TRUE(e.t().isHidden(Extra));
    EXPECT_FALSE(e.t().isHidden(Value));
}

// Rows the file does not fill read the initial texts; a row written, cleared or reset keeps what it was
// given, and showing again gives every row its initial texts back. Before a show every cell is empty.
TEST(TableEditor, RowsTakeTheirInitialTextsAtEveryShow)
{
    Editor e;
    EXPECT_EQ(e.t().cell(2, Enable), "");
    e.t().setCell(1, Key, "before");
    // Writing a cell before the first show does not bring in the prepared tick, as the initial
    // texts belong to show.
    EXPECT_EQ(e.t().cell(1, Enable), "");
    e.editor.show();
    e.t().setCell(2, Key, "k");
    // Clearing and resetting differ in the Enable cell: clearRow leaves it empty, resetRow gives
    // the tick back.
    e.t().clearRow(3);
    e.t().setCell(4, Enable, "N");
    e.t().resetRow(4);
    EXPECT_EQ(e.t().cell(1, Key), "");
    EXPECT_EQ(e.t().cell(2, Enable), "Y");
    EXPECT_EQ(e.t().cell(2, Key), "k");
    EXPECT_EQ(e.t().cell(3, Enable), "");
    EXPECT_EQ(e.t().cell(4, Enable), "Y");
    e.editor.show();
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(e.t().cell(r, Enable), "Y") << r;
        EXPECT_EQ(e.t().cell(r, Key), "") << r;
    }
}

TEST(TableEditor, SavesRootCommentAndRowsExactlyAsTyped)
{
    Editor e;
    e.editor.show();
    e.fill(1, {"Y", "1", "Alpha", "s", "$1F", ""});
    e.fill(2, {"N", " 2", "Beta", "", "0x1F", "Y"});
    e.t().setCell(2, Extra, "not saved for this product");
    // Row 3 has an empty key and ends the used rows, so row 4 is left out of the file without any
    // message.
    e.fill(4, {"Y", "9", "Alpha", "", "1", ""});  // below the first empty key: not saved
    ASSERT_TRUE(e.editor.ok());
    EXPECT_TRUE(e.ui.shown.empty());
    // Root first, the version comment after it, one row per used row, attributes in column order.
    EXPECT_EQ(Project::read(e.path()),
              QByteArray("<Sample><Polls>"
                         "<row Enable=\"Y\" Key=\"1\" Kind=\"Alpha\" Secret=\"s\" Value=\"$1F\" Flag=\"\"/>"
                         "<row Enable=\"N\" Key=\" 2\" Kind=\"Beta\" Secret=\"\" Value=\"0x1F\" Flag=\"Y\"/>"
                         "</Polls></Sample><!--SW_VERSION = 1.001-->"));
}

TEST(TableEditor, SaveAndReopenGivesBackTheCellTexts)
{
    Editor e;
    e.editor.show();
    // The hidden text has characters with a meaning in XML, so the test fails if they are not
    // escaped on save and restored on load.
    const QStringList row1 = {"Y", "$1F", "Beta", "hidden <&> text", "0x1F", "Y"};
    const QStringList row2 = {"N", "7", "Alpha", "", " 12", "N"};
    e.fill(1, row1);
    e.fill(2, row2);
    ASSERT_TRUE(e.editor.ok());
    Editor again;
    again.ui.clear();
    // The second project is pointed at the first one's folder, and Set_Files derives the file
    // paths again from it. The editor is then built on the changed state, so what it shows comes
    // from the disk and not from the first editor's memory.
    again.state.Project_Path = e.state.Project_Path;
    again.state.Set_Files();
    TableEditor reopened(sampleFile(), again.state);
    reopened.show();
    for (int c = 1; c <= row1.size(); ++c) {
        EXPECT_EQ(reopened.table(0).cell(1, c), row1[c - 1]) << c;
        EXPECT_EQ(reopened.table(0).cell(2, c), row2[c - 1]) << c;
    }
    EXPECT_EQ(reopened.table(0).cell(3, Key), "");
    EXPECT_EQ(reopened.table(0).cell(3, Enable), "Y");
}

TEST(TableEditor, AbsentAttributesTakeTheirDefaults)
{
    Editor e;
    // The first row leaves out the attributes that have defaults, and the second gives its
    // attributes in reverse. Both must load without a box.
    e.write(e.path(), "<Sample><Polls><row Key=\"1\" Kind=\"Alpha\" Value=\"3\"/>"
                      "<row Flag=\"Y\" Value=\"4\" Kind=\"Beta\" Key=\"2\" Enable=\"N\"/></Polls></Sample>");
    e.editor.show();
    EXPECT_TRUE(e.ui.shown.empty());
    // Attributes are found by name, in whatever order they stand.
    EXPECT_EQ(e.t().cell(2, Enable), "N");
    EXPECT_EQ(e.t().cell(2, Key), "2");
    EXPECT_EQ(e.t().cell(2, Kind), "Beta");
    EXPECT_EQ(e.t().cell(2, Value), "4");
    EXPECT_EQ(e.t().cell(2, Flag), "Y");
    EXPECT_EQ(e.t().cell(1, Enable), "Y");
    EXPECT_EQ(e.t().cell(1, Flag), "N");
    EXPECT_EQ(e.t().cell(1, Secret), "");
    EXPECT_TRUE(e.editor.lastLoad().complete);
}

TEST(TableEditor, FirstNodeNotTheRootGivesAnEmptyTable)
{
    for (const QByteArray& lead : {QByteArray("<?xml version=\"1.0\"?>"), QByteArray("<!-- note -->")}) {
        Editor e;
        e.write(e.path(), lead + "<Sample><Polls><row Key=\"1\" Kind=\"Alpha\" Value=\"3\"/></Polls></Sample>");
        // Such a file is well formed but does not start with the root element. It loads as an
        // empty table without a message, which differs from a malformed file, where a box is
        // shown.
        e.editor.show();
        EXPECT_TRUE(e.ui.shown.empty()) << lead.constData();
        EXPECT_EQ(e.t().cell(1, Key), "") << lead.constData();
    }
}

TEST(TableEditor, RowsDirectlyUnderTheRootWhenThereIsNoGroup)
{
    tables::Schema flatSchema = sampleSchema();
    // Without a group element the rows are children of the root. The row name is used for saving
    // alone: an element named x is read, and the same row is written back as Nodo.
    flatSchema.groups[0].element = nullptr;
    flatSchema.groups[0].rowElement = "Nodo";
    FileSpec flat = sampleFile();
    flat.schema = &flatSchema;
    Editor e;
    e.write(e.path(), "<Sample><x Key=\"5\" Kind=\"Beta\" Value=\"1\"/></Sample>");
    TableEditor editor(flat, e.state);
    editor.show();
    EXPECT_EQ(editor.table(0).cell(1, Key), "5");  // elements taken by position, whatever their name
    ASSERT_TRUE(editor.ok());
    EXPECT_TRUE(Project::read(e.path()).startsWith("<Sample><Nodo Enable=\"Y\" Key=\"5\""));
}

TEST(TableEditor, MissingRequiredAttributeStopsAtThatRowAndOkAsksBeforeReplacing)
{
    Editor e;
    // The third row has no Kind. Loading stops there, so the fourth row is not taken either,
    // although it is whole.
    const QByteArray original = "<Sample><Polls>"
                                "<row Key=\"1\" Kind=\"Alpha\" Value=\"3\"/>"
                                "<row Key=\"2\" Kind=\"Beta\" Value=\"4\"/>"
                                "<row Key=\"3\" Value=\"5\"/>"
                                "<row Key=\"4\" Kind=\"Beta\" Value=\"6\"/>"
                                "</Polls></Sample>";
    e.write(e.path(), original);
    e.editor.show();
    ASSERT_EQ(e.ui.errors().size(), 1);
    EXPECT_TRUE(e.ui.errors()[0].contains("Kind"));
    EXPECT_EQ(e.t().cell(1, Key), "1");
    EXPECT_EQ(e.t().cell(2, Key), "2");
    EXPECT_EQ(e.t().cell(3, Key), "");
    EXPECT_EQ(e.t().cell(4, Key), "");
    EXPECT_FALSE(e.editor.lastLoad().complete);

    e.ui.clear();
    e.ui.answers = {Answer::No};
    // After an incomplete load the table holds less than the file, and saving would lose the rest.
    // Ok therefore asks first, and No leaves the file byte for byte as it was.
    EXPECT_FALSE(e.editor.ok());
    ASSERT_EQ(e.ui.shown.size(), 1);
    EXPECT_TRUE(e.ui.shown[0].question);
    EXPECT_EQ(Project::read(e.path()), original);

    e.ui.answers = {Answer::Yes};
    EXPECT_TRUE(e.editor.ok());
    EXPECT_NE(Project::read(e.path()), original);
    // Once saved, the file is whole again and OK no longer asks.
    e.ui.clear();
    // The save has made file and table equal again, so the mark of the incomplete load must be
    // gone, or each later OK would repeat the question.
    EXPECT_TRUE(e.editor.ok());
    EXPECT_TRUE(e.ui.shown.empty());
}

TEST(TableEditor, MalformedFileIsReportedAndKeptUntilConfirmed)
{
    Editor e;
    e.write(e.path(), "<Sample><Polls>");
    e.editor.show();
    EXPECT_EQ(e.ui.errors().size(), 1);
    // The failed load still leaves usable prepared rows, so the user can work on and then decide
    // about the file.
    EXPECT_EQ(e.t().cell(1, Enable), "Y");
    e.ui.clear();
    EXPECT_FALSE(e.editor.ok());  // the script answers No
    EXPECT_EQ(Project::read(e.path()), "<Sample><Polls>");
}

// A file a conforming parser refuses is reported as one cut short, and the grid keeps its prepared rows.
TEST(TableEditor, NotWellFormedFileIsReported)
{
    for (const auto& form : testing_support::notWellFormed("<Sample><Polls><row Key=\"1\" Kind=\"Alpha\" Value=\"3\"/></Polls></Sample>")) {
        SCOPED_TRACE(form.name);
        Editor e;
        e.write(e.path(), form.text);
        e.editor.show();
        ASSERT_EQ(e.ui.errors().size(), 1);
        EXPECT_TRUE(e.ui.errors()[0].contains(QLatin1String(form.fault))) << e.ui.errors()[0].toStdString();
        EXPECT_FALSE(e.editor.lastLoad().complete);
        EXPECT_EQ(e.t().cell(1, Key), "");
        EXPECT_EQ(e.t().cell(1, Enable), "Y");
    }
}

// Blank text that lays out a group or a root over lines is no row: the file loads whole, with none.
TEST(TableEditor, AGroupOrRootOfBlanksHoldsNoRows)
{
    tables::Schema flatSchema = sampleSchema();
    // With no group the blanks stand directly under the root, where the rows are looked for, so
    // this path needs its own case.
    flatSchema.groups[0].element = nullptr;
    FileSpec flat = sampleFile();
    flat.schema = &flatSchema;
    const struct {
        const FileSpec* desc;
        QByteArray text;
    } cases[] = {
        {&sampleFile(), "<Sample>\n  <Polls>\n  </Polls>\n</Sample>\n<!--SW_VERSION = 1.001-->\n"},
        {&sampleFile(), "<Sample><Polls>\r\n</Polls></Sample>"},
        {&flat, "<Sample>\n</Sample>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Editor e;
        e.write(e.path(), c.text);
        TableEditor editor(*c.desc, e.state);
        editor.show();
        EXPECT_TRUE(e.ui.shown.empty());
        EXPECT_TRUE(editor.lastLoad().complete) << editor.lastLoad().error.toStdString();
        EXPECT_EQ(editor.table(0).cell(1, Key), "");
    }
}

TEST(TableEditor, MoreRowsThanTheGridAreReportedAndNotDroppedUnasked)
{
    Editor e;
    QByteArray text = "<Sample><Polls>";
    // Six rows for a grid of four: the first four are loaded, and the load counts as incomplete so
    // that rows 5 and 6 are not lost by a plain OK.
    for (int i = 1; i <= 6; ++i) text += "<row Key=\"" + QByteArray::number(i) + "\" Kind=\"Alpha\" Value=\"1\"/>";
    text += "</Polls></Sample>";
    e.write(e.path(), text);
    e.editor.show();
    EXPECT_EQ(e.t().cell(4, Key), "4");
    EXPECT_EQ(e.ui.shown.size(), 1);
    EXPECT_FALSE(e.editor.lastLoad().complete);
    e.ui.clear();
    EXPECT_FALSE(e.editor.ok());
    EXPECT_EQ(Project::read(e.path()), text);
}

TEST(TableEditor, InsertIntoAFullTableDropsTheLastRow)
{
    Editor e;
    e.editor.show();
    for (int r = 1; r <= 4; ++r) e.fill(r, {"N", QString::number(r), "Alpha", "h" + QString::number(r), "1", "Y"});
    // The old row 2 moves to 3 and 3 moves to 4, and the old row 4 is lost without a question.
    // Hidden cells have to move with their row, or h2 would end up beside another key.
    e.editor.insertRow(0, 2);
    EXPECT_EQ(e.t().cell(1, Key), "1");
    // The new row takes the initial texts, hidden columns included.
    EXPECT_EQ(e.t().cell(2, Enable), "Y");
    EXPECT_EQ(e.t().cell(2, Key), "");
    EXPECT_EQ(e.t().cell(2, Secret), "");
    EXPECT_EQ(e.t().cell(3, Key), "2");
    EXPECT_EQ(e.t().cell(3, Secret), "h2");
    EXPECT_EQ(e.t().cell(4, Key), "3");
    EXPECT_EQ(e.t().cell(4, Secret), "h3");
}

TEST(TableEditor, DeleteAsksAndDeletingTheLastRowEmptiesIt)
{
    Editor e;
    e.editor.show();
    for (int r = 1; r <= 4; ++r) e.fill(r, {"N", QString::number(r), "Alpha", "h" + QString::number(r), "1", "Y"});
    e.ui.answers = {Answer::No};
    e.editor.deleteRow(0, 4);
    ASSERT_EQ(e.ui.shown.size(), 1);
    EXPECT_EQ(e.ui.shown[0].text, e.state.Lang_Strings[295] + "4");
    EXPECT_EQ(e.ui.shown[0].text, "Are you sure to delete the Row number 4");
    EXPECT_EQ(e.t().cell(4, Key), "4");

    e.ui.answers = {Answer::Yes};
    e.editor.deleteRow(0, 4);
    // Deleting the last row has nothing to move up, so it is emptied, the prepared tick included.
    // A deleted row is not the same as a fresh one.
    for (int c = 1; c < e.t().columns(); ++c) EXPECT_EQ(e.t().cell(4, c), "") << c;

    e.ui.answers = {Answer::Yes};
    e.editor.deleteRow(0, 1);
    EXPECT_EQ(e.t().cell(1, Key), "2");
    EXPECT_EQ(e.t().cell(1, Secret), "h2");
    EXPECT_EQ(e.t().cell(2, Key), "3");
    // Row 4 was emptied before, so its empty cells move up to row 3 when row 1 is deleted.
    EXPECT_EQ(e.t().cell(3, Key), "");
}

TEST(TableEditor, CopyAndPasteThroughTheSharedClipboard)
{
    Editor e;
    e.editor.show();
    e.editor.pasteRow(0, 2);
    ASSERT_EQ(e.ui.errors().size(), 1);
    EXPECT_EQ(e.ui.errors()[0], e.state.Lang_Strings[1102]);
    EXPECT_EQ(e.ui.errors()[0], "Error!!! Copy a valid row before Paste it");

    e.fill(1, {"N", "1", "Beta", "secret", "77", "Y"});
    e.t().setCell(1, Extra, "x");
    e.editor.copyRow(0, 1);
    // The clipboard takes the columns from 1 on, hidden ones included, which makes seven texts
    // here. Pasting compares this shape, so a change of columns changes what counts as a valid
    // clipboard.
    EXPECT_EQ(e.state.Row_Clipboard, QStringList({"N", "1", "Beta", "secret", "77", "Y", "x"}));
    EXPECT_TRUE(e.editor.copied(0));

    // Row 2 holds only check-box texts: pasted without a question.
    e.ui.clear();
    e.editor.pasteRow(0, 2);
    EXPECT_TRUE(e.ui.shown.empty());
    for (int c = 1; c < e.t().columns(); ++c) EXPECT_EQ(e.t().cell(2, c), e.t().cell(1, c)) << c;

    // A used row asks first; No leaves it.
    e.fill(3, {"Y", " ", "", "", "5", ""});
    e.ui.answers = {Answer::No};
    e.editor.pasteRow(0, 3);
    ASSERT_EQ(e.ui.shown.size(), 1);
    EXPECT_EQ(e.ui.shown[0].text, "Row Already used. Do you want to overwrite the values?");
    EXPECT_EQ(e.t().cell(3, Value), "5");
    e.ui.answers = {Answer::Yes};
    e.editor.pasteRow(0, 3);
    EXPECT_EQ(e.t().cell(3, Value), "77");

    // A clipboard of another shape.
    e.ui.clear();
    // Six texts instead of seven no longer fit the table. The grid's copy flag is still set, so
    // this is reported with its own message, and row 4 stays untouched.
    e.state.Row_Clipboard.removeLast();
    e.editor.pasteRow(0, 4);
    ASSERT_EQ(e.ui.errors().size(), 1);
    EXPECT_EQ(e.ui.errors()[0], "Error in the Copy values!!! Copy a valid row before Paste it");
    EXPECT_EQ(e.t().cell(4, Key), "");

    // The copy flag does not outlive the opening.
    e.editor.show();
    EXPECT_FALSE(e.editor.copied(0));
}

TEST(TableEditor, CsvHasHeaderAndRowsUpToTheFirstEmptyColumnTwo)
{
    Editor e;
    e.editor.show();
    e.fill(1, {"Y", "1", "Alpha", "hidden", "a;b", "N"});
    e.fill(2, {"N", "2", "Beta", "", "say \"hi\"", "Y"});
    e.fill(4, {"N", "4", "Beta", "", "x", "Y"});
    // The header names the visible columns, so Secret and Extra are left out. Each field is
    // followed by a semicolon, the last one too.
    const QString header = e.state.Lang_Strings[1849] + ";" + e.state.Lang_Strings[256] + ";" +
                           e.state.Lang_Strings[257] + ";" + e.state.Lang_Strings[259] + ";" +
                           e.state.Lang_Strings[812] + ";\n";
    // A text with a semicolon or a quotation mark is put in quotation marks, and inner ones are
    // doubled. Row 4 is missing because row 3 has no key.
    EXPECT_EQ(QString::fromUtf8(csvText(e.t())),
              header + "Y;1;Alpha;\"a;b\";N;\n"
                       "N;2;Beta;\"say \"\"hi\"\"\";Y;\n");
    EXPECT_TRUE(header.startsWith("Enable;Slave ID;Type;NPoint;Swap;"));
}

TEST(TableEditor, CsvExportAsksBeforeReplacingAFile)
{
    Editor e;
    e.editor.show();
    e.fill(1, {"Y", "1", "Alpha", "", "3", "N"});
    const QString csv = e.file("out.csv");
    // The dialog answer is queued for one call. The chosen file does not exist yet, so the first
    // export writes it without a question.
    e.ui.files = {csv};
    e.editor.exportCsv(0);
    ASSERT_EQ(e.ui.fileRequests.size(), 1);
    EXPECT_EQ(e.ui.fileRequests[0].folder, e.state.Project_Path);
    EXPECT_EQ(e.ui.fileRequests[0].filter, "CSV File (*.csv)|*.csv");
    EXPECT_EQ(e.ui.fileRequests[0].defaultExt, "*.csv");
    EXPECT_EQ(Project::read(csv), csvText(e.t()));

    e.write(csv, "old");
    // No and Cancel must both leave the old file untouched, so testing for one of the two answers
    // would not be enough.
    for (Answer a : {Answer::No, Answer::Cancel}) {
        e.ui.clear();
        e.ui.files = {csv};
        e.ui.answers = {a};
        e.editor.exportCsv(0);
        ASSERT_EQ(e.ui.shown.size(), 1);
        EXPECT_EQ(e.ui.shown[0].text, "File already exists. Do you want to overwrite?");
        EXPECT_EQ(Project::read(csv), "old");
    }
    e.ui.files = {csv};
    e.ui.answers = {Answer::Yes};
    e.editor.exportCsv(0);
    EXPECT_EQ(Project::read(csv), csvText(e.t()));

    e.ui.clear();
    e.editor.exportCsv(0);  // cancelled dialog
    EXPECT_TRUE(e.ui.shown.empty());
}

TEST(TableEditor, NumbersReadHexAndTrailingBlankFailsLikeEmpty)
{
    struct Case {
        QString value;
        bool passes;
    };
    // A leading blank is accepted and a trailing one is not. Hexadecimal may start with $, 0x or
    // x, and its value is held to the same range: $10000 is 65536, one above the limit. An
    // exponent is no number here.
    const Case cases[] = {{"$1F", true}, {"0x1F", true}, {"x1f", true}, {" 12", true}, {"12 ", false},
                          {"", false},   {"65536", false}, {"-1", false}, {"1e3", false},
                          {"0xFFFF", true}, {"$10000", false}, {"0x10000", false}};
    for (const Case& c : cases) {
        Editor e;
        e.editor.show();
        e.fill(1, {"Y", "1", "Alpha", "", c.value, ""});
        EXPECT_EQ(e.editor.ok(), c.passes) << c.value.toStdString();
        if (c.passes) continue;
        ASSERT_EQ(e.ui.errors().size(), 1);
        EXPECT_EQ(e.ui.errors()[0], "Error row 1!! [Modbus Read] Address must be between 0 and 65535");
        EXPECT_EQ(e.ui.errors()[0], e.state.Lang_Strings[276] + "1" + e.state.Lang_Strings[279]);
        ASSERT_TRUE(e.editor.failure());
        EXPECT_EQ(e.editor.failure()->column, Value);
        EXPECT_FALSE(QFile::exists(e.path()));
    }
}

TEST(TableEditor, CheckSkipsDisabledRowsAndRowsBelowTheFirstEmptyKey)
{
    Editor e;
    e.editor.show();
    // Kind is empty and Value is bad, but the row is disabled and so does not hold up the save.
    // Once ticked, the same row fails at Kind, which stands before Value in the list of checks.
    e.fill(1, {"N", "1", "", "", "bad", ""});   // disabled: saved, not checked
    e.fill(2, {"Y", "2", "Beta", "", "5", ""});
    e.fill(4, {"Y", "4", "", "", "bad", ""});   // below the empty key of row 3
    EXPECT_TRUE(e.editor.ok());
    e.editor.table(0).setCell(1, Enable, "Y");
    EXPECT_FALSE(e.editor.ok());
    ASSERT_TRUE(e.editor.failure());
    EXPECT_EQ(e.editor.failure()->row, 1);
    EXPECT_EQ(e.editor.failure()->column, Kind);  // the first failing field in check order
    EXPECT_EQ(e.ui.errors().back(), "Error row 1!! [Modbus Read] Type must be Coil Status or Input Status or "
                                    "Holding Register or Input Register");
}

TEST(TableEditor, EmptyFirstKeySavesEmptyGroups)
{
    Editor e;
    e.editor.show();
    // The first key is empty, so no row counts as used and the poll in row 2 is not saved. The
    // group element is still written.
    e.fill(2, {"Y", "2", "Beta", "", "5", ""});
    ASSERT_TRUE(e.editor.ok());
    EXPECT_EQ(Project::read(e.path()), QByteArray("<Sample><Polls/></Sample><!--SW_VERSION = 1.001-->"));
}

// A failed save names the file once, with the system's reason, and keeps the window open. Root writes
// in any folder: a read-only file (refused by its mode bits) stands for a folder without write permission.
TEST(TableEditor, SaveFailureKeepsTheWindowOpen)
{
    const struct {
        const char* name;
        std::function<QString(Editor&)> prepare;  // the file to save
        const char* reason;
    } cases[] = {
        {"missing folder", [](Editor& e) { return e.file("missing-folder/x.xml"); }, "No such file or directory"},
        {"read-only file",
         [](Editor& e) {
             e.write(e.path(), "<Sample/>");
             // The mode loses its write bits, so opening the file for writing is refused even
             // though its folder accepts new files.
             QFile::setPermissions(e.path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
             return e.path();
         },
         "Permission denied"},
        {"folder in its place", [](Editor& e) { QDir().mkdir(e.path()); return e.path(); }, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.editor.show();
        // The path is changed after show, so the load has seen no file and ok meets the obstacle
        // at the save itself. The expected message reads the path again and thus names the new
        // one.
        e.state.files.FileName_ModbusM_SetAccess = c.prepare(e);
        EXPECT_FALSE(e.editor.ok());
        EXPECT_EQ(e.ui.errors(), QStringList{e.path() + " cannot be written: " + c.reason});
    }
}

TEST(TableEditor, RowCountFromParGen)
{
    tables::Schema schema = sampleSchema();
    // The row count now comes from the parameter file, with 6 when that file does not give it. The
    // schema copy is declared before the editor, so it outlives the pointer to it.
    schema.groups[0].rows = {.parGenKey = "PROFINET_NB_IN", .parGenDefault = 6};
    FileSpec desc = sampleFile();
    desc.schema = &schema;
    Editor e;
    TableEditor editor(desc, e.state);
    editor.show();
    EXPECT_EQ(editor.table(0).rows(), 6);
    e.write(e.state.files.FileName_ParGen, "<Par_Gen><PROFINET_NB_IN>3</PROFINET_NB_IN></Par_Gen>");
    // The count is worked out again at each show, so the same editor goes from 6 to 3 rows without
    // being rebuilt.
    editor.show();
    EXPECT_EQ(editor.table(0).rows(), 3);
}

// A show whose load throws still ends the model reset it began, so the views hear of the next one.
TEST(TableEditor, ShowAfterAThrowingLoadStillReachesTheView)
{
    struct Throwing : TableEditor {
        using TableEditor::TableEditor;
        bool fail = true;
        // The exception leaves show in the middle of a model reset. If the reset were not ended on
        // that way out, views would go on waiting and miss later changes.
        void beforeLoad() override
        {
            if (fail) throw std::runtime_error("ParGen.xml cannot be read");
        }
    };
    Editor e;
    Throwing editor(sampleFile(), e.state);
    int resets = 0;
    QObject::connect(&editor.table(0), &QAbstractItemModel::modelReset, [&] { ++resets; });
    EXPECT_THROW(editor.show(), std::runtime_error);
    // One modelReset signal despite the exception shows that begin and end stay paired, and the
    // second show then brings the count to 2.
    EXPECT_EQ(resets, 1);
    editor.fail = false;
    e.write(e.path(), "<Sample><Polls><row Key=\"k\" Kind=\"Alpha\" Value=\"1\"/></Polls></Sample>");
    editor.show();
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(editor.table(0).data(editor.table(0).index(0, Key)).toString(), "k");
}

TEST(TableEditor, EnterMovesToTheNextVisibleCellAndWraps)
{
    Editor e;
    e.editor.show();
    const TableModel& t = e.t();
    EXPECT_EQ(nextCell(t, {1, Kind}).column, Value);  // Secret is hidden
    // Extra - 1 is Flag, the last visible column, so the step passes over the hidden Extra and
    // goes to the next row. It lands on Enable, as the row number column is no place for input.
    // From row 4 the step returns to row 1.
    const CellPos wrapped = nextCell(t, {1, Extra - 1});
    EXPECT_EQ(wrapped.row, 2);
    EXPECT_EQ(wrapped.column, Enable);
    const CellPos last = nextCell(t, {4, Flag});
    EXPECT_EQ(last.row, 1);
    EXPECT_EQ(last.column, Enable);
    // Row 0 is no table row, so there is no next cell to look for and the column comes back as it
    // was.
    EXPECT_EQ(nextCell(t, {0, 3}).column, 3);
}

} // namespace
