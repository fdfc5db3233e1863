// The M-Bus network window offscreen: tree, pages, add and modify, paste node, SNMP dialog, OK, close.
#include "editors/ui/mbus/tf_meter_bus.h"

#include "common/xml.h"
#include "editors/mbus/snmp_access.h"
#include "editors/ui/editor_grid.h"
#include "tables/mbus.h"
#include "tests/editors/editor_fixture.h"
#include "tests/support/mouse.h"
#include "tests/support/wait.h"
#include "tests/support/window_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleHints>
#include <QTreeWidget>
#include <vector>

namespace {
using namespace editors::mbus;
using editors_testing::Project;
using platform::Answer;

// One node with one variable, the starting point for most of the tests here. The storage number is
// the largest unsigned 32-bit value, which a signed conversion would spoil.
const QByteArray kNet =
    "<M-Bus_Network><Nodo Descrizione=\"a\" ID_Primary=\"5\" Node_State=\"1\">"
    "<Variabile Enable=\"1\" Desc=\"v\" Type=\"1\" Fun_Field=\"0\" Dim=\"2\" StoNumber=\"4294967295\"/></Nodo></M-Bus_Network>";

// The constructor writes the network and loads it, so a test starts with a filled tree. A test
// that needs another network has to write the file and call FormShow() again, or build the window
// itself.
struct Window : Project {
    explicit Window(int product = 10) : Project(product), w(state)
    {
        write(state.files.FileName_M_Bus, kNet);
        w.FormShow();
    }
    QTreeWidgetItem* root() const { return w.TW->topLevelItem(0); }
    // Changing the current item is what fills the pages, sets the button texts and moves the
    // editor's indexes, so tests select this way instead of setting the editor directly.
    void pick(QTreeWidgetItem* item) { w.TW->setCurrentItem(item); }
    TFMeter_Bus w;
};
} // namespace

// The selected item decides what the two buttons do. On a variable its own button modifies, and on
// a node the node button changes from text 763 to text 764.
TEST(TFMeterBus, TreeAndPanels)
{
    Window win;
    ASSERT_EQ(win.root()->childCount(), 1);
    EXPECT_EQ(win.root()->text(0), "M-Bus Network");
    EXPECT_EQ(win.root()->child(0)->text(0), "ID 5 - a");
    EXPECT_EQ(win.root()->child(0)->child(0)->text(0), "VAR - v");
    EXPECT_EQ(win.w.L_MBus_NumByte->text(), win.state.Lang_Strings[810] + "5");  // state 1 + 32-bit value
    win.pick(win.root()->child(0)->child(0));
    EXPECT_EQ(win.w.editor().varIndex(), 0);
    EXPECT_EQ(win.w.E_Sto_Num->text(), "4294967295");
    EXPECT_EQ(win.w.btn_Add_Node->text(), win.state.Lang_Strings[763]);
    EXPECT_EQ(win.w.btn_Add_Var->text(), "MODIFY VARIABLE");
    // Moving up from the variable to its node must also clear what the variable had put on its
    // page, which the storage number going back to 0 shows.
    win.pick(win.root()->child(0));
    EXPECT_EQ(win.w.btn_Add_Node->text(), win.state.Lang_Strings[764]);
    EXPECT_EQ(win.w.E_New_Node_ID_Pri->text(), "5");
    EXPECT_EQ(win.w.E_Sto_Num->text(), "0");  // the Variables page is reset for a new variable
}

