/*
 * Runs the main window: it owns the shared application state, builds the step buttons and sends a
 * click to the dialog or action behind it. click() checks for an open project where the step needs
 * one, then calls a registered action or defaultAction. Dialogs are registered ready-made or as
 * makers that form() calls on first use; late ones are built with the start-up texts and
 * relabelled if the language has changed. The SNMP buttons follow ParGen.xml, read at the first
 * show and after the ParGen dialog. Settings are loaded in the constructor and saved on close and
 * after accepted options.
 */
#include "shell/ui/main_window.h"

#include "platform/form_behaviour.h"
#include "platform/process.h"
#include "shell/projects.h"
#include "shell/settings_file.h"
#include "shell/ui/open_conf.h"
#include "shell/ui/web_sites.h"
#include "shell/version_check.h"
#include "state/language_file.h"
#include "tables/pargen_file.h"
#include "widgets/window_style.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace shell {

namespace {
constexpr int kNewVersionSlot = 16;
constexpr int kIconSize = 50;
constexpr int kIconTop = 8;
constexpr int kScanDecodeExistsSlot = 973;
constexpr int kBeginSlot = 0;
const char* const kProjectNotValid = "Error! Project not Valid";

struct IconButton {
    Step step;
    int left;
    const char* icon;
};
// The buttons stand 58 apart, kIconSize plus a gap of 8: 516, 574, 632. Their steps must also be
// in stepButtons(), because createControls looks up buttons that its first loop has made.
constexpr IconButton kIconButtons[] = {
    {Step::Info, 516, "information"},
    {Step::Opz, 574, "options"},
    {Step::Close, 632, "close"},
};

// Must name the same steps as kIconButtons; one left out here would get a caption from Set_Lang
// beside its icon.
bool isIconButton(Step step)
{
    return step == Step::Info || step == Step::Opz || step == Step::Close;
}
} // namespace

// The order of the body matters. Controls exist before the layout places them, and the
// executable's folder is set before the settings path is built from it. The settings supply the
// options updateTimer reads and the project name reopenLastProject opens. Language and project
// come before Set_Lang, which writes both the texts and the project labels.
TFMekanoreFirmWare::TFMekanoreFirmWare(int productIndex, const QString& exeFolder, platform::Ui& ui, QWidget* parent)
    : QWidget(parent), state_(std::make_unique<state::AppState>(productIndex, ui)), layout_(mainLayout(productIndex)),
      schedule_(updateTimer_, [this](std::function<void()> ended) { checkVersion(std::move(ended)); })
{
    setObjectName(QStringLiteral("FMekanoreFirmWare"));
    createControls();
    applyLayout();

    state_->setExeFolder(exeFolder);
    createFolders();

    loadSettings(*state_);
    // The settings bring back only the project's name. The path stays empty until
    // reopenLastProject has checked that the folder exists.
    state_->Project_Path.clear();

    Timer_Update.setInterval(UpdateSchedule::kFirstDelayMs);
    connect(&Timer_Update, &QTimer::timeout, this, &TFMekanoreFirmWare::Timer_UpdateTimer);
    updateTimer();

    state_->Main_Caption = mainCaption(productIndex);
    setWindowTitle(state_->Main_Caption);
    L_SW_Code->setText(state_->SW_Code);
    L_SW_Code->adjustSize();
    L_SW_Desc->setText(state_->SW_Desc);
    L_SW_Desc->adjustSize();

    loadLanguage();
    reopenLastProject(*state_);
    Set_Lang();
    Set_Files();
    // A copy of the texts as they are now, whatever language was loaded. makeForm dereferences it,
    // so no dialog may be made through a maker before this line.
    startUpTexts_.emplace(state_->Lang_Strings);
}

// Defaulted here, where AppState is a complete type, as the unique_ptr needs in order to delete
// it.
TFMekanoreFirmWare::~TFMekanoreFirmWare() = default;

