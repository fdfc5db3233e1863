// projgen: random projects of every product and every output the configurator makes from them
// without windows (bank files, job file, description files, table files loaded and saved again by the
// editors, ParGen.xml through the settings model), hashed into a manifest. Two builds of it at two
// revisions must give the same manifest; scripts/compare-outputs runs that.
//
//   projgen --out DIR [--seeds FIRST:COUNT] [--products 0,4,...] [--files]
//
// DIR/MANIFEST: one line "sha256 seed/product/name" per output, sorted. --files also writes each output
// to DIR/seed/product/name. Messages name the project folder as "$PROJECT".
#include "compiler/build.h"
#include "compiler/job_file.h"
#include "descriptions/eds_writer.h"
#include "descriptions/gsd_writer.h"
#include "descriptions/gsdml_file_name.h"
#include "descriptions/gsdml_writer.h"
#include "descriptions/snmp_mib.h"
#include "editors/can/byte_map.h"
#include "editors/can/can_frames_table.h"
#include "editors/canopen/canopen_tables.h"
#include "editors/devicenet/def_offset.h"
#include "editors/devicenet/dnet_net_table.h"
#include "editors/dmx/dmx_default_values_table.h"
#include "editors/mbus/meter_bus.h"
#include "editors/modbus/set_access_table.h"
#include "editors/modbus/tcp_set_access_table.h"
#include "editors/pgn/pgn_tables.h"
#include "editors/snmp/snmp_trap_table.h"
#include "settings/pargen_checks.h"
#include "settings/pargen_model.h"
#include "settings/project_counts.h"
#include "shell/main_layout.h"
#include "tables/snmp_trap.h"
#include "tools/projgen/generator.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

using namespace projgen;

// Records every box; answers every question No and every file dialog with Cancel.
class RecordingUi : public platform::Ui {
public:
    // Must be set before the first box opens, since message() and ask() write through it.
    // runProject points it at Run::log, so boxes and the run's own notes share one list in the
    // order they happen.
    QStringList* log = nullptr;
    void message(platform::BoxIcon icon, const QString& text, const QString&) override
    {
        *log << QStringLiteral("box %1: %2").arg(int(icon)).arg(text);
    }
    // withCancel is logged as 1 or 0. The text goes in with the last arg(), so a percent marker
    // inside it is not taken for a place to fill.
    platform::Answer ask(platform::BoxIcon icon, const QString& text, bool withCancel, const QString&) override
    {
        *log << QStringLiteral("ask %1 %2: %3").arg(int(icon)).arg(withCancel).arg(text);
        return platform::Answer::No;
    }
    QString openFile(const platform::FileDialogRequest&) override { return {}; }
    QString saveFile(const platform::FileDialogRequest&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
};

// A file that cannot be opened gives the bytes "<missing>", which are hashed like any other
// output. An absent file and an empty one therefore get different digests.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

using Outputs = std::map<QString, QByteArray>;

// One product's project on its way through the steps: each step adds lines to log and entries to
// out. The key in out is the output's name, so a second write under the same name replaces the
// first.
struct Run {
    int product;
    QString project;  // the project folder
    QStringList log;
    Outputs out;

    // Works on its own copy of the text. Without it the log would hold the absolute folder, and
    // its digest would change with the place of DIR.
    QString clean(QString text) const { return text.replace(project, QStringLiteral("$PROJECT")); }
    void note(const QString& text) { log << clean(text); }
    // A std::exception from f becomes a log line and the run goes on with the next step. What f
    // put into log and out before the throw stays there, and the rest of f is skipped.
    template <class F>
    void guarded(const QString& what, F&& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            note(what + QStringLiteral(" threw: ") + QString::fromUtf8(e.what()));
        }
    }
};

// The file list is logged before the write, so it is in the log even if Write_Banks throws. The
// outputs are read back from disk, so the digests cover the bytes that were stored and not the
// ones in memory.
void buildBanks(Run& run, const products::ProjectFiles& files)
{
    run.guarded(QStringLiteral("Build_Banks"), [&] {
        const compiler::Banks banks = compiler::Build_Banks(run.product, files);
        QStringList names;
        for (const compiler::BankFile& f : banks.files) names << f.name;
        run.note(QStringLiteral("banks: ") + names.join(u' '));
        compiler::Write_Banks(run.project, banks);
        for (const compiler::BankFile& f : banks.files)
            run.out[QStringLiteral("bin/") + f.name] = readAll(compiler::bankPath(run.project, f.name));
    });
}