// Each field is shown on its page and read back from it: modifying a node and a variable without a
// change keeps every value.
TEST(TFMeterBus, ModifyingWithoutAChangeKeepsEveryField)
{
    Window win(21);
    // This replaces the network that the constructor loaded, so FormShow() is called a second time
    // below to read it.
    win.write(win.state.files.FileName_M_Bus,
              "<M-Bus_Network><Nodo Enable_Node=\"0\" ID_Primary=\"5\" ID_Secondary=\"77\" Descrizione=\"n\" Send_SND_NKE=\"1\""
              " Reset_App=\"1\" Node_State=\"1\" Ident_Num=\"1\" BCDtoINT_IN=\"1\" Swap_IN=\"1\" Node_ID_Type=\"0\""
              " Var_List_Type=\"1\" Cut_After=\"3\"><Variabile Enable=\"1\" Desc=\"v\" Type=\"21\" Fun_Field=\"2\" Dim=\"7\""
              " Unit=\"5\" Scale=\"1\" StoNumber=\"7\" Tariff=\"3\" VIFE=\"2\" BCDtoINT=\"1\" SWAP=\"1\" VIF_ASCII=\"kWh\""
              " Length=\"12\" TP_Mod_Regs=\"1\" ForceInteger32=\"1\" Position=\"4\" Post_Operation=\"2\" Conv_Float=\"1\"/>"
              "</Nodo></M-Bus_Network>");
    win.w.FormShow();
    // Serializes the network held by the editor and not the file on disk, so the comparison works
    // without pressing OK. It uses the same product number, 21, as the window.
    const auto bytes = [&] {
        pugi::xml_document doc;
        tables::mbus::write(doc, win.w.editor().network(), 21);
        return common::xmlBytes(doc);
    };
    const QByteArray before = bytes();
    // Makes sure that the load kept these values. If they were dropped on reading, both sides of
    // the final comparison would lack them and still be equal.
    ASSERT_TRUE(before.contains("Cut_After=\"3\"") && before.contains("Conv_Float=\"1\"")) << before.toStdString();
    // The variable is written back first and then its node, so both pages go through a full cycle
    // of showing and reading. The node is fetched from the root again after the first change.
    win.pick(win.root()->child(0)->child(0));
    win.w.btn_Add_VarClick();
    win.pick(win.root()->child(0));
    win.w.btn_Add_NodeClick();
    EXPECT_TRUE(win.ui.texts().isEmpty()) << win.ui.texts().join(u'\n').toStdString();
    EXPECT_EQ(bytes(), before);
}

// Follows a new node and a new variable from the input fields to the saved file, with one refused
// address on the way.
TEST(TFMeterBus, AddNodeAndVariableThenOk)
{
    Window win;
    win.pick(win.root());
    win.w.E_New_Node_Desc->setText("b");
    win.w.RB_ID_Secondary->setChecked(true);
    win.w.E_New_Node_ID_Sec->setText("5");
    win.w.btn_Add_NodeClick();  // 5 is taken by the primary node
    // Addresses are compared across the two kinds: a secondary 5 clashes with the primary 5
    // already in the network. The refusal adds no node, so the next attempt makes two and not
    // three.
    EXPECT_EQ(win.ui.errors(), QStringList{win.state.Lang_Strings[789]});
    win.w.E_New_Node_ID_Sec->setText("12345678");
    win.w.btn_Add_NodeClick();
    ASSERT_EQ(win.root()->childCount(), 2);
    EXPECT_EQ(win.root()->child(1)->text(0), "ID 12345678 - b");
    win.pick(win.root()->child(1));
    win.w.E_New_Var_Desc->setText("w");
    // The list index is what the file stores, as Dim="7" below shows. With this choice the size of
    // the variable comes from the length field.
    win.w.CB_Var_Dim->setCurrentIndex(7);
    win.w.E_Length->setText("12");
    win.w.btn_Add_VarClick();
    ASSERT_EQ(win.root()->child(1)->childCount(), 1);
    // The total was 5 for the first node, and the 12 bytes of the new variable make 17. The added
    // node contributes nothing of its own here.
    EXPECT_EQ(win.w.L_MBus_NumByte->text(), win.state.Lang_Strings[810] + "17");
    win.w.LbButton2Click();
    EXPECT_EQ(win.w.result(), QDialog::Accepted);
    const QByteArray saved = Project::read(win.state.files.FileName_M_Bus);
    EXPECT_TRUE(saved.contains("ID_Secondary=\"12345678\" Descrizione=\"b\""));
    EXPECT_TRUE(saved.contains("Desc=\"w\" Type=\"0\" Fun_Field=\"0\" Dim=\"7\""));
}