// Makes the step buttons, row labels and links hidden and without a final place; applyLayout shows
// and places those the product uses. The icon buttons are the exception: they get their place
// here.
void TFMekanoreFirmWare::createControls()
{
    widgets::styleWindow(this, true);

    L_SW_Code = widgets::codeTitle(this, QString(), 24);
    L_SW_Desc = widgets::placeLabel(this, "L_SW_Desc", 16, 42);
    QFont bold = font();
    bold.setBold(true);
    L_SW_Desc->setFont(bold);
    L_Begin = widgets::placeLabel(this, "L_Begin", 16, 84);

    Shape2 = new QFrame(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setFrameShape(QFrame::Box);
    Shape2->setGeometry(80, 70, 348, 36);
    L_Name_Conf = widgets::placeLabel(this, "L_Name_Conf", 87, 75);
    L_Name_Conf_L2 = widgets::placeLabel(this, "L_Name_Conf_L2", 87, 88);

    for (const StepButton& b : stepButtons()) {
        // With the window's own palette, so that the style paints one button of a size and state and
        // copies it for the others (an inherited palette is a palette of its own to the style's cache).
        QPushButton* btn = widgets::placeButton(this, b.name, 0, 0, kStepWidth, kStepHeight);
        // Reached with the Tab key only, so a mouse click does not move the focus to the button.
        btn->setFocusPolicy(Qt::TabFocus);
        btn->hide();
        connect(btn, &QPushButton::clicked, this, [this, btn] { Btn_SNMP_MIB_Click(btn); });
        // Indexed by the step's number, the same index actions_ uses; the icon loop below already
        // relies on these entries.
        buttons_[size_t(b.step)] = btn;
    }
    for (const IconButton& i : kIconButtons) {
        QPushButton* btn = button(i.step);
        btn->setGeometry(i.left, kIconTop, kIconSize, kIconSize);
        btn->setIcon(widgets::headerIcon(i.icon));
        btn->setIconSize(QSize(32, 32));
        btn->show();
    }

    // Rows count from 1 but the array from 0, so row 1 is stored at index 0.
    for (int row = 1; row <= kMaxRows; ++row) {
        QLabel* label = widgets::placeLabel(this, "", 16, stepLabelTop(row));
        label->setObjectName(QStringLiteral("L_Step_%1").arg(row));
        label->hide();
        stepLabels_[size_t(row - 1)] = label;
    }

    L_Velmor = widgets::placeLabel(this, "L_Velmor", kLinkLeft, 0);
    widgets::styleLinkLabel(L_Velmor);
    L_Velmor->installEventFilter(this);
    L_Velmor->hide();

    LL_Update = widgets::placeLabel(this, "LL_Update", 16, 0);
    // Rich text makes the anchor set by checkVersion a real link, whose click arrives as
    // linkActivated.
    LL_Update->setTextFormat(Qt::RichText);
    connect(LL_Update, &QLabel::linkActivated, this, &TFMekanoreFirmWare::LL_UpdateLinkClick);
    LL_Update->hide();

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::HLine);
    Shape1->setFrameShadow(QFrame::Plain);
}

void TFMekanoreFirmWare::applyLayout()
{
    for (const Placement& p : layout_.buttons) {
        QPushButton* btn = button(p.step);
        btn->setGeometry(p.left, p.top(), kStepWidth, kStepHeight);
        btn->show();
    }
    // This button has one fixed place of its own and is not among the layout's placements, hence
    // the separate flag.
    if (layout_.scanDecode) {
        button(Step::ScanDecode)->setGeometry(kScanDecodeLeft, kScanDecodeTop, kStepWidth, kStepHeight);
        button(Step::ScanDecode)->show();
    }
    // Labels after lastRow stay hidden; Set_Lang still gives them texts.
    for (int row = 1; row <= layout_.lastRow; ++row) stepLabel(row)->show();
    if (layout_.link) {
        L_Velmor->setText(shownAddress(layout_.oemLink ? oemSite() : makerSite()));
        L_Velmor->adjustSize();
        L_Velmor->move(kLinkLeft, layout_.linkTop());
        L_Velmor->show();
    }
    // The update link hangs 12 below the separator: a separator at 400 puts it at 412.
    LL_Update->move(16, layout_.separatorTop() + 12);
    Shape1->setGeometry(10, layout_.separatorTop(), 674, 1);
    setFixedSize(kClientWidth, layout_.clientHeight());
}

