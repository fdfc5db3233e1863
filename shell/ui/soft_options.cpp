/*
 * Edits a working copy of the options kept in the application state. Each opening fills the check
 * boxes and rereads the language folder into a list shown six to a page, and OK copies the choices
 * back. A language goes another way: a confirmed click loads it into the shared text table at once
 * and calls for relabelling, while its name waits for OK. Version-check answers carry a run
 * number, so an answer from an earlier showing is dropped.
 */
#include "shell/ui/soft_options.h"

#include "platform/form_behaviour.h"
#include "platform/process.h"
#include "products/products.h"
#include "state/app_state.h"
#include "state/language_file.h"
#include "widgets/window_style.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

namespace shell {

namespace {
// The paging arithmetic follows this number, but the placement in createLanguageTab assumes two
// columns of three.
constexpr int kPerPage = 6;
constexpr int kFlagSize = 48;

// The tabs beside Language: the OEM editions have no connection tab, the maker's PROFINET Modbus
// masters reach the advanced functions, the CAN agents have the table options.
const products::ProductSet kAdvancedTab = products::ProductSet::ofMaker(products::Family::ModbusMaster, products::EthernetSide::Profinet);
const products::ProductSet kTableOptionsTab = products::ProductSet::of(products::Family::CAN, products::EthernetSide::SnmpAgent);

// A box made without a text is fitted again in Set_Lang, once its caption is known.
QCheckBox* placeCheckBox(QWidget* parent, const char* name, int left, int top, const QString& text = {})
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->move(left, top);
    widgets::fitToText(box);
    return box;
}
} // namespace

TFSoftOptions::TFSoftOptions(state::AppState& state, std::function<void()> changeLanguage, QWidget* parent,
                             const QString& versionBase)
    : QDialog(parent), state_(state), changeLanguage_(std::move(changeLanguage)),
      versionCheck_(state.ProductIndex, versionBase)
{
    setObjectName(QStringLiteral("FSoftOptions"));
    widgets::styleWindow(this);
    const int product = state_.ProductIndex;
    L_SW_Code = widgets::codeTitle(this, state_.SW_Code, products::titlePointSize(product));
    L_SW_Desc = widgets::placeLabel(this, "L_SW_Desc", 16, 46);

    PC_Options = new QTabWidget(this);
    PC_Options->setObjectName(QStringLiteral("PC_Options"));
    PC_Options->setGeometry(8, 69, 493, 264);
    createLanguageTab();
    createConnectionTab();
    createOtherTabs();
    // Every tab is created for every product and only hidden here, so Set_Lang, FormShow and
    // Btn_OKClick can use all the controls without asking which product runs.
    PC_Options->setTabVisible(PC_Options->indexOf(TS_Con_Options), !products::isOem(product));
    PC_Options->setTabVisible(PC_Options->indexOf(TS_AdvanceFunctions), kAdvancedTab.contains(product));
    PC_Options->setTabVisible(PC_Options->indexOf(TS_Soft_Settings), kTableOptionsTab.contains(product));

    Btn_OK = widgets::placeButton(this, "Btn_OK", 303, 339, 90, 28);
    Btn_Cancel = widgets::placeButton(this, "Btn_Cancel", 407, 339, 90, 28);
    connect(Btn_OK, &QPushButton::clicked, this, &TFSoftOptions::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFSoftOptions::reject);
    platform::setCancelButton(Btn_Cancel);
    setFixedSize(509, 373);
    // Comes last because it writes to controls of all the tabs and to both bottom buttons.
    Set_Lang();
}