// Draws its options from the generator that has already made the project files. The order of the
// draws is part of the result: another draw here or in generateProject, or two lines swapped, can
// give other options for the same seed.
void buildJob(Run& run, const products::ProjectFiles& files, Random& r)
{
    compiler::UpdateOptions o;
    o.ipAddress = QStringLiteral("127.0.0.%1").arg(1 + r.below(250));
    o.firmware = r.chance(70);
    o.readFirmware = r.chance(50);
    o.configuration = r.chance(70);
    o.readConfiguration = r.chance(50);
    // If this throws, mapType265 keeps the value UpdateOptions gave it and the update is still
    // planned, with the exception in the log.
    run.guarded(QStringLiteral("Get_Map_Type_265"), [&] {
        if (compiler::needsMapType(run.product)) o.mapType265 = compiler::Get_Map_Type_265(run.product, files.FileName_ParGen);
    });
    const compiler::UpdateTarget t{run.product, QString::fromUtf8(products::product(run.product).SW_Code), QStringLiteral("EXE"),
                                   QStringLiteral("MASTER"), QStringLiteral("PROJECT")};
    const compiler::UpdateLaunch launch = compiler::planUpdate(t, o);
    // The four texts go in with one arg() call, which fills the markers in one pass. With chained
    // calls a %2 inside a path or an argument would be filled by the next value.
    run.note(QStringLiteral("update: %1 [%2] %3 map %4").arg(launch.program, launch.arguments.join(u'|'), launch.jobPath, QString::number(o.mapType265)));
    if (launch.jobFile) run.out[QStringLiteral("Ferrolift.xml")] = *launch.jobFile;
}

// Makes the description files whose step the product's layout has. GSDML and EDS are written to
// the same scratch path, and each is read back before the next writer runs; GSD and MIB come as
// bytes and need no file.
void buildDescriptions(Run& run, const products::ProjectFiles& files)
{
    const shell::MainLayout layout = shell::mainLayout(run.product);
    const QString path = run.project + QStringLiteral("/description");
    if (layout.find(shell::Step::PROFINET_XML))
        run.guarded(QStringLiteral("GSDML"), [&] {
            if (descriptions::writeGsdml(run.product, files, path)) run.out[QStringLiteral("gsdml.xml")] = readAll(path);
            else run.note(QStringLiteral("no GSDML writer"));
        });
    if (layout.find(shell::Step::CANopen_EDS))
        run.guarded(QStringLiteral("EDS"), [&] {
            // The time is a constant, so the clock cannot change the output between runs through
            // it.
            descriptions::Write_EDS_File(run.product, files, path, QDateTime(QDate(2026, 1, 2), QTime(13, 4)));
            run.out[QStringLiteral("file.eds")] = readAll(path);
        });
    if (layout.find(shell::Step::PROFIBUS_GSD))
        run.guarded(QStringLiteral("GSD"), [&] {
            const descriptions::GsdLengths l = descriptions::gsdLengths(run.product, files.FileName_ParGen);
            if (const auto refused = descriptions::gsdLengthsRefused(l)) run.note(QStringLiteral("GSD refused: ") + *refused);
            else run.out[QStringLiteral("file.gsd")] = descriptions::gsdDocument(run.product, l, descriptions::GsdMaker::build());
        });
    if (layout.find(shell::Step::SNMP_MIB))
        run.guarded(QStringLiteral("MIB"), [&] {
            run.out[QStringLiteral("file.mib")] = descriptions::mibText(descriptions::Load_MIB_Objects(run.product, files), descriptions::mibIdentity());
        });
    // Reached after a step that threw as well, since guarded() swallows the exception. Removing a
    // file that is not there just returns false.
    QFile::remove(path);
}