// Adding and pasting leave the selection where it was: from the root, ADD twice adds two nodes.
TEST(TFMeterBus, AddAndPasteKeepTheSelection)
{
    Window win;
    win.pick(win.root());
    win.w.E_New_Node_Desc->setText("b");
    // A hexadecimal address is accepted and the tree shows it as typed, not converted to decimal.
    // The next one, 17, differs from 0x10, which is 16, so it is not refused as a duplicate.
    win.w.E_New_Node_ID_Pri->setText("0x10");
    win.w.CB_Node_State->setChecked(true);
    win.w.btn_Add_NodeClick();
    win.w.E_New_Node_ID_Pri->setText("17");
    win.w.btn_Add_NodeClick();
    ASSERT_EQ(win.root()->childCount(), 3);
    EXPECT_EQ(win.root()->child(1)->text(0), "ID 0x10 - b");
    EXPECT_EQ(win.root()->child(2)->text(0), "ID 17 - b");
    // Had the selection moved to the new node, the second click would have modified that node
    // instead of adding another.
    EXPECT_EQ(win.w.TW->currentItem(), win.root());
    EXPECT_EQ(win.w.btn_Add_Node->text(), win.state.Lang_Strings[763]);
    EXPECT_TRUE(win.w.CB_Node_State->isChecked()) << "the panel keeps what was entered";

    QTreeWidgetItem* a = win.root()->child(0);
    win.pick(a);
    win.w.E_New_Var_Desc->setText("w");
    // The node stays selected, so two clicks add two variables. Unlike addresses, descriptions may
    // repeat, and the count becomes 3 with the original one.
    win.w.btn_Add_VarClick();
    win.w.btn_Add_VarClick();
    ASSERT_EQ(a->childCount(), 3);
    win.pick(a->child(1));
    win.w.CopyVariable1Click();
    // The copied variable outlives the change of selection and the first paste, so it can go into
    // another node and be pasted twice.
    win.pick(win.root()->child(1));
    win.w.PasteVariable1Click();
    win.w.PasteVariable1Click();
    EXPECT_EQ(win.root()->child(1)->childCount(), 2);
    EXPECT_EQ(win.w.TW->currentItem(), win.root()->child(1));
    EXPECT_EQ(win.w.editor().nodeIndex(), 1);
    // An index of -1 means that no variable is selected, which is why the variable button offers
    // to add and not to modify.
    EXPECT_EQ(win.w.editor().varIndex(), -1);
    EXPECT_EQ(win.w.btn_Add_Var->text(), win.state.Lang_Strings[781]);
}