void TFSoftOptions::createLanguageTab()
{
    TS_Language = widgets::addTabPage(PC_Options, "TS_Language");
    L_Sel_Lang = widgets::placeLabel(TS_Language, "L_Sel_Lang", 12, 10);
    // Positions 1 to 3 run down the left column, 4 to 6 down the right one.
    for (int k = 0; k < kPerPage; ++k) {
        // For k = 4 this gives the right column, left 244, and the second row, top 34 + 56 = 90.
        const int left = k < 3 ? 12 : 244;
        const int top = 34 + (k % 3) * 56;
        I_L[size_t(k)] = new QLabel(TS_Language);
        I_L[size_t(k)]->setObjectName(QStringLiteral("I_L%1").arg(k + 1));
        I_L[size_t(k)]->setGeometry(left, top, kFlagSize, kFlagSize);
        I_L[size_t(k)]->setScaledContents(true);
        L_L[size_t(k)] = widgets::placeLabel(TS_Language, "", left + 56, top + 16);
        L_L[size_t(k)]->setObjectName(QStringLiteral("L_L%1").arg(k + 1));
        // A QLabel has no clicked signal, so the flag and the name both send their mouse events
        // through eventFilter, which makes either of them choose the language.
        for (QLabel* l : {I_L[size_t(k)], L_L[size_t(k)]}) {
            l->setCursor(Qt::PointingHandCursor);
            l->installEventFilter(this);
        }
    }
    L_Page_Lang = widgets::placeLabel(TS_Language, "L_Page_Lang", 12, 208);
    Btn_Prev = widgets::placeButton(TS_Language, "Btn_Prev", 284, 202, 90, 26);
    Btn_Next = widgets::placeButton(TS_Language, "Btn_Next", 384, 202, 90, 26);
    // The button is passed along because one handler serves both directions and tells them apart
    // by the sender.
    connect(Btn_Prev, &QPushButton::clicked, this, [this] { Btn_NextClick(Btn_Prev); });
    connect(Btn_Next, &QPushButton::clicked, this, [this] { Btn_NextClick(Btn_Next); });
}

void TFSoftOptions::createConnectionTab()
{
    TS_Con_Options = widgets::addTabPage(PC_Options, "TS_Con_Options");
    CB_En_Con = placeCheckBox(TS_Con_Options, "CB_En_Con", 12, 16);
    CB_Update = placeCheckBox(TS_Con_Options, "CB_Update", 32, 44);
    Btn_Check_Update = widgets::placeButton(TS_Con_Options, "Btn_Check_Update", 12, 84, 200, 28);
    LL_Check_Update = widgets::placeLabel(TS_Con_Options, "LL_Check_Update", 12, 124);
    LL_Check_Update->setTextFormat(Qt::RichText);
    connect(LL_Check_Update, &QLabel::linkActivated, this, [](const QString& link) { platform::openWebPage(link); });
    connect(Btn_Check_Update, &QPushButton::clicked, this, &TFSoftOptions::Btn_Check_UpdateClick);
    // The toggled signal also fires when code changes a box, so the dependent controls follow
    // FormShow as well as the user.
    for (QCheckBox* box : {CB_En_Con, CB_Update}) connect(box, &QCheckBox::toggled, this, &TFSoftOptions::Update_CheckBox);
}

void TFSoftOptions::createOtherTabs()
{
    TS_AdvanceFunctions = widgets::addTabPage(PC_Options, "TS_AdvanceFunctions");
    Btn_Advance_Functions = widgets::placeButton(TS_AdvanceFunctions, "Btn_Advance_Functions", 12, 16, 220, 28);
    connect(Btn_Advance_Functions, &QPushButton::clicked, this, &TFSoftOptions::Btn_Advance_FunctionsClick);

    TS_Soft_Settings = widgets::addTabPage(PC_Options, "TS_Soft_Settings");
    PC_Options->setTabText(PC_Options->indexOf(TS_Soft_Settings), QStringLiteral("Software Settings"));
    CB_Soft_Set_Jump_Table = placeCheckBox(TS_Soft_Settings, "CB_Soft_Set_Jump_Table", 12, 16,
                                           QStringLiteral("Jump into next field in the tables by pressing the Enter Key"));
    CB_DoubleClick_Auto_Size = placeCheckBox(TS_Soft_Settings, "CB_DoubleClick_Auto_Size", 12, 44,
                                             QStringLiteral("Enable Auto Size of Table Columns by Double Click"));
}

void TFSoftOptions::setVisible(bool visible)
{
    // Filled before its widgets appear, so each text is measured once, in its final form.
    if (visible && !isVisible()) {
        // Only the change from hidden to visible refills the window; showing it again while it is
        // open keeps the edits made so far.
        FormShow();
        platform::centreOnScreen(this);
    }
    QDialog::setVisible(visible);
}