// mkdir also fails for a folder that is already there. That result is ignored, so this can run at
// each start.
void TFMekanoreFirmWare::createFolders()
{
    // A folder that cannot be created shows later, where it is used.
    for (const QString& folder : {state_->Master_Folder, state_->Projects_Folder, state_->Language_Folder})
        QDir().mkdir(folder);
}

void TFMekanoreFirmWare::loadLanguage()
{
    // A language file that cannot be read is reported; the built-in English texts stay.
    platform::guarded(state_->ui, [this] { state::Load_Language(*state_); });
}

// Checks run only with both options on. Called at start-up and again after the options dialog is
// accepted, so a change takes effect without a restart.
void TFMekanoreFirmWare::updateTimer()
{
    schedule_.setEnabled(state_->Opt_Enable_Internet && state_->Opt_Enable_Update);
}

// Calls `ended` on both paths, at once when no check is installed and otherwise after the answer.
// A new early return must call it too, or the schedule is not told that the check is over.
void TFMekanoreFirmWare::checkVersion(std::function<void()> ended)
{
    if (!updateCheck_) return ended();
    updateCheck_([this, ended = std::move(ended)](bool newer) {
        if (newer) {
            // The two-argument arg() fills both places in one pass, so a "%1" inside the
            // translated text is left alone. The text is escaped because the label reads it as
            // HTML.
            LL_Update->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                   .arg(downloadLink(state_->ProductIndex), state_->Lang_Strings[kNewVersionSlot].toHtmlEscaped()));
            LL_Update->adjustSize();
        }
        // A later check that finds nothing newer hides the link again.
        LL_Update->setVisible(newer);
        ended();
    });
}

// Registers a dialog that already exists and drops a maker set earlier, so form() returns this
// one. An empty setLang is allowed: the callers test it first.
void TFMekanoreFirmWare::setForm(Form f, QDialog* dialog, std::function<void()> setLang)
{
    forms_[size_t(f)] = dialog;
    setLang_[size_t(f)] = std::move(setLang);
    makers_[size_t(f)] = {};
}

// Registers a dialog to be made on first use. An earlier dialog of this form is forgotten, not
// deleted.
void TFMekanoreFirmWare::setForm(Form f, FormMaker make)
{
    forms_[size_t(f)] = nullptr;
    setLang_[size_t(f)] = {};
    makers_[size_t(f)] = std::move(make);
}

// The way to reach a dialog, since forms_ alone is null for one not yet made. Gives nullptr when
// neither a dialog nor a maker is registered, so callers test the result.
QDialog* TFMekanoreFirmWare::form(Form f)
{
    if (!forms_[size_t(f)] && makers_[size_t(f)]) makeForm(f);
    return forms_[size_t(f)];
}

namespace {
// The start-up texts in the message table while dialogs are made; the current ones again after.
class StartUpTexts {
public:
    // Only the outermost object swaps. With a nested maker the depth goes 0, 1, 2 and back: the
    // swap happens at 0 to 1 and again at 1 to 0. A swap at each level would put the current
    // language back in the middle of making.
    StartUpTexts(state::LangStrings& table, state::LangStrings& startUp, int& depth) : table_(table), startUp_(startUp), depth_(depth)
    {
        if (depth_++ == 0) std::swap(table_, startUp_);
    }
    // Being a destructor, this also restores the current texts when a maker throws.
    ~StartUpTexts()
    {
        if (--depth_ == 0) std::swap(table_, startUp_);
    }
    // A copy would count the depth down twice for one count up, and the tables would be swapped
    // back too early.
    StartUpTexts(const StartUpTexts&) = delete;
    StartUpTexts& operator=(const StartUpTexts&) = delete;

private:
    state::LangStrings& table_;
    state::LangStrings& startUp_;
    int& depth_;
};
} // namespace

