// Every table editor window opened (FormShow of the shown window) on its largest table, against the
// floor of the same reading: the project folder settled and the files parsed by the one loader, as every
// reader of a project reads them, and every attribute of every row taken as a QString into a plain table
// model. One after the other in every iteration; the "ratio" counter
// is the figure that must stay at 1.5 or below. The files hold texts as a project's do: checks mostly
// "Y", a list's item over several rows, numbers that differ. BM_LoadOverBareParse gives the loader's
// own cost (its well-formedness check) over pugixml reading the same files alone.
#include "bench/support/bare_dialog.h"
#include "bench/support/plain_model.h"
#include "editors/can/can_frames_table.h"
#include "editors/canopen/canopen_tables.h"
#include "editors/devicenet/dnet_net_table.h"
#include "editors/dmx/dmx_default_values_table.h"
#include "editors/modbus/set_access_table.h"
#include "editors/modbus/tcp_set_access_table.h"
#include "editors/pgn/pgn_tables.h"
#include "editors/snmp/snmp_trap_table.h"
#include "editors/ui/can/tf_info.h"
#include "editors/ui/can/tfcan_frames.h"
#include "editors/ui/canopen/canopen_windows.h"
#include "editors/ui/devicenet/tfdefoffset.h"
#include "editors/ui/devicenet/tfdnet.h"
#include "editors/ui/dmx/tfdmxdefval.h"
#include "editors/ui/modbus/tf_set_access.h"
#include "editors/ui/modbus/tf_tcp_set_access.h"
#include "editors/ui/pgn/tf_pgn_frames.h"
#include "editors/ui/snmp/tf_snmp_trap_access.h"
#include "products/project_files.h"
#include "tables/can_frames.h"
#include "tables/can_info.h"
#include "tables/canopen.h"
#include "tables/dmx_default_values.h"
#include "tables/dnetm_defoff.h"
#include "tables/dnetm_net.h"
#include "tables/pgn_frames.h"
#include "tables/set_access.h"
#include "tables/snmp_trap.h"
#include "tables/tcp_set_access.h"
#include "tables/table_file.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// One table file of the editor's: its schema, the grid description where the editor is a grid (the
// cells' kinds), and whether its groups lie under each element of the root (DNETM_DefOff.xml).
struct FileOf {
    const tables::Schema& (*schema)();
    const editors::FileSpec& (*grid)() = nullptr;
    bool underEachSlave = false;
};

struct EditorCase {
    const char* name;
    int product;
    std::vector<FileOf> files;
    std::function<std::unique_ptr<QDialog>(state::AppState&)> make;
    std::function<void(QDialog&)> formShow;
    int largest;  // the rows of its largest table (of each slave's groups: the slaves, 24 bytes each)
};

template <class Window>
EditorCase editorCase(const char* name, int product, std::vector<FileOf> files, int largest)
{
    return {name, product, std::move(files), [](state::AppState& s) { return std::make_unique<Window>(s); },
            [](QDialog& w) { static_cast<Window&>(w).FormShow(); }, largest};
}

// A plausible text for a cell, as a project's files hold them: a check column mostly "Y", a list
// column one item for several rows, every other cell a number of its row.
QByteArray cellText(const editors::ColumnSpec* column, int row, int attribute)
{
    if (column && column->kind == editors::CellKind::Check) return row % 4 == 3 ? "N" : "Y";
    if (column && column->kind == editors::CellKind::List && !column->items.isEmpty())
        return column->items[(row / 8) % column->items.size()].toUtf8();
    return QByteArray::number(row * 7 + attribute);
}

const editors::ColumnSpec* columnOf(const editors::TableSpec* grid, const char* attribute)
{
    if (grid)
        for (const editors::ColumnSpec& c : grid->columns)
            if (c.attribute && std::strcmp(c.attribute, attribute) == 0) return &c;
    return nullptr;
}

QByteArray groupRows(const tables::Group& g, const editors::TableSpec* grid, int product, int rows)
{
    QByteArray x;
    for (int r = 0; r < rows; ++r) {
        x += QByteArray("<") + g.rowElement;
        int a = 0;
        for (const tables::Attribute& attr : g.attributes)
            if (attr.inFile(product))
                x += QByteArray(" ") + attr.name + "=\"" + cellText(columnOf(grid, attr.name), r, a++) + "\"";
        x += "/>";
    }
    return x;
}