// Delete Items answered No leaves the window as it was: the tree with its expansion and selection,
// the buttons, and the next click modifies what is selected.
TEST(TFMeterBus, DeleteItemsAnsweredNoChangesNothing)
{
    // Each case finds its item through a function, because the loop builds a new window with a new
    // tree every time. The number is the index of the question text expected for that kind of
    // item.
    const struct {
        const char* name;
        QTreeWidgetItem* (*item)(QTreeWidgetItem* root);
        int question;
    } cases[] = {
        {"root", [](QTreeWidgetItem* root) { return root; }, 790},
        {"node", [](QTreeWidgetItem* root) { return root->child(0); }, 791},
        {"variable", [](QTreeWidgetItem* root) { return root->child(0)->child(0); }, 792},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window win;
        QTreeWidgetItem* node = win.root()->child(0);
        node->setExpanded(true);
        QTreeWidgetItem* picked = c.item(win.root());
        win.pick(picked);
        const int ni = win.w.editor().nodeIndex(), vi = win.w.editor().varIndex();
        const QString addNode = win.w.btn_Add_Node->text(), addVar = win.w.btn_Add_Var->text();
        // Text that has been typed but not yet applied has to survive the question too.
        win.w.E_New_Node_Desc->setText("renamed");
        win.ui.answers = {Answer::No};
        win.w.btn_Delete_ItemClick();
        ASSERT_EQ(win.ui.shown.size(), 1u);
        EXPECT_EQ(win.ui.shown[0].text, win.state.Lang_Strings[c.question]);
        // Compares the item's address and not its text: a tree rebuilt with the same content would
        // look alike but hold new items.
        EXPECT_EQ(win.root()->child(0), node);
        EXPECT_TRUE(node->isExpanded());
        EXPECT_EQ(win.w.TW->currentItem(), picked);
        EXPECT_EQ(win.w.editor().nodeIndex(), ni);
        EXPECT_EQ(win.w.editor().varIndex(), vi);
        EXPECT_EQ(win.w.btn_Add_Node->text(), addNode);
        EXPECT_EQ(win.w.btn_Add_Var->text(), addVar);
        EXPECT_EQ(win.w.E_New_Node_Desc->text(), "renamed");
        // Typing into a field does not count as a change to the network; that takes a click on the
        // add or modify button.
        EXPECT_FALSE(win.w.editor().changed());
    }
    // The second part goes one step further and uses the window after the refusal. One node with
    // the new name means that the click modified the selected node; two would mean that the
    // selection had been lost.
    Window win;
    win.pick(win.root()->child(0));
    win.w.btn_Delete_ItemClick();  // No
    win.w.E_New_Node_Desc->setText("renamed");
    win.w.btn_Add_NodeClick();
    ASSERT_EQ(win.root()->childCount(), 1);
    EXPECT_EQ(win.root()->child(0)->text(0), "ID 5 - renamed");
}

TEST(TFMeterBus, PasteNodeAsksForAFreeAddress)
{
    Window win;
    win.pick(win.root()->child(0));
    win.w.CopyNode1Click();
    int shown = 0;
    // This hook stands in for the modal run of the dialog, so the test can fill it in and return
    // whether it was accepted. The cast holds because pasting a node opens this dialog.
    win.w.runDialog = [&](QDialog& d) {
        ++shown;
        auto& dialog = static_cast<TFNewIDNode&>(d);
        // The dialog starts with the address of the copied node, which is still in use, so
        // pressing OK at once is refused and leaves it open.
        EXPECT_EQ(dialog.E_New_Node_ID_Pri->text(), "5");
        dialog.LbButton2Click();  // 5 is taken
        dialog.E_New_Node_ID_Pri->setText("6");
        dialog.LbButton2Click();
        return dialog.result() == QDialog::Accepted;
    };
    win.w.PasteNode1Click();
    // One opening for two attempts: the second address is entered in the same dialog, not in a new
    // one.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(win.ui.errors(), QStringList{win.state.Lang_Strings[789]});
    ASSERT_EQ(win.root()->childCount(), 2);
    EXPECT_EQ(win.root()->child(1)->text(0), "ID 6 - a");
    // Pasting a node brings its variables along, and just the address differs from the source.
    EXPECT_EQ(win.root()->child(1)->childCount(), 1);
}

// The grid has one row for the state of the node and one for its variable. After OK, row 1 goes
// back to the node's own settings and row 2 to those of the variable.
TEST(TFMeterBus, SnmpDialogWritesBackOnOkOnly)
{
    Window win(21);
    win.w.runDialog = [&](QDialog& d) {
        auto& dialog = static_cast<TFSNMP_Trap_Access_MBus&>(d);
        EXPECT_EQ(dialog.grid().rows(), 2);
        // setCell() counts data rows from 1, unlike model indexes, which start at 0.
        for (int r = 1; r <= 2; ++r) {
            dialog.grid().setCell(r, kColOnTimer, "N");
            dialog.grid().setCell(r, kColIp, "10.0.0.1");
            dialog.grid().setCell(r, kColDescription, r == 1 ? "state" : "value");
        }
        dialog.Btn_OKClick();
        return dialog.result() == QDialog::Accepted;
    };
    win.w.Btn_SNMPClick();
    EXPECT_TRUE(win.ui.errors().isEmpty()) << win.ui.errors().join('\n').toStdString();
    EXPECT_EQ(win.w.editor().network().nodes[0].ns.desc, "state");
    EXPECT_EQ(win.w.editor().network().nodes[0].vars[0].snmp.ipAdd, "10.0.0.1");
    // Trap settings taken over from this dialog do not mark the network as changed.
    EXPECT_FALSE(win.w.editor().changed());
}