// ParGen.xml loaded and written back through the settings model, and the window's checks on it.
void roundTripParGen(Run& run, const state::AppState& state)
{
    const tables::ParGenFile file = tables::ParGenFile::load(state.files.FileName_ParGen);
    if (file.failed()) {
        run.note(QStringLiteral("ParGen.xml not loaded: ") + file.result.message);
        return;
    }
    const settings::ControlValues controls = settings::loadControls(run.product, file);
    // Saved beside the project's ParGen.xml, not over it, because the table editors still work on
    // the project's own files afterwards.
    const QString saved = run.project + QStringLiteral("/ParGen.saved");
    QString error;
    if (settings::saveParGen(saved, run.product, settings::keyTexts(run.product, controls), &error))
        run.out[QStringLiteral("ParGen.saved.xml")] = readAll(saved);
    else
        run.note(QStringLiteral("ParGen.xml not saved: ") + error);
    QFile::remove(saved);
    settings::CheckInputs in;
    // A control the model did not fill reads as an empty text. The lambda refers to the local
    // controls, so it must not be called after this function returns.
    in.read = [&](const std::string& c) {
        const auto it = controls.find(c);
        return it == controls.end() ? QString() : it->second;
    };
    in.visible = [](const std::string&) { return true; };
    const settings::CountResult modbus = settings::Read_Number_Modbus_Polls(run.product, state.files);
    const settings::CountResult can = settings::Read_Number_CAN_Polls(run.product, state.files);
    in.Num_Modbus_Polls = modbus.value;
    in.Num_CAN_Polls = can.value;
    run.note(QStringLiteral("counts: %1 %2 %3 %4").arg(QString::number(modbus.value), modbus.error, QString::number(can.value), can.error));
    const settings::CountResult mbus = settings::Calcolate_Byte_Used_in_MBus_Configuration(state.files.FileName_M_Bus);
    run.note(QStringLiteral("mbus bytes: %1 %2").arg(QString::number(mbus.value), mbus.error));
    if (const auto f = settings::checkSettings(run.product, in))
        run.note(QStringLiteral("settings check: ") + settings::failureMessage(*f, state.Lang_Strings));
}

// One editor to run. name labels its log lines and its tables/ output, so it must differ from the
// other entries' names. make builds a new editor on the state it is given.
struct GridFile {
    const char* name;
    std::function<std::unique_ptr<editors::TableEditor>(state::AppState&)> make;
};

// The arguments are copied into the returned function and the state is added as the last one: with
// PgnEditor and PgnTable::J1939Send it later constructs PgnEditor(PgnTable::J1939Send, s).
template <class E, class... A>
std::function<std::unique_ptr<editors::TableEditor>(state::AppState&)> editor(A... args)
{
    return [=](state::AppState& s) { return std::make_unique<E>(args..., s); };
}

std::function<std::unique_ptr<editors::TableEditor>(state::AppState&)> plain(const editors::FileSpec& (*fileSpec)())
{
    return [fileSpec](state::AppState& s) { return std::make_unique<editors::TableEditor>(fileSpec(), s); };
}

// Each grid editor as its window makes it.
const std::vector<GridFile>& gridFiles()
{
    using namespace editors;
    using pgn::PgnTable;
    static const std::vector<GridFile> files = {
        {"CAN_Rec_Frames", plain(&can::receiveFramesFile)},
        {"CAN_Send_Frames", plain(&can::sendFramesFile)},
        {"SDO_Server_CANopen", [](state::AppState& s) -> std::unique_ptr<TableEditor> { return canopen::sdoServerEditor(s); }},
        {"SDO_Client_CANopen", [](state::AppState& s) -> std::unique_ptr<TableEditor> { return canopen::sdoClientEditor(s); }},
        {"PDO_CANopen", [](state::AppState& s) -> std::unique_ptr<TableEditor> { return canopen::pdoEditor(s); }},
        {"ReStart_CANopen", editor<canopen::RestartEditor>()},
        {"NodeGuard", plain(&canopen::nodeGuardFile)},
        {"DNETM_Net", plain(&devicenet::dnetNetFile)},
        {"DMX_Default_Values", plain(&dmx::dmxDefaultValuesFile)},
        {"ModbusM_SetAccess", editor<modbus::SetAccessEditor>()},
        {"ModbusTCPM_SetAccess", editor<modbus::TcpSetAccessEditor>()},
        {"J1939_Rec_Frames", editor<pgn::PgnEditor>(PgnTable::J1939Receive)},
        {"J1939_Send_Frames", editor<pgn::PgnEditor>(PgnTable::J1939Send)},
        {"NMEA_Rec_Frames", editor<pgn::PgnEditor>(PgnTable::NmeaReceive)},
        {"NMEA_Send_Frames", editor<pgn::PgnEditor>(PgnTable::NmeaSend)},
        {"SNMP_Trap", editor<snmp::SnmpTrapEditor>()},
    };
    return files;
}