bool TFSoftOptions::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        for (int k = 0; k < kPerPage; ++k)
            if (watched == I_L[size_t(k)] || watched == L_L[size_t(k)]) {
                // Positions count from 1, as in the object names, while the arrays count from 0.
                LangClick(k + 1);
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

void TFSoftOptions::FormShow()
{
    // Makes the number held by any check still running out of date, so its late answer cannot
    // appear in this new showing.
    ++checkRun_;
    // The working name starts from the saved one; Btn_OKClick writes it back.
    Language_In_Use = state_.Language_Name;
    Create_Lang_List();
    LL_Check_Update->hide();
    PC_Options->setCurrentWidget(TS_Language);
    CB_En_Con->setChecked(state_.Opt_Enable_Internet);
    CB_Update->setChecked(state_.Opt_Enable_Update);
    CB_Soft_Set_Jump_Table->setChecked(state_.Opt_Jump_Field_Tables);
    CB_DoubleClick_Auto_Size->setChecked(state_.Opt_Double_Click_Auto_Size);
    // Called directly because setChecked emits nothing when a box already has the wanted state,
    // and the dependent controls must be right in that case too.
    Update_CheckBox();
}

void TFSoftOptions::Set_Lang()
{
    const state::LangStrings& t = state_.Lang_Strings;
    widgets::setTexts(this, t, 51,
             {{L_SW_Desc, 52}, {L_Sel_Lang, 55}, {Btn_Prev, 58}, {Btn_Next, 59}, {CB_En_Con, 60}, {CB_Update, 61},
              {Btn_Check_Update, 62}, {Btn_OK, 63}, {Btn_Cancel, 64}, {Btn_Advance_Functions, 856}});
    for (QCheckBox* box : {CB_En_Con, CB_Update}) widgets::fitToText(box);
    // Tab captions belong to the tab widget and are addressed by index, so they are set apart from
    // the labels and buttons.
    PC_Options->setTabText(PC_Options->indexOf(TS_Language), t[53]);
    PC_Options->setTabText(PC_Options->indexOf(TS_Con_Options), t[54]);
    PC_Options->setTabText(PC_Options->indexOf(TS_AdvanceFunctions), t[855]);
    L_Page_Lang->setText(t[56] + QLatin1Char('1') + t[57] + QLatin1Char('1'));
    widgets::fitToText(L_Page_Lang);
}

void TFSoftOptions::Create_Lang_List()
{
    // The suffix is matched here rather than by a name filter, which compiles a pattern on every
    // opening; the folder's order stays the same.
    SL_Languages = QDir(state_.Language_Folder).entryList(QDir::Files | QDir::Hidden);
    SL_Languages.removeIf([](const QString& file) { return !file.endsWith(QLatin1String(".lng"), Qt::CaseInsensitive); });
    // Page and position are turned into an index in this sorted list, so the display and LangClick
    // must both use it unchanged until the next opening.
    std::sort(SL_Languages.begin(), SL_Languages.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    Show_Page = 1;
    Update_Lang_Page(1);
}

int TFSoftOptions::pages() const
{
    // Rounds up: 6 files make one page, 7 make two, and an empty list gives 0.
    return int((SL_Languages.size() + kPerPage - 1) / kPerPage);
}

void TFSoftOptions::Update_Lang_Page(int Num_Page)
{
    const state::LangStrings& t = state_.Lang_Strings;
    L_Sel_Lang->setText(t[55] + Language_In_Use);
    L_Sel_Lang->adjustSize();
    L_Page_Lang->setText(t[56] + QString::number(Num_Page) + t[57] + QString::number(pages()));
    L_Page_Lang->adjustSize();
    Btn_Prev->setVisible(Num_Page != 1);
    Btn_Next->setVisible(Num_Page != pages());

    const int first = (Num_Page - 1) * kPerPage;
    // With 8 files, page 2 starts at index 6 and has n = 2; an empty list gives n = 0 on page 1.
    const int n = std::min(kPerPage, int(SL_Languages.size()) - first);
    // Position 1 stays even without a language; a click on it then loads nothing.
    // A label keeps its text (and its measured size) when the page shows the same name there again:
    // measuring a text costs a layout.
    for (int k = 0; k < kPerPage; ++k) {
        const bool shown = k == 0 || k < n;
        // The flag is made visible again here because an earlier page may have hidden it for want
        // of a picture.
        I_L[size_t(k)]->setVisible(shown);
        L_L[size_t(k)]->setVisible(shown);
        if (k >= n) L_L[size_t(k)]->clear();
        if (!I_L[size_t(k)]->pixmap().isNull()) I_L[size_t(k)]->clear();
    }
    for (int k = 0; k < n; ++k) {
        // The list holds only names ending in .lng, so cutting four characters leaves the bare
        // name, which also names the flag picture.
        const QString name = SL_Languages[first + k].chopped(4);
        L_L[size_t(k)]->setText(name);
        L_L[size_t(k)]->adjustSize();
        QString flag = QDir(state_.Language_Folder).filePath(name + QStringLiteral(".bmp"));
        // The default flag stands in for a missing picture. When that is missing too, only the
        // flag is hidden and the name can still be clicked.
        if (!QFileInfo::exists(flag)) flag = QDir(state_.Language_Folder).filePath(QStringLiteral("DefaultFlag.bmp"));
        if (QFileInfo::exists(flag))
            I_L[size_t(k)]->setPixmap(QPixmap(flag));
        else
            I_L[size_t(k)]->hide();
    }
}

void TFSoftOptions::Btn_NextClick(QObject* Sender)
{
    // The page moves only within 1 to pages(): on page 2 of 2 the test 2 >= 3 fails and the page
    // stays. An empty list stays on page 1.
    if (Sender == Btn_Next && pages() >= Show_Page + 1) ++Show_Page;
    if (Sender == Btn_Prev && Show_Page - 1 > 0) --Show_Page;
    Update_Lang_Page(Show_Page);
}

void TFSoftOptions::LangClick(int position)
{
    // Position 3 on page 2 gives 6 + 3 - 1 = 8, the ninth file. The check below covers position 1
    // of an empty list.
    const int index = (Show_Page - 1) * kPerPage + position - 1;
    if (index >= SL_Languages.size()) return;
    const QString name = SL_Languages[index].chopped(4);
    const state::LangStrings& t = state_.Lang_Strings;
    // Asked before anything changes, so a refusal leaves both the text table and the working name
    // as they were.
    if (!state_.ui.yesNo(t[67] + Language_In_Use + t[68] + name + t[69])) return;
    Language_In_Use = name;
    applyLanguage(SL_Languages[index]);
    // Set_Lang puts the bare caption into this label, so the language name is added again, now
    // with the caption from the newly loaded table.
    L_Sel_Lang->setText(state_.Lang_Strings[55] + Language_In_Use);
    L_Sel_Lang->adjustSize();
}

void TFSoftOptions::applyLanguage(const QString& listedFile)
{
    // A file that cannot be read is reported; the windows then show the built-in English texts.
    platform::guarded(state_.ui, [&] { state::loadListedLanguage(state_.Lang_Strings, state_.Language_Folder, listedFile); });
    // Must follow the load, because windows take their texts from the table when they are
    // relabelled.
    if (changeLanguage_) changeLanguage_();
}

void TFSoftOptions::Update_CheckBox()
{
    // The order matters: the second line reads the enabled state set by the first. Clearing the
    // connection box disables the update box without unticking it, so its tick is kept and OK
    // still stores it.
    CB_Update->setEnabled(CB_En_Con->isChecked());
    Btn_Check_Update->setEnabled(CB_Update->isEnabled() && CB_Update->isChecked());
}

void TFSoftOptions::Btn_Check_UpdateClick()
{
    // Keeps a second check from being started while this one runs; Update_CheckBox later restores
    // the button according to the two boxes.
    Btn_Check_Update->setEnabled(false);
    // The number is raised and captured before the check starts. If this is run 3 and the window
    // is opened again, checkRun_ becomes 4 and the answer to run 3 is ignored.
    Check_Version([this, run = ++checkRun_](bool newer) {
        if (run != checkRun_) return;
        const state::LangStrings& t = state_.Lang_Strings;
        // The label reads its text as rich text, so both messages are escaped; otherwise a < or &
        // in a translation would be taken as markup.
        LL_Check_Update->setText(newer ? QStringLiteral("<a href=\"%1\">%2</a>").arg(downloadLink(state_.ProductIndex), t[65].toHtmlEscaped())
                                       : t[66].toHtmlEscaped());
        LL_Check_Update->adjustSize();
        LL_Check_Update->show();
        Update_CheckBox();
    });
}

void TFSoftOptions::Btn_Advance_FunctionsClick()
{
    // Without a registered window the click does nothing.
    if (advanceFunctions_) advanceFunctions_->exec();
}

void TFSoftOptions::Btn_OKClick()
{
    // The state is filled before accept(), so code that continues after the dialog closes already
    // finds the new values. This changes the state in memory only.
    state_.Language_Name = Language_In_Use;
    state_.Opt_Enable_Internet = CB_En_Con->isChecked();
    state_.Opt_Enable_Update = CB_Update->isChecked();
    state_.Opt_Jump_Field_Tables = CB_Soft_Set_Jump_Table->isChecked();
    state_.Opt_Double_Click_Auto_Size = CB_DoubleClick_Auto_Size->isChecked();
    accept();
}

} // namespace shell