TEST(TFMeterBus, EmptySnmpGridOnlyCancelLeaves)
{
    Project p(21);
    TFSNMP_Trap_Access_MBus dialog(p.state);
    Populate_SNMP_Table({}, dialog.grid());
    // A value that is neither Accepted (1) nor Rejected (0) shows whether the dialog has finished:
    // closing it would replace the -1.
    dialog.setResult(-1);
    dialog.Btn_OKClick();
    // A grid without entries is still checked as if it had a first row, so OK is refused with a
    // message naming row 1.
    EXPECT_EQ(p.ui.errors(), QStringList{p.state.Lang_Strings[1933] + "1" + p.state.Lang_Strings[1937]});
    EXPECT_EQ(dialog.result(), -1);  // still open
}

TEST(TFMeterBus, EscapeAsksLikeCancel)
{
    Window win;
    // The key press goes through the active window, so the window has to be on screen first.
    ASSERT_TRUE(testing_support::showActive(win.w));
    win.pick(win.root()->child(0));
    win.w.E_New_Node_Desc->setText("renamed");
    // Applies a real change, so that leaving the window has something to lose and the question is
    // asked.
    win.w.btn_Add_NodeClick();
    win.ui.answers = {Answer::No};
    win.w.setResult(-1);
    testing_support::press(Qt::Key_Escape);
    // Escape leads to the same question as the Cancel button used below. No keeps the window open
    // with its result untouched, Yes ends it as rejected, and the file stays as it was in both
    // cases.
    EXPECT_EQ(win.ui.shown.back().text, win.state.Lang_Strings[798]);
    EXPECT_EQ(Project::read(win.state.files.FileName_M_Bus), kNet);
    EXPECT_EQ(win.w.result(), -1);  // still open
    win.ui.answers = {Answer::Yes};
    win.w.LbButton4Click();
    EXPECT_EQ(win.w.result(), QDialog::Rejected);
    EXPECT_EQ(Project::read(win.state.files.FileName_M_Bus), kNet);
}

TEST(TFMeterBus, TheCloseBoxDropsTheChangesWithoutAsking)
{
    Window win;
    win.w.show();
    win.pick(win.root());
    win.w.E_New_Node_ID_Pri->setText("9");
    win.w.btn_Add_NodeClick();
    // Without a pending change the silent close would prove nothing, so this is checked before the
    // window is closed.
    ASSERT_TRUE(win.w.editor().changed());
    win.ui.clear();
    EXPECT_TRUE(win.w.close());
    EXPECT_TRUE(win.ui.shown.empty());
    EXPECT_FALSE(win.w.isVisible());
    EXPECT_EQ(win.w.result(), QDialog::Rejected);
    EXPECT_EQ(Project::read(win.state.files.FileName_M_Bus), kNet);
}

TEST(TFMeterBus, CutAfterSitsBetweenItsTwoLabels)
{
    Window win;
    auto* form = static_cast<QFormLayout*>(win.w.AdvPageControl1->widget(0)->layout());
    // The form holds a container with the list and the second label side by side. The form's own
    // label therefore belongs to the container, and asking for the label of the list itself would
    // find none.
    QWidget* field = win.w.CB_Cut_After->parentWidget();
    EXPECT_EQ(static_cast<QLabel*>(form->labelForField(field))->text(), "Cut after");
    const auto* row = static_cast<QHBoxLayout*>(field->layout());
    ASSERT_GE(row->count(), 2);
    EXPECT_EQ(row->itemAt(0)->widget(), win.w.CB_Cut_After);
    EXPECT_EQ(static_cast<QLabel*>(row->itemAt(1)->widget())->text(), "frames");
}