QByteArray groups(const FileOf& f, int product, int rows)
{
    const tables::Schema& s = f.schema();
    QByteArray x;
    for (size_t i = 0; i < s.groups.size(); ++i) {
        const tables::Group& g = s.groups[i];
        if (g.element) x += QByteArray("<") + g.element + ">";
        x += groupRows(g, f.grid ? &f.grid().tables[i] : nullptr, product, rows);
        if (g.element) x += QByteArray("</") + g.element + ">";
    }
    return x;
}

QByteArray fileText(const FileOf& f, int product, int rows)
{
    const tables::Schema& s = f.schema();
    QByteArray body;
    if (f.underEachSlave) {
        // `rows` slaves, each with as many bytes in and out, 24 at the most.
        for (int slave = 0; slave < rows; ++slave)
            body += QByteArray("<") + tables::dnetm_defoff::Slave + ">" + groups(f, product, std::min(rows, 24)) + "</" +
                    tables::dnetm_defoff::Slave + ">";
    } else {
        body = groups(f, product, rows);
    }
    return QByteArray("<") + s.root + ">" + body + "</" + s.root + "><!--SW_VERSION = " + s.version(product).toUtf8() + "-->";
}

// The floor: the files read as every reader of a project reads them (the project folder settled, then
// each file through the loader), and every attribute of every row (under every slave) into the plain
// model of its group.
class PlainLoad {
public:
    PlainLoad(const EditorCase& c, const QString& project, const products::ProjectFiles& files, int rows) : project_(project)
    {
        for (const FileOf& f : c.files) {
            paths_.push_back(files.*(f.schema().path));
            underEachSlave_.push_back(f.underEachSlave);
            std::vector<std::unique_ptr<PlainModel>> models;
            for (const tables::Group& g : f.schema().groups)
                models.push_back(std::make_unique<PlainModel>(rows * (f.underEachSlave ? 24 : 1), int(g.attributes.size()) + 1));
            models_.push_back(std::move(models));
            schemas_.push_back(&f.schema());
        }
    }
    void operator()()
    {
        bench_support::settleProjectFolder(project_);
        for (size_t i = 0; i < paths_.size(); ++i) {
            pugi::xml_document doc;
            const pugi::xml_node root = parseFile(paths_[i], doc);
            for (size_t g = 0; g < models_[i].size(); ++g) {
                std::vector<pugi::xml_node> rows;
                const auto take = [&](pugi::xml_node parent) {
                    for (pugi::xml_node row : tables::holder(parent, schemas_[i]->groups[g]).children()) rows.push_back(row);
                };
                if (underEachSlave_[i])
                    for (pugi::xml_node slave : root.children()) take(slave);
                else
                    take(root);
                models_[i][g]->fillRows(rows);
            }
        }
    }

private:
    QString project_;
    std::vector<QString> paths_;
    std::vector<bool> underEachSlave_;
    std::vector<const tables::Schema*> schemas_;
    std::vector<std::vector<std::unique_ptr<PlainModel>>> models_;
};

namespace co = tables::canopen;
using namespace editors;

