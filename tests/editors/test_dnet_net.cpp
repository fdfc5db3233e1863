// The DeviceNet network table: file layout, old files without the reset columns, the checks.
#include "editors/devicenet/dnet_net_table.h"

#include "tests/editors/editor_fixture.h"

namespace {

using namespace editors;
using namespace editors::devicenet;
using editors_testing::Project;

// Each test builds a project of its own, opens the network table on it, edits cells or replaces
// the file on disk, then reads back the cells or the saved file. Loading happens in show(), so a
// file written after construction needs reload() before its rows appear. Saving happens in ok(),
// and only when the checks pass.
struct Net : Project {
    Net() : Project(1)
    {
        editor = std::make_unique<TableEditor>(dnetNetFile(), state);
        editor->show();
    }
    void reload() { editor->show(); }
    TableModel& t() { return editor->table(0); }
    void good(int row)
    {
        const QStringList cells = {"5", "4", "2", "N", "Y", "m"};
        for (int c = 1; c <= cells.size(); ++c) t().setCell(row, c, cells[c - 1]);
    }
    QString path() const { return state.files.FileName_DNETM_Net; }
    std::unique_ptr<TableEditor> editor;
};

TEST(DNetNet, SixtyFourRowsSavedUnderTheRoot)
{
    Net p;
    ASSERT_EQ(p.t().rows(), 64);
    p.good(1);
    ASSERT_TRUE(p.editor->ok()) << p.ui.texts().join("|").toStdString();
    // Compares the whole file: of the 64 rows only the filled one is written, and the version
    // comment follows the root element.
    EXPECT_EQ(Project::read(p.path()),
              QByteArray("<DNET_Net><row ID=\"5\" NB_IN=\"4\" NB_OUT=\"2\" Reset_DeviceNet=\"N\" Reset_PROFINET=\"Y\" "
                         "Mnemonic=\"m\"/></DNET_Net><!--SW_VERSION = 1.103-->"));
}

TEST(DNetNet, OldFileWithoutResetsLoadsThemOff)
{
    Net p;
    p.write(p.path(), "<DNET_Net><row ID=\"3\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"\"/></DNET_Net>");
    p.reload();
    EXPECT_EQ(p.t().cell(1, N_Reset_DeviceNet), "N");
    EXPECT_EQ(p.t().cell(1, N_Reset_PROFINET), "N");
    ASSERT_TRUE(p.editor->ok());
    EXPECT_TRUE(Project::read(p.path()).contains("Reset_DeviceNet=\"N\" Reset_PROFINET=\"N\""));
}

TEST(DNetNet, RowWithoutNbOutStopsTheLoadThere)
{
    Net p;
    p.write(p.path(), "<DNET_Net><row ID=\"3\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"a\"/>"
                      "<row ID=\"4\" NB_IN=\"1\" Mnemonic=\"b\"/><row ID=\"6\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"c\"/></DNET_Net>");
    p.reload();
    EXPECT_EQ(p.t().cell(1, N_ID), "3");
    // An empty row 2 shows that ID 4 was dropped and that ID 6 did not move up into its place.
    EXPECT_EQ(p.t().cell(2, N_ID), "");
}

struct FieldCase {
    int column;
    const char* text;
    const char* message;  // empty: passes
};

TEST(DNetNet, Checks)
{
    // The "or" in the messages means a range: good() stores ID 5, and that passes.
    const FieldCase cases[] = {
        {N_ID, "0", ""},
        {N_ID, "63", ""},
        {N_ID, "64", "!! ID must be 0 or 63"},
        {N_ID, "x", "!! ID must be 0 or 63"},
        {N_NB_IN, "65535", ""},
        {N_NB_IN, "65536", "!! Number Byte IN must be 0 or 65535"},
        {N_NB_IN, "-1", "!! Number Byte IN must be 0 or 65535"},
        {N_NB_OUT, "65536", "!! Number Byte OUT must be 0 or 65535"},
        {N_NB_OUT, "", "!! Number Byte OUT must be 0 or 65535"},
    };
    for (const FieldCase& c : cases) {
        // A new project for each case keeps the error count at one and leaves no file from an
        // earlier passing case.
        Net p;
        // All rows share ID 5, so the passing cases also show that duplicate IDs are accepted.
        for (int r = 1; r <= 64; ++r) p.good(r);  // row 64 is checked when every row is used
        p.t().setCell(64, c.column, QString::fromLatin1(c.text));
        const bool ok = p.editor->ok();
        if (!*c.message) {
            EXPECT_TRUE(ok) << c.text;
            continue;
        }
        EXPECT_FALSE(ok) << c.text;
        // ASSERT, because errors()[0] below needs an entry.
        ASSERT_EQ(p.ui.errors().size(), 1) << c.text;
        EXPECT_EQ(p.ui.errors()[0], QString("Error in row 64") + c.message);
        EXPECT_FALSE(QFile::exists(p.path()));
    }
}

} // namespace