TEST(TFMeterBus, VariablesPageLayouts)
{
    Window win(21);  // no SNMP_MAP: map type 0
    // Tests the widget's own hidden flag. isVisible() would also depend on the window being on
    // screen and on the page in front, and could be false for a field that belongs to the layout.
    const auto visible = [&](QWidget* w) { return !w->isHidden(); };
    win.w.Sposta_Oggetti_Var(0);
    EXPECT_TRUE(visible(win.w.CB_Var_ToD));
    EXPECT_FALSE(visible(win.w.CB_Scale));       // never By Type for 21
    EXPECT_FALSE(visible(win.w.CB_ForceInt32));  // map type 0
    EXPECT_FALSE(visible(win.w.E_Position));
    // The other layout on the same window: fields of the first one have to be hidden again, not
    // just new ones shown, as the time-of-day list changing from visible to hidden proves.
    win.w.Sposta_Oggetti_Var(1);
    EXPECT_FALSE(visible(win.w.CB_Var_ToD));
    EXPECT_FALSE(visible(win.w.CB_VIFE));
    EXPECT_TRUE(visible(win.w.CB_Var_Dim));
    EXPECT_TRUE(visible(win.w.E_Position));
    EXPECT_TRUE(win.w.Btn_SNMP->isVisibleTo(&win.w));
}

TEST(TFMeterBus, DialogSubtitlesAndDropDowns)
{
    Window win(21);
    EXPECT_EQ(win.w.FNewIDNode->L_SW_Desc->text(), "New Node ID");
    EXPECT_EQ(win.w.FSNMP_Trap_Access_MBus->L_SW_Desc->text(), "Set SNMP Trap Access");
    // The VIFE list scrolls: its widest text, the margins and a scroll bar.
    const QFontMetrics fm = win.w.CB_VIFE->fontMetrics();
    // The limit is measured with the font of the list, so it holds whatever font the platform
    // supplies.
    EXPECT_GT(win.w.CB_VIFE->view()->minimumWidth(),
              fm.horizontalAdvance("VIF contains uncorrected unit instead of corrected unit") + 12 + 65);
    // Reuses the metrics of the VIFE list, which assumes that both lists have the same font.
    EXPECT_GE(win.w.CB_Var_ToD->view()->minimumWidth(), fm.horizontalAdvance("Volume Flow Ext. (m³/min)") + 12 + 30);
}

TEST(TFMeterBus, SnmpGridMovesOnEnterWithTheOptionOn)
{
    Window win(21);
    win.state.Opt_Jump_Field_Tables = true;
    TFSNMP_Trap_Access_MBus& dialog = *win.w.FSNMP_Trap_Access_MBus;
    // Fills the grid directly and leaves the dialog closed. The key event is sent straight to the
    // grid for the same reason, so no focus is needed.
    Populate_SNMP_Table(win.w.editor().network(), dialog.grid());
    editors::EditorGrid& grid = *dialog.ACG_SNMP_Read;
    grid.selectCell(1, kColType);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&grid, &enter);
    // The jump has to pass over hidden columns; otherwise the current cell would be one that the
    // user cannot see.
    EXPECT_EQ(grid.currentIndex().column(), kColOnTimer);  // On Change is hidden
}