const std::vector<EditorCase>& cases()
{
    static const std::vector<EditorCase> all = {
        editorCase<modbus::TFSetAccess>("modbus_polls", 3004, {{tables::set_access::schema, modbus::setAccessFile}}, 512),
        editorCase<modbus::TFModbus_TCP_Master_Set_Access>("modbus_tcp_polls", 11, {{tables::tcp_set_access::schema, modbus::tcpSetAccessFile}},
                                                           tables::tcp_set_access::kRows),
        editorCase<can::TFCAN_Rec_Frames>("can_receive_frames", 0, {{tables::can_frames::receiveSchema, can::receiveFramesFile}},
                                          tables::can_frames::kRows),
        editorCase<can::TFCAN_Send_Frame>("can_send_frames", 0, {{tables::can_frames::sendSchema, can::sendFramesFile}}, tables::can_frames::kRows),
        editorCase<can::TF_Rec_Info>("can_receive_info", 0,
                                     {{tables::can_frames::receiveSchema, can::receiveFramesFile}, {tables::can_info::receiveSchema}},
                                     tables::can_frames::kRows),
        editorCase<can::TF_Sen_Info>("can_send_info", 0, {{tables::can_frames::sendSchema, can::sendFramesFile}, {tables::can_info::sendSchema}},
                                     tables::can_frames::kRows),
        editorCase<canopen::TFSet_SDO_Server_Access>("canopen_sdo_server", 8, {{co::sdoServer, canopen::sdoServerFile}}, co::kSdoServerRows),
        editorCase<canopen::TFSet_SDO_Client_Access>("canopen_sdo_client", 8, {{co::sdoClient, canopen::sdoClientFile}}, co::kSdoClientRows),
        editorCase<canopen::TFSet_PDO_Access>("canopen_pdo", 8, {{co::pdo, canopen::pdoFile}}, co::kPdoRows),
        editorCase<canopen::TFReStart_Devices>("canopen_restart", 8, {{co::restart, canopen::restartFile}}, co::kRestartRows),
        editorCase<canopen::TFNodeGuard>("canopen_node_guard", 8, {{co::nodeGuard, canopen::nodeGuardFile}}, co::kNodeGuardRows),
        editorCase<devicenet::TFDNet>("devicenet_slaves", 1, {{tables::dnetm_net::schema, devicenet::dnetNetFile}}, tables::dnetm_net::kMaxSlaves),
        editorCase<devicenet::TFDefOffset>("devicenet_offsets", 1,
                                           {{tables::dnetm_net::schema}, {tables::dnetm_defoff::schema, nullptr, true}},
                                           tables::dnetm_net::kMaxSlaves),
        editorCase<dmx::TFDMXDefVal>("dmx_default_values", 22, {{tables::dmx_default_values::schema, dmx::dmxDefaultValuesFile}},
                                     tables::dmx_default_values::kChannels),
        editorCase<pgn::TFReceiveJ1939>("j1939_receive", 6, {{tables::pgn::j1939Receive, pgn::j1939ReceiveFile}}, tables::pgn::kMaxRows),
        editorCase<pgn::TFTransmitJ1939>("j1939_send", 6, {{tables::pgn::j1939Send, pgn::j1939SendFile}}, tables::pgn::kMaxRows),
        editorCase<pgn::TFReceiveNMEA>("nmea_receive", 7, {{tables::pgn::nmeaReceive, pgn::nmeaReceiveFile}}, tables::pgn::kMaxRows),
        editorCase<pgn::TFTransmitNMEA>("nmea_send", 7, {{tables::pgn::nmeaSend, pgn::nmeaSendFile}}, tables::pgn::kMaxRows),
        editorCase<snmp::TFSNMP_Trap_Access>("snmp_objects", 30, {{tables::snmp_trap::schema, snmp::snmpTrapFile}}, tables::snmp_trap::kRows),
    };
    return all;
}

void formShowOverPlainLoad(benchmark::State& state, const EditorCase& c, int rows)
{
    testing_support::TempProject project(c.product);
    for (const FileOf& f : c.files)
        common::writeFileAtomic(project.state.files.*(f.schema().path), fileText(f, c.product, rows));
    const std::unique_ptr<QDialog> window = c.make(project.state);
    PlainLoad plain(c, project.state.Project_Path, project.state.files, rows);
    window->show();
    QCoreApplication::processEvents();
    const WindowAndBare sums = timeWindowAndBare(
        state, [&] { return elapsedNs([&] { c.formShow(*window); }); }, [&] { return elapsedNs([&] { plain(); }); });
    state.counters["ratio"] = double(sums.window) / double(sums.bare);
    if (!project.ui.shown.empty()) state.SkipWithError(project.ui.texts().join(" / ").toStdString().c_str());
    window->hide();
}

// The loader's own figure: the case's files read by the one loader (well-formedness checked, blank
// layout dropped) against pugixml reading them alone.
void loadOverBareParse(benchmark::State& state, const EditorCase& c, int rows)
{
    testing_support::TempProject project(c.product);
    QStringList paths;
    for (const FileOf& f : c.files) {
        paths << project.state.files.*(f.schema().path);
        common::writeFileAtomic(paths.back(), fileText(f, c.product, rows));
    }
    const auto readAll = [&](pugi::xml_node (*read)(const QString&, pugi::xml_document&)) {
        return elapsedNs([&] {
            for (const QString& path : paths) {
                pugi::xml_document doc;
                benchmark::DoNotOptimize(read(path, doc));
            }
        });
    };
    const WindowAndBare sums = timeWindowAndBare(state, [&] { return readAll(parseFile); }, [&] { return readAll(parseFileBare); });
    state.counters["ratio"] = double(sums.window) / double(sums.bare);
}

[[maybe_unused]] const bool registered = [] {
    for (const EditorCase& c : cases())
        benchmark::RegisterBenchmark((std::string("BM_FormShowOverPlainLoad/") + c.name + "/" + std::to_string(c.largest)).c_str(),
                                     [&c](benchmark::State& s) { formShowOverPlainLoad(s, c, c.largest); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    for (const EditorCase& c : cases())
        benchmark::RegisterBenchmark((std::string("BM_LoadOverBareParse/") + c.name + "/" + std::to_string(c.largest)).c_str(),
                                     [&c](benchmark::State& s) { loadOverBareParse(s, c, c.largest); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