// Runs in two parts. The saves of the grid editors go to a scratch file beside the project's
// tables; the other editors write over the project's own files, which are then read as outputs.
void roundTripTables(Run& run, state::AppState& state)
{
    for (const GridFile& g : gridFiles()) {
        run.guarded(QString::fromLatin1(g.name), [&] {
            std::unique_ptr<editors::TableEditor> e = g.make(state);
            // With no path there is nothing to load for this product: the entry leaves no log line
            // and no output.
            if (e->path().isEmpty()) return;
            e->show();
            run.note(QStringLiteral("%1 loaded: %2 %3").arg(QLatin1String(g.name)).arg(e->lastLoad().complete).arg(e->lastLoad().error));
            std::vector<const editors::TableModel*> models;
            for (int t = 0; t < e->tableCount(); ++t) models.push_back(&e->table(t));
            const QString saved = run.project + QStringLiteral("/table.saved");
            QString error;
            if (editors::saveTables(e->desc(), models, run.product, saved, &error))
                run.out[QStringLiteral("tables/%1.xml").arg(QLatin1String(g.name))] = readAll(saved);
            else
                run.note(QStringLiteral("not saved: ") + error);
            QFile::remove(saved);
            // The check follows the save and does not depend on its result, so a failed save and a
            // failed check can both be logged.
            if (const auto f = e->check()) run.note(QStringLiteral("check %1 %2 %3: %4").arg(f->table).arg(f->row).arg(f->column).arg(f->message));
        });
    }
    // The editors that save in place come last, each after the others' files are read.
    const auto inPlace = [&](const char* name, const QString& path, const std::function<void()>& f) {
        if (path.isEmpty()) return;
        run.guarded(QString::fromLatin1(name), f);
        // Read outside guarded(), so the file is recorded in whatever state the editor left it,
        // also after a throw.
        run.out[QStringLiteral("tables/%1.xml").arg(QLatin1String(name))] = readAll(path);
    };
    // direction and name are copied into captures of their own because some compilers do not let a
    // lambda capture a structured binding directly.
    for (auto [name, direction, path] : {std::tuple{"CAN_Rec_Info", editors::can::MapDirection::Receive, state.files.FileName_CAN_Rec_Info},
                                         std::tuple{"CAN_Send_Info", editors::can::MapDirection::Send, state.files.FileName_CAN_Send_Info}})
        inPlace(name, path, [&, direction = direction, name = name] {
            editors::can::ByteMap map(state, direction);
            // A load error or a duplicate is logged and does not stop the save, so the output also
            // shows what the map writes after such input.
            if (const auto error = map.load()) run.note(QStringLiteral("%1: %2").arg(QLatin1String(name), *error));
            if (const auto d = map.duplicate()) run.note(*d);
            QString error;
            if (!map.save(&error)) run.note(QStringLiteral("not saved: ") + error);
        });
    inPlace("DNETM_DefOff", state.files.FileName_DNETM_DefOff, [&] {
        editors::devicenet::DefOffset d(state);
        d.load();
        run.note(QStringLiteral("DefOffset saved: %1").arg(d.save()));
    });
    inPlace("M_Bus", state.files.FileName_M_Bus, [&] {
        editors::mbus::MeterBus m(state);
        m.load();
        // ok() is called only after a good load, and a failed one logs 0 in its place. The call
        // sits inside the log line, so it goes away with it.
        run.note(QStringLiteral("MeterBus %1 %2 ok: %3").arg(QString::number(m.loadFailed()), m.byteLabel(), QString::number(m.loadFailed() ? false : m.ok())));
        // ParGen.xml as it stands after ok(), kept apart from ParGen.saved.xml of the earlier
        // step. A throw above leaves this entry out.
        run.out[QStringLiteral("tables/ParGen.after_M_Bus.xml")] = readAll(state.files.FileName_ParGen);
    });
}

// What the product table and the tables keyed by product say, once per product.
QByteArray productFacts(int p)
{
    QString s;
    QTextStream t(&s);
    const shell::MainLayout l = shell::mainLayout(p);
    t << "caption " << shell::mainCaption(p) << "|\nlast row " << l.lastRow << " scan " << l.scanDecode << " link " << l.link
      << " oem link " << l.oemLink << " gating " << int(l.gating) << " client " << l.clientHeight() << '\n';
    for (const shell::Placement& b : l.buttons) {
        const auto form = shell::stepForm(b.step, p);
        t << "step " << int(b.step) << " row " << b.row << " left " << b.left << " form " << (form ? int(*form) : -1) << '\n';
    }
    t << "xml code " << shell::Get_XML_Code_Dev(p) << " web " << shell::productWebPage(p, "MAKER", "OEM") << '\n';
    t << "agent " << products::isSnmpAgent(p) << " oem " << products::isOem(p) << " tunnel " << products::hasTunnelPort(p) << " map "
      << int(products::snmpMapType(p)) << " title " << products::titlePointSize(p) << " needs map " << compiler::needsMapType(p)
      << " snmp write rows " << tables::snmp_trap::hasWriteRows(p) << '\n';
    t << "gsdml prefix " << descriptions::gsdmlFilePrefix(p) << '\n';
    t << "version " << settings::versionOf(p) << '\n';
    for (const settings::KeySpec& k : settings::productKeys(p))
        t << "key " << QString::fromStdString(k.key) << ' ' << QString::fromStdString(k.control) << ' ' << int(k.form) << " ["
          << k.missing << "] [" << k.noFile << "] " << k.fromFile << ' ' << k.hot << '\n';
    // The stream can hold text back in its buffer, so s is sure to be complete only after this.
    t.flush();
    return s.toUtf8();
}

