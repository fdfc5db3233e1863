// The form layer over random texts, each world built from a seed: texts of any code point (controls,
// halves of pairs alone and pairs, combining and joined sequences, long and short) typed, pasted and
// dropped, with cursor moves, Delete and Backspace between them, into the edits of a product's
// settings window (masked ones too) or the text cells of an editor's grids, offscreen, then OK. The
// promises: no field ever holds more code units than its limit, nor a character its file cannot hold;
// every file written is read back by the program's own reader; each field shows again what it showed
// before OK. An OK refused by the window's checks changes no byte of the file; the fields it refused
// are put back one at a time until it saves. A failing world prints its seed; FORM_WORLD_SEED=N
// replays that one alone, FORM_WORLDS=N runs that many from the first seed (FORM_WORLD_FIRST, default 1).
#include "common/xml.h"
#include "editors/table_file.h"
#include "editors/table_model.h"
#include "editors/ui/can/tfcan_frames.h"
#include "editors/ui/canopen/canopen_windows.h"
#include "editors/ui/devicenet/tfdnet.h"
#include "editors/ui/dmx/tfdmxdefval.h"
#include "editors/ui/editor_dialog.h"
#include "editors/ui/modbus/tf_set_access.h"
#include "editors/ui/modbus/tf_tcp_set_access.h"
#include "editors/ui/pgn/tf_pgn_frames.h"
#include "editors/ui/snmp/tf_snmp_trap_access.h"
#include "platform/form_behaviour.h"
#include "products/products.h"
#include "settings/pargen_model.h"
#include "settings/ui/tfpargen.h"

#include "tests/support/temp_project.h"
#include "tests/support/window_keys.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <iostream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <set>

namespace {

using testing_support::press;
using testing_support::TempProject;

uint32_t envNumber(const char* name, uint32_t otherwise)
{
    const char* v = std::getenv(name);
    return v && *v ? uint32_t(std::strtoul(v, nullptr, 10)) : otherwise;
}

// ---- random texts ---------------------------------------------------------------------------

struct Dice {
    std::mt19937 rng;
    int in(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(int percent) { return in(1, 100) <= percent; }
};

QString codePoint(char32_t c) { return QString::fromUcs4(&c, 1); }

QString randomText(Dice& d)
{
    static const char32_t kCombining[] = {0x0301, 0x0308, 0x0327, 0x036F, 0x20DD, 0x1AB0};
    static const char32_t kOdd[] = {0xFFFE, 0xFFFF, 0xFFFD, 0xFEFF, 0x00AD, 0x200B, 0x2028};
    QString text;
    const int pieces = d.chance(15) ? d.in(8, 40) : d.in(0, 4);
    for (int i = 0; i < pieces; ++i) {
        switch (d.in(0, 11)) {
        case 0:
        case 1:
        case 2:
        case 3: text += QChar(d.in(0x20, 0x7E)); break;
        case 4: {
            const int k = d.in(0, 2);
            text += QChar(k == 0 ? d.in(0x00, 0x1F) : k == 1 ? 0x7F : d.in(0x80, 0x9F));
            break;
        }
        case 5: text += QChar(char16_t(kOdd[size_t(d.in(0, int(std::size(kOdd)) - 1))])); break;
        case 6: text += QChar(d.in(0xD800, 0xDBFF)); break;  // half of a pair, alone
        case 7: text += QChar(d.in(0xDC00, 0xDFFF)); break;
        case 8: text += codePoint(char32_t(d.chance(50) ? d.in(0x1F300, 0x1FAFF) : d.in(0x10000, 0x10FFFF))); break;
        case 9: {
            text += QChar(d.in('a', 'z'));
            for (int m = d.in(1, 3); m > 0; --m) text += codePoint(kCombining[size_t(d.in(0, int(std::size(kCombining)) - 1))]);
            break;
        }
        case 10:  // a joined sequence: woman, ZWJ, laptop (and a variation selector now and then)
            text += codePoint(0x1F469) + QChar(0x200D) + codePoint(0x1F4BB);
            if (d.chance(50)) text += QChar(0xFE0F);
            break;
        default: {
            int c = d.in(0xA0, 0xFFFD);
            if (c >= 0xD800 && c <= 0xDFFF) c -= 0x1000;
            text += QChar(c);
        }
        }
    }
    return text;
}

std::string shown(const QString& text)
{
    std::string out = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F && u != '"' && u != '\\') {
            out += char(u);
        } else {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(u));
            out += buffer;
        }
    }
    return out + '"';
}