// The SNMP dialog's grid starts again each time it opens: row 1 on top, wherever it was left.
TEST(TFMeterBus, SnmpDialogOpensAtRowOne)
{
    Project p(21);
    QByteArray vars;
    // Thirty variables make the grid longer than its view, without which it could not be left
    // scrolled down.
    for (int v = 0; v < 30; ++v) vars += "<Variabile Enable=\"1\" Desc=\"v" + QByteArray::number(v) + "\" Type=\"1\" Fun_Field=\"0\" Dim=\"2\"/>";
    p.write(p.state.files.FileName_M_Bus, "<M-Bus_Network><Nodo Descrizione=\"a\" ID_Primary=\"5\">" + vars + "</Nodo></M-Bus_Network>");
    // Built by hand so that the long network is the first one loaded. It is declared after the
    // project and so is destroyed before the state it refers to.
    TFMeter_Bus w(p.state);
    w.FormShow();
    std::vector<int> tops;  // the row on top as each opening shows
    w.runDialog = [&](QDialog& d) {
        auto& dialog = static_cast<TFSNMP_Trap_Access_MBus&>(d);
        EXPECT_TRUE(testing_support::showActive(dialog));
        editors::EditorGrid& grid = *dialog.ACG_SNMP_Read;
        // rowAt(0) gives the row at the top edge of the view, counted from 0, so 0 stands for the
        // first data row. It is read before the test scrolls.
        tops.push_back(grid.rowAt(0));
        // Selecting the last row scrolls the grid down. The check after it makes sure that this
        // happened, since the second opening proves nothing if the grid never moved.
        grid.selectCell(dialog.grid().rows(), kColDescription);
        EXPECT_GT(grid.rowAt(0), 0);  // left scrolled down
        dialog.hide();
        return false;
    };
    w.Btn_SNMPClick();
    w.Btn_SNMPClick();
    // Two entries also confirm that both clicks opened the dialog.
    EXPECT_EQ(tops, (std::vector<int>{0, 0}));
}

TEST(TFMeterBus, SnmpGridOpensNoEditorOnReadOnlyCells)
{
    Window win(21);
    win.w.runDialog = [&](QDialog& d) {
        auto& dialog = static_cast<TFSNMP_Trap_Access_MBus&>(d);
        editors::EditorGrid& grid = *dialog.ACG_SNMP_Read;
        // The node column is read-only and the mnemonic column can be edited. Trying both shows
        // that the missing editor in the first is due to the column, not to edit() having no
        // effect in this setting.
        const QModelIndex node = dialog.grid().index(0, kColNode), mnemonic = dialog.grid().index(0, kColMnemonic);
        grid.edit(node);
        EXPECT_EQ(grid.indexWidget(node), nullptr);
        grid.edit(mnemonic);
        EXPECT_NE(grid.indexWidget(mnemonic), nullptr);
        return false;
    };
    win.w.Btn_SNMPClick();
}

// "Cut after" and VIFE hold lists longer than the screen: each opens with its value under the pointer,
// so a second click there, once the platform no longer takes it for the opening one, keeps the value.
TEST(TFMeterBus, ASecondClickOnAnOpenedLongListKeepsItsValue)
{
    Window win(21);
    ASSERT_TRUE(testing_support::showActive(win.w));
    // Two clicks closer together than this count as a double click, so the test has to wait longer
    // before the second one.
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    for (const bool node : {true, false}) {
        // The selected item brings the page with its list to the front: the node for "Cut after",
        // its variable for VIFE. The visibility check below depends on it.
        win.pick(node ? win.root()->child(0) : win.root()->child(0)->child(0));
        QComboBox* box = node ? win.w.CB_Cut_After : win.w.CB_VIFE;
        ASSERT_TRUE(box->isVisible()) << node;
        const int value = box->currentIndex();
        testing_support::Mouse mouse;
        // The point is worked out once, before the list opens, and used for both clicks. The
        // second therefore lands on whatever entry the open list has placed there.
        const QPoint at = testing_support::Mouse::on(box);
        mouse.click(at);
        QElapsedTimer opened;
        opened.start();
        ASSERT_TRUE(box->view()->isVisible()) << node;
        // The extra 50 ms keep the second click clear of the limit. Sent sooner, it could be taken
        // as part of the opening click and leave the list open.
        testing_support::waitFor([&] { return opened.elapsed() > interval + 50; });
        mouse.click(at);
        EXPECT_FALSE(box->view()->isVisible()) << node;
        // The second click chose an entry and closed the list. An unchanged index means that the
        // entry under the pointer was the current value; a list opened at another offset would
        // have changed the setting.
        EXPECT_EQ(box->currentIndex(), value) << node;
    }
}