// Runs one project from an empty folder to its finished outputs. The same folder serves every
// project, so it is wiped first; a file that generateProject leaves out must not be found from the
// run before.
Outputs runProject(uint64_t seed, int product, const QString& project)
{
    QDir(project).removeRecursively();
    QDir().mkpath(project);
    Run run{product, QDir(project).absolutePath(), {}, {}};
    RecordingUi ui;
    ui.log = &run.log;
    state::AppState state(product, ui);
    state.Project_Path = run.project;
    state.Set_Files();
    // Mixes seed and product, so the products of one seed get different files: seed 2 and product
    // 3 give 2 * 1000003 + 3 = 2000009.
    Random r(seed * 1000003ull + uint64_t(product));
    generateProject(product, state.files, r);
    // The steps that read the project come before roundTripTables, whose last editors write over
    // its files. In another order the banks and descriptions would be made from edited tables.
    buildBanks(run, state.files);
    buildJob(run, state.files, r);
    buildDescriptions(run, state.files);
    roundTripParGen(run, state);
    roundTripTables(run, state);
    // Lines from RecordingUi enter the log with the folder still in them. Lines from note() are
    // already done, and a second pass leaves them as they are.
    for (QString& line : run.log) line = run.clean(line);
    run.out[QStringLiteral("log.txt")] = run.log.join(u'\n').toUtf8() + '\n';
    return std::move(run.out);
}

int usage()
{
    std::fprintf(stderr, "usage: projgen --out DIR [--seeds FIRST:COUNT] [--products 0,4,...] [--files]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString outDir;
    uint64_t first = 1, count = 10;
    std::vector<int> products;
    bool files = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--out" && i + 1 < args.size()) outDir = args[++i];
        else if (a == "--seeds" && i + 1 < args.size()) {
            const QStringList parts = args[++i].split(u':');
            if (parts.size() != 2) return usage();
            // 5:3 means first 5 and count 3, so seeds 5, 6 and 7 are run.
            first = parts[0].toULongLong();
            count = parts[1].toULongLong();
        } else if (a == "--products" && i + 1 < args.size()) {
            for (const QString& p : args[++i].split(u',')) products.push_back(p.toInt());
        } else if (a == "--files") files = true;
        else return usage();
    }
    if (outDir.isEmpty()) return usage();
    if (products.empty())
        for (const products::ProductRow& row : products::productTable()) products.push_back(row.index);
    QDir().mkpath(outDir);
    const QString work = outDir + QStringLiteral("/work");
    QStringList manifest;
    // Adds the digest line for an output and, with --files, its bytes under DIR. The names contain
    // slashes, so the folders are made first.
    const auto record = [&](const QString& name, const QByteArray& bytes) {
        manifest << QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + u' ' + name;
        if (!files) return;
        const QString path = outDir + u'/' + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    };
    // These facts depend on the product alone, so they are recorded once and not for each seed.
    for (int p : products) record(QStringLiteral("facts/%1.txt").arg(p), productFacts(p));
    size_t outputs = 0;
    for (uint64_t seed = first; seed < first + count; ++seed)
        for (int p : products)
            for (const auto& [name, bytes] : runProject(seed, p, work + QStringLiteral("/project"))) {
                record(QStringLiteral("%1/%2/%3").arg(seed).arg(p).arg(name), bytes);
                ++outputs;
            }
    QDir(work).removeRecursively();
    // The digest leads each line, so this sorts by digest. It makes the manifest independent of
    // the order in which products were named.
    manifest.sort();
    QFile m(outDir + QStringLiteral("/MANIFEST"));
    if (!m.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    m.write(manifest.join(u'\n').toUtf8() + '\n');
    // The facts files are in the manifest but not in this count of outputs.
    std::printf("%zu projects, %zu outputs\n", size_t(count) * products.size(), outputs);
    return 0;
}