// Whether a field's text holds only characters an XML file can hold as a field's text: none below U+0020,
// no U+FFFE or U+FFFF, no half of a pair alone.
bool writable(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) return false;
        if (c.isHighSurrogate() && !(i + 1 < text.size() && text[i + 1].isLowSurrogate())) return false;
        if (c.isLowSurrogate() && !(i > 0 && text[i - 1].isHighSurrogate())) return false;
    }
    return true;
}

// ---- what the user does to the field that has the focus ---------------------------------------

// The edit the keys go to: the focused edit, or the line of the focused editable list.
QLineEdit* focusedLine()
{
    QWidget* f = QApplication::focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(f)) return combo->lineEdit();
    return qobject_cast<QLineEdit*>(f);
}

struct Log {
    std::vector<std::string> steps;
    std::vector<std::string> broken;
    void step(std::string s) { steps.push_back(std::move(s)); }
    void breaks(std::string s) { broken.push_back(std::move(s)); }
};

// Random keys, pastes and drops into the focused field; after each, the field keeps to its limit
// (when it started within it) and holds only characters its file can hold.
void actOn(Dice& d, Log& log, int limit, const std::string& field)
{
    for (int n = d.in(1, 7); n > 0; --n) {
        QLineEdit* line = focusedLine();
        if (!line) return;
        const bool withinLimit = limit <= 0 || line->text().size() <= limit;
        const int act = d.in(0, 13);
        if (act <= 2) {
            const QString text = randomText(d);
            log.step("type " + shown(text));
            testing_support::type(text);
        } else if (act <= 4) {
            const QString text = randomText(d);
            log.step("paste " + shown(text));
            QGuiApplication::clipboard()->setText(text);
            press(Qt::Key_V, {}, Qt::ControlModifier);
        } else if (act <= 6) {
            const QString text = randomText(d);
            const int x = d.in(1, std::max(1, line->width() - 2));
            log.step("drop at " + std::to_string(x) + " " + shown(text));
            testing_support::drop(line, QPoint(x, line->height() / 2), text);
        } else {
            static const struct {
                int key;
                Qt::KeyboardModifiers modifiers;
                const char* name;
            } kKeys[] = {{Qt::Key_Left, Qt::NoModifier, "Left"},        {Qt::Key_Right, Qt::NoModifier, "Right"},
                         {Qt::Key_Left, Qt::ShiftModifier, "Shift+Left"}, {Qt::Key_Right, Qt::ShiftModifier, "Shift+Right"},
                         {Qt::Key_Home, Qt::NoModifier, "Home"},        {Qt::Key_End, Qt::NoModifier, "End"},
                         {Qt::Key_Delete, Qt::NoModifier, "Delete"},    {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
                         {Qt::Key_Delete, Qt::NoModifier, "Delete"},    {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
                         {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"}};
            const auto& k = kKeys[size_t(d.in(0, int(std::size(kKeys)) - 1))];
            const int times = d.in(1, 3);
            log.step(std::string(k.name) + " x" + std::to_string(times));
            for (int i = 0; i < times; ++i) press(k.key, {}, k.modifiers);
        }
        QLineEdit* now = focusedLine();
        if (!now) return;
        if (withinLimit && limit > 0 && now->text().size() > limit)
            log.breaks(field + " holds " + std::to_string(now->text().size()) + " code units, over its limit of " + std::to_string(limit) +
                       ": " + shown(now->text()));
        if (!writable(now->text())) log.breaks(field + " holds a character its file cannot hold: " + shown(now->text()));
    }
}

// The file's bytes, or none.
std::optional<QByteArray> bytesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

// ---- the windows ----------------------------------------------------------------------------

// A window of either kind, as a world drives it: its fields, what each shows, how each is put back,
// and where it saves.
class Form {
public:
    virtual ~Form() = default;
    virtual QDialog& window() = 0;
    virtual QPushButton* ok() = 0;
    virtual std::map<std::string, QString> fields() = 0;
    virtual void putBack(const std::string& field, const QString& text) = 0;
    virtual QString file() const = 0;
    virtual void edit(Dice& d, Log& log) = 0;
    // The field that has the focus (a window's check gives it to the field it refuses), or "".
    virtual std::string focused() = 0;
    // Whether the file keeps the field (a window shows a few that only other products keep).
    virtual bool kept(const std::string&) const { return true; }
    // What fields share a rule of loading: a grid's column.
    virtual std::string columnOf(const std::string& field) const { return field; }
};

class SettingsForm : public Form {
public:
    explicit SettingsForm(state::AppState& state) : w_(state), state_(state)
    {
        w_.FormShow();
        settings::keyTexts(state.ProductIndex, [this](const std::string& control) {
            kept_.insert(control);
            return QString();
        });
    }
    bool kept(const std::string& field) const override { return kept_.count(field) > 0; }
    QDialog& window() override { return w_; }
    QPushButton* ok() override { return w_.as<QPushButton>(QStringLiteral("Btn_OK")); }
    std::map<std::string, QString> fields() override
    {
        std::map<std::string, QString> out;
        for (QLineEdit* e : w_.findChildren<QLineEdit*>())
            if (!e->objectName().isEmpty()) out[e->objectName().toStdString()] = e->text();
        return out;
    }
    void putBack(const std::string& field, const QString& text) override
    {
        w_.as<QLineEdit>(QString::fromStdString(field))->setText(text);
    }
    QString file() const override { return state_.files.FileName_ParGen; }
    std::string focused() override
    {
        QLineEdit* e = focusedLine();
        return e && e->window() == &w_ ? e->objectName().toStdString() : std::string();
    }
    void edit(Dice& d, Log& log) override
    {
        // Half the time SNMP version 3 with authentication and privacy, as the user chooses them, so
        // that the masked pass phrases are shown.
        if (d.chance(50))
            for (const char* list : {"CB_PROFI_SNMP_Version", "CB_SNMP_Version", "CB_PROFI_SNMP_Secure_Lev", "CB_SNMP_Secure_Lev"}) {
                auto* combo = w_.as<QComboBox>(QString::fromLatin1(list));
                if (!combo || !combo->isVisible() || !combo->isEnabled()) continue;
                log.step(std::string(list) + ": End");
                combo->setFocus(Qt::TabFocusReason);
                press(Qt::Key_End);
            }
        std::vector<QLineEdit*> edits;
        for (QLineEdit* e : w_.findChildren<QLineEdit*>())
            if (e->isVisible() && e->isEnabled() && !e->objectName().isEmpty()) edits.push_back(e);
        if (edits.empty()) return;
        // The masked fields now and then first: few products have them.
        std::vector<QLineEdit*> masked;
        for (QLineEdit* e : edits)
            if (e->echoMode() != QLineEdit::Normal) masked.push_back(e);
        for (int n = d.in(1, 3); n > 0; --n) {
            QLineEdit* e = !masked.empty() && d.chance(60) ? masked[size_t(d.in(0, int(masked.size()) - 1))]
                                                            : edits[size_t(d.in(0, int(edits.size()) - 1))];
            const std::string name = e->objectName().toStdString();
            log.step("into " + name + (e->echoMode() != QLineEdit::Normal ? " (masked)" : ""));
            e->setFocus(Qt::TabFocusReason);
            if (e->echoMode() != QLineEdit::Normal && d.chance(60)) {
                // A pass phrase with a character outside the Basic Multilingual Plane, the cursor then
                // stepping over it.
                const QString text = QStringLiteral("pass") + codePoint(char32_t(d.in(0x1F300, 0x1FAFF))) + QStringLiteral("word");
                log.step("type " + shown(text));
                testing_support::type(text);
                for (int n = d.in(1, 8); n > 0; --n) press(Qt::Key_Left);
            }
            actOn(d, log, platform::maxLength(e), name);
        }
    }

private:
    settings::TFParGen w_;
    state::AppState& state_;
    std::set<std::string> kept_;  // the controls the save reads
};

// An editor window of grids. Rows 1 to 3 of every table get a key, and are not enabled where the table
// has an Enable column, so that they are saved whatever their cells hold (such rows are not checked).
class GridForm : public Form {
public:
    GridForm(state::AppState& state, std::function<editors::EditorDialog*(state::AppState&)> make, bool prepareRows)
        : w_(make(state)), state_(state)
    {
        w_->FormShow();
        for (editors::EditorGrid* g : w_->findChildren<editors::EditorGrid*>()) {
            grids_.push_back(g);
            if (!prepareRows) continue;
            editors::TableModel& t = model(g);
            for (int r = 1; r <= std::min(3, t.rows()); ++r) {
                if (t.desc().enableColumn >= 0) t.setCell(r, t.desc().enableColumn, QStringLiteral("N"));
                if (t.desc().keyColumn > 0 && t.cell(r, t.desc().keyColumn).isEmpty()) t.setCell(r, t.desc().keyColumn, QStringLiteral("1"));
            }
        }
    }
    QDialog& window() override { return *w_; }
    QPushButton* ok() override { return w_->Btn_OK; }
    // The cells of the rows each table saves, as "grid/row/column".
    std::map<std::string, QString> fields() override
    {
        std::map<std::string, QString> out;
        for (size_t g = 0; g < grids_.size(); ++g) {
            const editors::TableModel& t = model(grids_[g]);
            const int saved = editors::savedRowsFor(t, state_.ProductIndex);
            for (int r = 1; r <= saved; ++r)
                for (int c = 1; c < t.columns(); ++c)
                    if (t.inFile(c)) out[name(g, r, c)] = t.cell(r, c);
        }
        return out;
    }
    void putBack(const std::string& field, const QString& text) override
    {
        size_t g = 0;
        int r = 0, c = 0;
        std::sscanf(field.c_str(), "%zu/%d/%d", &g, &r, &c);
        model(grids_[g]).setCell(r, c, text);
    }
    QString file() const override { return state_.files.*tableFile_; }
    std::string columnOf(const std::string& field) const override
    {
        return field.substr(0, field.find('/')) + field.substr(field.rfind('/'));
    }
    std::string focused() override
    {
        for (size_t g = 0; g < grids_.size(); ++g)
            if (grids_[g]->hasFocus() && grids_[g]->currentIndex().isValid())
                return name(g, grids_[g]->currentIndex().row() + 1, grids_[g]->currentIndex().column());
        return {};
    }
    void edit(Dice& d, Log& log) override
    {
        struct Target {
            size_t grid;
            int row, column;
        };
        std::vector<Target> targets;
        for (size_t g = 0; g < grids_.size(); ++g) {
            const editors::TableModel& t = model(grids_[g]);
            for (int r = 1; r <= std::min(3, t.rows()); ++r)
                for (int c = 1; c < t.columns(); ++c) {
                    const bool text = t.kind(c) == editors::CellKind::Text ||
                                      (t.kind(c) == editors::CellKind::List && t.desc().columns[size_t(c)].typed);
                    if (text && !t.isHidden(c) && t.inFile(c)) targets.push_back({g, r, c});
                }
        }
        if (targets.empty()) return;
        for (int n = d.in(1, 3); n > 0; --n) {
            const Target at = targets[size_t(d.in(0, int(targets.size()) - 1))];
            editors::EditorGrid* grid = grids_[at.grid];
            if (w_->PageControl1)
                for (int i = 0; i < w_->PageControl1->count(); ++i)
                    if (w_->PageControl1->widget(i)->isAncestorOf(grid)) w_->PageControl1->setCurrentIndex(i);
            const std::string cell = name(at.grid, at.row, at.column);
            log.step("into cell " + cell);
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(at.row - 1, at.column));
            press(Qt::Key_F2);
            const int limit = grid->model()->index(at.row - 1, at.column).data(editors::TableModel::MaxLengthRole).toInt();
            actOn(d, log, limit, cell);
            if (focusedLine()) press(d.chance(70) ? Qt::Key_Return : Qt::Key_Tab);
            // Enter stores the cell once the key is handled.
            const QModelIndex index = grid->model()->index(at.row - 1, at.column);
            if (!testing_support::waitFor([&] { return !grid->indexWidget(index); }, 5000)) log.breaks(cell + " stayed open");
            const QString kept = model(grid).cell(at.row, at.column);
            if (!writable(kept)) log.breaks(cell + " holds a character its file cannot hold: " + shown(kept));
            if (limit > 0 && kept.size() > limit) log.breaks(cell + " holds " + std::to_string(kept.size()) + " code units, over its limit");
        }
    }

private:
    static editors::TableModel& model(editors::EditorGrid* g) { return *static_cast<editors::TableModel*>(g->model()); }
    static std::string name(size_t g, int r, int c) { return std::to_string(g) + '/' + std::to_string(r) + '/' + std::to_string(c); }

public:
    QString products::ProjectFiles::* tableFile_ = nullptr;

private:
    std::unique_ptr<editors::EditorDialog> w_;
    state::AppState& state_;
    std::vector<editors::EditorGrid*> grids_;
};

struct GridWindow {
    const char* name;
    int product;
    QString products::ProjectFiles::* file;
    std::function<editors::EditorDialog*(state::AppState&)> make;
};

template <class W>
editors::EditorDialog* make(state::AppState& s)
{
    return new W(s);
}

const GridWindow kGridWindows[] = {
    {"Modbus poll table", 3004, &products::ProjectFiles::FileName_ModbusM_SetAccess, make<editors::modbus::TFSetAccess>},
    {"Modbus TCP poll table", 19, &products::ProjectFiles::FileName_ModbusTCPM_SetAccess, make<editors::modbus::TFModbus_TCP_Master_Set_Access>},
    {"SNMP access", 30, &products::ProjectFiles::FileName_SNMP_Trap, make<editors::snmp::TFSNMP_Trap_Access>},
    {"DeviceNet network", 1, &products::ProjectFiles::FileName_DNETM_Net, make<editors::devicenet::TFDNet>},
    {"CAN receive frames", 0, &products::ProjectFiles::FileName_CAN_Rec_Frames, make<editors::can::TFCAN_Rec_Frames>},
    {"CAN send frames", 34, &products::ProjectFiles::FileName_CAN_Send_Frames, make<editors::can::TFCAN_Send_Frame>},
    {"J1939 receive", 6, &products::ProjectFiles::FileName_J1939_Rec_Frames, make<editors::pgn::TFReceiveJ1939>},
    {"J1939 transmit", 14, &products::ProjectFiles::FileName_J1939_Send_Frames, make<editors::pgn::TFTransmitJ1939>},
    {"NMEA receive", 7, &products::ProjectFiles::FileName_NMEA_Rec_Frames, make<editors::pgn::TFReceiveNMEA>},
    {"NMEA transmit", 28, &products::ProjectFiles::FileName_NMEA_Send_Frames, make<editors::pgn::TFTransmitNMEA>},
    {"SDO server", 8, &products::ProjectFiles::FileName_SDO_Server_CANopen, make<editors::canopen::TFSet_SDO_Server_Access>},
    {"SDO client", 8, &products::ProjectFiles::FileName_SDO_Client_CANopen, make<editors::canopen::TFSet_SDO_Client_Access>},
    {"PDO", 8, &products::ProjectFiles::FileName_PDO_CANopen, make<editors::canopen::TFSet_PDO_Access>},
    {"restart devices", 33, &products::ProjectFiles::FileName_ReStart_CANopen, make<editors::canopen::TFReStart_Devices>},
    {"node guarding", 33, &products::ProjectFiles::FileName_NodeGuard, make<editors::canopen::TFNodeGuard>},
    {"DMX default values", 29, &products::ProjectFiles::FileName_DMX_Default_Values, make<editors::dmx::TFDMXDefVal>},
};

// ---- a world --------------------------------------------------------------------------------

struct World {
    uint32_t seed;
    int product;
    const GridWindow* grid = nullptr;  // none: the settings window
    std::string describe() const
    {
        return grid ? std::string("grid window \"") + grid->name + "\" of product " + std::to_string(product)
                    : "settings window of product " + std::to_string(product);
    }
};

World makeWorld(uint32_t seed)
{
    Dice d{std::mt19937(seed)};
    World w{seed, 0};
    if (d.chance(35)) {
        w.grid = &kGridWindows[size_t(d.in(0, int(std::size(kGridWindows)) - 1))];
        w.product = w.grid->product;
    } else {
        // A third of them among the SNMP agents, whose windows have the masked pass phrases.
        std::vector<int> products;
        const bool agents = d.chance(33);
        for (const products::ProductRow& row : products::productTable())
            if (!agents || products::isSnmpAgent(row.index)) products.push_back(row.index);
        w.product = products[size_t(d.in(0, int(products.size()) - 1))];
    }
    return w;
}

std::unique_ptr<Form> openForm(const World& w, state::AppState& state, bool prepareRows)
{
    if (!w.grid) return std::make_unique<SettingsForm>(state);
    auto form = std::make_unique<GridForm>(state, w.grid->make, prepareRows);
    form->tableFile_ = w.grid->file;
    return form;
}

bool writerRefused(const testing_support::ScriptedUi& ui)
{
    for (const auto& b : ui.shown)
        if (b.text.contains(QStringLiteral("cannot be written"))) return true;
    return false;
}

// One round: the form opened on the project as it stands, edited, then OK until it saves; the file
// read back and the form opened again. False when nothing could be saved.
// `fills`: what the window shows, field by field of a rule, for an empty text it loads (a PGN table's
// TP_NByte "8"), learned by a round in which the user does nothing (`user` false).
bool runRound(const World& w, Dice& d, TempProject& project, Log& log, bool prepareRows, bool user,
              std::map<std::string, QString>& fills)
{
    std::unique_ptr<Form> form = openForm(w, project.state, prepareRows);
    if (!testing_support::showActive(form->window())) {
        log.breaks("the window did not come to the front");
        return false;
    }
    const std::map<std::string, QString> opened = form->fields();
    if (user) form->edit(d, log);
    for (int tries = 0;; ++tries) {
        const std::map<std::string, QString> before = form->fields();
        const std::optional<QByteArray> old = bytesOf(form->file());
        project.ui.shown.clear();
        QTest::mouseClick(form->ok(), Qt::LeftButton);
        if (writerRefused(project.ui)) log.breaks("the writer refused a text: " + project.ui.texts().join('|').toStdString());
        if (form->window().result() != QDialog::Accepted) {
            if (bytesOf(form->file()) != old) log.breaks("an OK that was refused changed " + form->file().toStdString());
            // Put back one field the user changed, the one refused where the focus tells it, and try again.
            const auto isChanged = [&](const auto& f) {
                const auto was = opened.find(f.first);
                return was != opened.end() && was->second != f.second;
            };
            auto changed = before.find(form->focused());
            if (changed == before.end() || !isChanged(*changed)) changed = std::find_if(before.begin(), before.end(), isChanged);
            if (changed == before.end() || tries > 40) {
                log.step("refused with nothing left to put back: " + project.ui.texts().join('|').toStdString());
                form->window().hide();
                return false;
            }
            log.step("refused (" + project.ui.texts().join('|').left(80).toStdString() + "); " + changed->first + " put back");
            form->putBack(changed->first, opened.at(changed->first));
            continue;
        }
        log.step("saved");
        if (std::getenv("FORM_WORLD_TRACE")) log.step("file: " + bytesOf(form->file()).value_or("<none>").left(600).toStdString());
        pugi::xml_document doc;
        const common::XmlLoadResult read = common::loadXmlFile(form->file(), doc);
        if (!read) log.breaks(form->file().toStdString() + " cannot be read back: " + read.message.toStdString());
        form->window().hide();
        form.reset();
        project.ui.shown.clear();
        std::unique_ptr<Form> again = openForm(w, project.state, false);
        if (!project.ui.shown.empty()) log.breaks("opened again: " + project.ui.texts().join('|').toStdString());
        const std::map<std::string, QString> after = again->fields();
        for (const auto& [field, text] : after) {
            const auto was = before.find(field);
            if (was == before.end() || was->second == text || !again->kept(field)) continue;
            const std::string rule = again->columnOf(field);
            // Empty and left alone: what the window shows for it is its loading's rule.
            const auto first = opened.find(field);
            if (was->second.isEmpty() && (!user || first == opened.end() || first->second.isEmpty())) fills.emplace(rule, text);
            if (was->second.isEmpty() && fills.count(rule) && fills.at(rule) == text) continue;
            log.breaks(field + " showed " + shown(was->second) + " before OK, " + shown(text) + " after");
        }
        for (const auto& [field, text] : before)
            if (!after.count(field) && again->kept(field)) log.breaks(field + " showed " + shown(text) + " before OK, and is not there after");
        again->window().hide();
        return true;
    }
}

std::vector<std::string> runWorld(const World& w, Log& log)
{
    Dice d{std::mt19937(w.seed ^ 0x5DEECE66u)};
    TempProject project(w.product);
    std::map<std::string, QString> fills;
    // A grid's rows are prepared and saved first, as the user found them.
    const bool settled = w.grid && runRound(w, d, project, log, true, false, fills);
    for (int round = 0; round < 2; ++round)
        if (!runRound(w, d, project, log, round == 0 && !settled, true, fills)) break;
    return log.broken;
}

TEST(FormWorlds, EveryRandomTextKeepsTheFormsPromises)
{
    const uint32_t only = envNumber("FORM_WORLD_SEED", 0);
    const uint32_t first = only ? only : envNumber("FORM_WORLD_FIRST", 1);
    const uint32_t count = only ? 1 : envNumber("FORM_WORLDS", 100);
    int failures = 0, saves = 0, texts = 0, unsaved = 0;
    std::map<std::string, int> kinds;
    for (uint32_t seed = first; seed < first + count; ++seed) {
        const World w = makeWorld(seed);
        Log log;
        const std::vector<std::string> broken = runWorld(w, log);
        for (const std::string& s : log.steps) {
            saves += s == "saved";
            texts += s.starts_with("type ") || s.starts_with("paste ") || s.starts_with("drop ");
            unsaved += s.starts_with("refused with nothing");
        }
        if (std::getenv("FORM_WORLD_TRACE")) {
            std::string steps;
            for (const std::string& s : log.steps) steps += "\n    " + s;
            std::cout << "seed " << seed << ", " << w.describe() << ":" << steps << "\n";
        }
        if (!broken.empty() && ++failures <= 10) {
            std::string all;
            for (const std::string& b : broken) all += "\n  " + b;
            std::string steps;
            for (const std::string& s : log.steps) steps += "\n    " + s;
            ADD_FAILURE() << "seed " << seed << ":" << all << "\n  " << w.describe() << ", steps:" << steps
                          << "\n  replay: FORM_WORLD_SEED=" << seed;
        }
        for (std::string kind : broken) {
            kind = kind.substr(0, kind.find(':'));
            std::replace_if(kind.begin(), kind.end(), [](char c) { return c >= '0' && c <= '9'; }, '#');
            ++kinds[kind];
        }
    }
    std::string tally;
    for (const auto& [kind, n] : kinds) tally += "\n  " + std::to_string(n) + " x " + kind;
    std::cout << count << " worlds, " << texts << " texts entered, " << saves << " saves, " << unsaved << " rounds that saved nothing\n";
    EXPECT_EQ(failures, 0) << "of " << count << " worlds:" << tally;
}

} // namespace
