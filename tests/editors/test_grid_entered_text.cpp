// What a paste or a drop brings into a text cell of a grid keeps only the characters the table file can
// hold, as typing does: the cell shows the rest, and OK saves what it shows.
#include "editors/table_model.h"
#include "editors/ui/snmp/tf_snmp_trap_access.h"

#include "tests/editors/editor_fixture.h"
#include "tests/support/window_keys.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using editors_testing::Project;
using testing_support::press;
using testing_support::showActive;

const QChar kUnwritable[] = {QChar(0x0000), QChar(0x0001), QChar(0x0009), QChar(0x000A), QChar(0x000B), QChar(0x000D),
                             QChar(0x001F), QChar(0xFFFE), QChar(0xFFFF), QChar(0xD800), QChar(0xDBFF), QChar(0xDC00), QChar(0xDFFF)};

QString withEach(const QString& text, QChar c)
{
    QString out;
    for (const QChar keep : text) out += QString(keep) + c;
    return out;
}

// Product 30's SNMP_Trap.xml with one read row, its description as given; the file's path.
const QString& writeTraps(Project& project, const char* description)
{
    const QString& path = project.state.files.FileName_SNMP_Trap;
    project.write(path, QByteArray("<SNMP_Trap><SNMP_Trap_Read><row Enable=\"Y\" Community_Name=\"public\" Type=\"Int\" On_Change=\"N\" "
                                   "On_Command=\"N\" On_Timer=\"N\" Time=\"\" Position=\"0\" Bit=\"0\" NumBits=\"8\" Description=\"") +
                            description + "\" IP_Address=\"10.0.0.1\" Conversion=\"None\" Mnemonic=\"m\"/></SNMP_Trap_Read><SNMP_Trap_Write/></SNMP_Trap>");
    return path;
}

TEST(GridEnteredText, APasteOrDropIntoATextCellLeavesOutWhatTheFileCannotHold)
{
    enum class Act { Paste, Drop };
    const struct {
        int column;
        Act act;
        const char* entered;  // each character followed by the one the file cannot hold
        const char* shown;
        const char* saved;
    } cells[] = {
        // The limit of 15 counts what is kept.
        {editors::snmp::R_Description, Act::Paste, "abcdefghijklmnopq", "abcdefghijklmno", "Description=\"abcdefghijklmno\""},
        {editors::snmp::R_Mnemonic, Act::Drop, "mn", "mn", "Mnemonic=\"mn\""},
        {editors::snmp::R_Community_Name, Act::Paste, "pub", "pub", "Community_Name=\"pub\""},  // an editable list's line
    };
    for (const QChar c : kUnwritable) {
        SCOPED_TRACE(QString::number(c.unicode(), 16).toStdString());
        Project project(30);
        const QString& path = writeTraps(project, "temp");
        editors::snmp::TFSNMP_Trap_Access w(project.state);
        w.FormShow();
        ASSERT_TRUE(showActive(w));
        QTableView* grid = w.ACG_SNMP_Read;
        for (const auto& cell : cells) {
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(0, cell.column));
            press(Qt::Key_F2);
            QWidget* editor = QApplication::focusWidget();
            auto* combo = qobject_cast<QComboBox*>(editor);
            QLineEdit* line = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(editor);
            ASSERT_TRUE(line) << cell.column;
            line->selectAll();
            const QString input = withEach(QString::fromLatin1(cell.entered), c);
            if (cell.act == Act::Paste) {
                QGuiApplication::clipboard()->setText(input);
                press(Qt::Key_V, {}, Qt::ControlModifier);
            } else {
                line->clear();
                testing_support::drop(line, QPoint(2, line->height() / 2), input);
            }
            EXPECT_EQ(line->text(), QString::fromLatin1(cell.shown));
            press(Qt::Key_Return);
            EXPECT_TRUE(testing_support::waitFor([&] { return !grid->indexWidget(grid->currentIndex()); }, 5000));
        }
        QTest::mouseClick(w.Btn_OK, Qt::LeftButton);
        EXPECT_TRUE(project.ui.errors().isEmpty()) << project.ui.errors().join('|').toStdString();
        const QByteArray file = Project::read(path);
        for (const auto& cell : cells) EXPECT_TRUE(file.contains(cell.saved)) << file.toStdString();
    }
}

// The grid column's own cut does the same with whatever a cell's editor hands it, and keeps what the
// cell held: a tab read from the file stays where it was.
TEST(GridEnteredText, TheColumnsCutKeepsOnlyWhatTheChangeMayBringIn)
{
    Project project(30);
    writeTraps(project, "a&#9;b");
    editors::snmp::TFSNMP_Trap_Access w(project.state);
    w.FormShow();
    QAbstractItemModel* model = w.ACG_SNMP_Read->model();
    const QModelIndex description = model->index(0, editors::snmp::R_Description);
    ASSERT_EQ(description.data().toString(), QString::fromUtf16(u"a\tb"));
    for (const QChar c : kUnwritable) {
        model->setData(description, QString::fromUtf16(u"a\tb") + withEach(QStringLiteral("xy"), c));
        EXPECT_EQ(description.data().toString(), QString::fromUtf16(u"a\tbxy")) << int(c.unicode());
        model->setData(description, QString::fromUtf16(u"a\tb"));
    }
    model->setData(model->index(0, editors::snmp::R_Mnemonic), withEach(QStringLiteral("mn"), QChar(0xD800)));
    EXPECT_EQ(model->index(0, editors::snmp::R_Mnemonic).data().toString(), QStringLiteral("mn"));
}

} // namespace