void TFMekanoreFirmWare::makeForm(Form f)
{
    // Taken before the maker runs, so that the loop at the end can tell which dialogs this call
    // added, nested ones included.
    const std::array<QDialog*, kFormCount> before = forms_;
    {
        const StartUpTexts texts(state_->Lang_Strings, *startUpTexts_, making_);
        // The maker must not ask form() for its own form: the entry is still empty, so it would be
        // called again without end.
        FormWindow made = makers_[size_t(f)]();
        forms_[size_t(f)] = made.dialog;
        setLang_[size_t(f)] = std::move(made.setLang);
        // Cleared only after the maker has returned. If it throws, the maker stays registered and
        // the next form() tries again.
        makers_[size_t(f)] = {};
    }
    // A maker may make other dialogs with its own (the M-Bus editor its node dialog): all of them are
    // relabelled once the outermost one is made.
    if (making_ > 0 || !languageChanged_) return;
    // Runs after the block above has closed, so the current texts are back in the table when the
    // labels are rewritten.
    for (Form g : changeLanguageOrder())
        if (!before[size_t(g)] && forms_[size_t(g)] && setLang_[size_t(g)]) setLang_[size_t(g)]();
}

// The action replaces the default one for this step; an empty function brings the default back.
void TFMekanoreFirmWare::setStepAction(Step step, std::function<void()> action)
{
    actions_[size_t(step)] = std::move(action);
}

bool TFMekanoreFirmWare::hasStepAction(Step step) const
{
    return bool(actions_[size_t(step)]);
}

void TFMekanoreFirmWare::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Centring and gating belong to the first show only; a window hidden and shown again keeps its
    // place.
    if (shown_) return;
    shown_ = true;
    platform::centreOnScreen(this);
    FormShow();
}

void TFMekanoreFirmWare::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

bool TFMekanoreFirmWare::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == L_Velmor && event->type() == QEvent::MouseButtonRelease) {
        L_VelmorClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFMekanoreFirmWare::FormShow()
{
    runSnmpGating();
}

void TFMekanoreFirmWare::FormClose()
{
    // A failed write is reported inside; the program still ends.
    Save_Setting();
}

// Serves the step buttons in general, not just the one in its name: the sender is looked up to
// find its step. An unknown sender does nothing.
void TFMekanoreFirmWare::Btn_SNMP_MIB_Click(QObject* Sender)
{
    for (const StepButton& b : stepButtons())
        if (button(b.step) == Sender) return click(b.step);
}

void TFMekanoreFirmWare::click(Step step)
{
    platform::guarded(state_->ui, [&] {
        // Tested before the registered action, so an action set from outside is also kept from
        // running without a project.
        if (stepButton(step).needsProject && !state_->projectOpen()) {
            state_->ui.error(QString::fromLatin1(kProjectNotValid));
            return;
        }
        if (const auto& action = actions_[size_t(step)])
            action();
        else
            defaultAction(step);
    });
}

void TFMekanoreFirmWare::defaultAction(Step step)
{
    switch (step) {
    case Step::New: return Create_New_Project();
    case Step::Open: return Open_Project();
    // close() leads to closeEvent, so this button saves the settings just as closing the window
    // does.
    case Step::Close: close(); return;
    case Step::Opz: return showOptions();
    // The dialog may have changed ParGen.xml, so the SNMP buttons are worked out again afterwards.
    // Without a dialog nothing can have changed.
    case Step::Prm_Gen:
        if (!form(Form::FParGen)) return;
        showForm(Form::FParGen);
        return runSnmpGating();
    case Step::ScanDecode: return scanDecode();
    default:
        // The same step can lead to different dialogs depending on the product; a step without one
        // does nothing.
        if (const std::optional<Form> f = stepForm(step, state_->ProductIndex)) showForm(*f);
        return;
    }
}

void TFMekanoreFirmWare::showForm(Form f)
{
    // Each editor loads its file when shown and saves it on OK itself; the result is not used here.
    if (QDialog* d = form(f)) d->exec();
}

void TFMekanoreFirmWare::showOptions()
{
    QDialog* d = form(Form::FSoftOptions);
    if (!d || d->exec() != QDialog::Accepted) return;
    // The result is not used: a failed write has been reported, and updateTimer still applies the
    // options for this run.
    Save_Setting();
    updateTimer();
}

void TFMekanoreFirmWare::scanDecode()
{
    if (!showScan_) return;
    // Whether M_Bus.xml exists is asked of the set a killed save committed.
    products::ProjectRead read = state_->settled();
    if (!read) return;
    const QString& mbus = state_->files.FileName_M_Bus;
    const bool exists = QFileInfo::exists(mbus);
    // Finished before the question, so the read is not still open while the box waits for an
    // answer.
    read.done();
    if (exists && !state_->ui.yesNo(state_->Lang_Strings[kScanDecodeExistsSlot], platform::BoxIcon::Warning))
        return;
    showScan_(Get_XML_Code_Dev(state_->ProductIndex), mbus, Get_Form_Type());
}

void TFMekanoreFirmWare::Create_New_Project()
{
    QDialog* d = form(Form::FNew_Project);
    // The dialog makes the new project the open one before it closes.
    if (d && d->exec() == QDialog::Accepted) Set_Project_Labels();
}

void TFMekanoreFirmWare::Open_Project()
{
    // The cast gives null for a missing dialog as well as for one of another type, so one test
    // covers both.
    auto* d = qobject_cast<TFOpenConf*>(form(Form::FOpenConf));
    if (!d || d->exec() != QDialog::Accepted) return;
    openProject(*state_, d->Name_Conf);
    Set_Project_Labels();
}

void TFMekanoreFirmWare::PROFINET_XML()
{
    click(Step::PROFINET_XML);
}

void TFMekanoreFirmWare::Update_Device()
{
    click(Step::CreateBin);
}

// Writes the shared state as it is now and reports a failure itself, so callers may ignore the
// result.
bool TFMekanoreFirmWare::Save_Setting()
{
    const QString path = settingsPath(*state_);
    QString error;
    if (writeSettings(path, currentSettings(*state_), &error)) return true;
    state_->ui.error(QStringLiteral("Error! The settings could not be saved: %1").arg(error));
    return false;
}

namespace {
// What ParGen.xml holds for the gating key; none when the file cannot be parsed, or lies in a set that
// cannot be completed, which is reported.
std::optional<GatingInput> readGating(state::AppState& state, const tables::pargen::Key& key)
{
    GatingInput in;
    const QString& path = state.files.FileName_ParGen;
    // No open project is not a failure: the default input goes back and the gating is decided from
    // it. Only nullopt makes the callers leave the buttons as they are.
    if (path.isEmpty()) return in;
    products::ProjectRead read = state.settled();
    if (!read) return std::nullopt;
    const tables::ParGenFile f = tables::ParGenFile::load(path);
    read.done();
    if (f.failed()) {
        state.ui.error(QStringLiteral("%1: %2").arg(path, f.result.message));
        return std::nullopt;
    }
    in.fileExists = f.exists();
    in.hasRoot = bool(common::documentRoot(f.document()));
    in.keyText = f.text(key);
    return in;
}
} // namespace

// Sets the SNMP buttons and returns the map type. The result is 1 when ParGen.xml could not be
// read or the product's gating is not MapType.
int TFMekanoreFirmWare::Select_Type()
{
    const std::optional<GatingInput> in = readGating(*state_, tables::pargen::snmp::MAP_TYPE);
    if (!in) return 1;
    setSnmpSteps(snmpStepsEnabled(layout_.gating, *in));
    return layout_.gating == SnmpGating::MapType ? snmpMapType(*in) : 1;
}

// Same path as Select_Type but with the M-Bus key and a fixed rule; the result is 0 in every case.
int TFMekanoreFirmWare::Select_Map_SNMP()
{
    const std::optional<GatingInput> in = readGating(*state_, tables::pargen::mbus::SNMP_MAP);
    if (in) setSnmpSteps(snmpStepsEnabled(SnmpGating::MapSnmp, *in));
    return 0;
}

void TFMekanoreFirmWare::runSnmpGating()
{
    switch (layout_.gating) {
    case SnmpGating::MapType:
    // AlwaysOn also reads the file, so a broken ParGen.xml is reported for these products too and
    // leaves the buttons unchanged.
    case SnmpGating::AlwaysOn: Select_Type(); return;
    case SnmpGating::MapSnmp: Select_Map_SNMP(); return;
    case SnmpGating::None: return;
    }
}

void TFMekanoreFirmWare::setSnmpSteps(bool enabled)
{
    button(Step::SNMP_Trap)->setEnabled(enabled);
    button(Step::SNMP_MIB)->setEnabled(enabled);
}

QString TFMekanoreFirmWare::linkTarget() const
{
    return productWebPage(state_->ProductIndex, makerSite(), oemSite());
}

void TFMekanoreFirmWare::L_VelmorClick()
{
    const QString url = linkTarget();
    if (!url.isEmpty()) platform::openWebPage(url);
}

void TFMekanoreFirmWare::Timer_UpdateTimer()
{
    schedule_.tick();
}

// The link is the href that checkVersion wrote into the label.
void TFMekanoreFirmWare::LL_UpdateLinkClick(const QString& link)
{
    platform::openWebPage(link);
}

void TFMekanoreFirmWare::Set_Lang()
{
    const state::LangStrings& t = state_->Lang_Strings;
    L_Begin->setText(t[kBeginSlot]);
    L_Begin->adjustSize();
    for (int row = 1; row <= kMaxRows; ++row) {
        stepLabel(row)->setText(stepLabelText(row, t));
        stepLabel(row)->adjustSize();
    }
    for (const StepButton& b : stepButtons()) {
        // Slot 0 is a valid message, so only a negative textSlot selects the fixed text, which
        // stays the same in any language.
        const QString text = b.textSlot >= 0 ? t[b.textSlot] : QString::fromLatin1(b.fixedText);
        if (isIconButton(b.step)) {
            // The icon buttons have no caption; screen readers and the tool tip carry the text.
            button(b.step)->setToolTip(text);
            button(b.step)->setAccessibleName(text);
        } else
            button(b.step)->setText(text);
    }
    Set_Project_Labels();
}

void TFMekanoreFirmWare::Set_Project_Labels()
{
    const ProjectLabels labels = projectLabels(*state_);
    L_Name_Conf->setText(labels.line1);
    L_Name_Conf->adjustSize();
    L_Name_Conf_L2->setText(labels.line2);
    L_Name_Conf_L2->adjustSize();
}

// Relabels the window and the dialogs that exist. Those still waiting for their maker have an
// empty setLang_ entry and are skipped.
void TFMekanoreFirmWare::Change_Language()
{
    // Tells makeForm to relabel dialogs made from now on, because they are still built with the
    // start-up texts.
    languageChanged_ = true;
    Set_Lang();
    for (Form f : changeLanguageOrder())
        if (const auto& setLang = setLang_[size_t(f)]) setLang();
}

} // namespace shell
