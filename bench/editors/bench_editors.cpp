// Loading and showing a full Modbus poll table against parsing the file with pugixml and filling a
// plain table model with the same texts; creating the window at growing row counts; opening a full
// Modbus TCP poll table (480 + 480 rows) against a plain pugixml load of the same file.
#include "common/file.h"
#include "editors/modbus/tcp_set_access_table.h"
#include "editors/ui/modbus/tf_set_access.h"
#include "tests/support/scripted_ui.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace {

using namespace editors;
using namespace editors::modbus;

const char* const kReadAttrs[] = {"Enable", "Slave_ID", "Type", "Address", "NPoint", "PollTime", "MaxError",
                                  "Position", "Bit", "Swap", "Swap_Word", "Mnemonic"};
const char* const kWriteAttrs[] = {"Enable", "Slave_ID", "Type", "Address", "NPoint", "PollTime", "OnChange",
                                   "MaxError", "Position", "Bit", "Swap", "Swap_Word", "Force_F16", "Mnemonic"};

QByteArray fullPollFile()
{
    QByteArray x = "<EtherNetIP_to_Modbus><Modbus_Read>";
    for (int i = 0; i < 512; ++i)
        x += "<row Enable=\"Y\" Slave_ID=\"" + QByteArray::number(i % 247 + 1) +
             "\" Type=\"Holding Register\" Address=\"" + QByteArray::number(i * 4) +
             "\" NPoint=\"1\" PollTime=\"100\" MaxError=\"3\" Position=\"" + QByteArray::number(i * 2) +
             "\" Bit=\"\" Swap=\"N\" Swap_Word=\"N\" Mnemonic=\"read poll " + QByteArray::number(i) + "\"/>";
    x += "</Modbus_Read><Modbus_Write>";
    for (int i = 0; i < 512; ++i)
        x += "<row Enable=\"Y\" Slave_ID=\"" + QByteArray::number(i % 247 + 1) +
             "\" Type=\"Coil Status\" Address=\"" + QByteArray::number(i) +
             "\" NPoint=\"8\" PollTime=\"0\" OnChange=\"Y\" MaxError=\"0\" Position=\"" + QByteArray::number(i) +
             "\" Bit=\"0\" Swap=\"N\" Swap_Word=\"N\" Force_F16=\"N\" Mnemonic=\"write poll " +
             QByteArray::number(i) + "\"/>";
    x += "</Modbus_Write></EtherNetIP_to_Modbus><!--SW_VERSION = 1.001-->";
    return x;
}

QByteArray fullTcpFile()
{
    QByteArray x = "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>";
    for (int i = 0; i < 480; ++i)
        x += "<row IP_Address=\"10.0.0." + QByteArray::number(i % 250 + 1) + "\" Port=\"502\" Slave_ID=\"1\" "
             "Type=\"Holding Register\" Address=\"" + QByteArray::number(i) + "\" NPoint=\"1\" PollTime=\"100\" "
             "MaxError=\"3\" Position=\"" + QByteArray::number(i) + "\" Bit=\"\" Swap=\"N\" Swap_Word=\"N\" "
             "Mnemonic=\"read " + QByteArray::number(i) + "\"/>";
    x += "</Modbus_Read><Modbus_Write>";
    for (int i = 0; i < 480; ++i)
        x += "<row IP_Address=\"10.0.1." + QByteArray::number(i % 250 + 1) + "\" Port=\"502\" Slave_ID=\"1\" "
             "Type=\"Coil Status\" Address=\"" + QByteArray::number(i) + "\" NPoint=\"8\" PollTime=\"0\" "
             "OnChange=\"Y\" MaxError=\"0\" Position=\"" + QByteArray::number(i) + "\" Bit=\"0\" Swap=\"N\" "
             "Swap_Word=\"N\" Force_F16=\"N\" Mnemonic=\"write " + QByteArray::number(i) + "\"/>";
    return x + "</Modbus_Write></PROFINET_Master_to_Modbus_TCP_Master><!--SW_VERSION = 1.205-->";
}

struct Fixture {
    Fixture(int product, QString shell::ProjectFiles::*file, const QByteArray& content) : state(product, ui)
    {
        state.Project_Path = dir.path();
        state.Set_Files();
        path = state.files.*file;
        common::writeFileAtomic(path, content);
    }
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    shell::AppState state;
    QString path;
};

Fixture& fixture()
{
    static Fixture f(3004, &shell::ProjectFiles::FileName_ModbusM_SetAccess, fullPollFile());
    return f;
}

Fixture& tcpFixture()
{
    static Fixture f(11, &shell::ProjectFiles::FileName_ModbusTCPM_SetAccess, fullTcpFile());
    return f;
}

// The yardstick: a table model that is only a vector of texts.
class PlainModel : public QAbstractTableModel {
public:
    PlainModel(int rows, int columns) : rows_(rows), columns_(columns), cells_(size_t(rows) * size_t(columns)) {}
    int rowCount(const QModelIndex& = {}) const override { return rows_; }
    int columnCount(const QModelIndex& = {}) const override { return columns_; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(cells_[size_t(i.row() * columns_ + i.column())]) : QVariant();
    }
    void fill(pugi::xml_node group, const char* const* attrs, int count)
    {
        beginResetModel();
        int r = 0;
        for (pugi::xml_node row : group.children()) {
            for (int c = 0; c < count; ++c)
                cells_[size_t(r * columns_ + c + 1)] = QString::fromUtf8(row.attribute(attrs[c]).value());
            if (++r == rows_) break;
        }
        endResetModel();
    }

private:
    int rows_, columns_;
    std::vector<QString> cells_;
};

void BM_PugixmlIntoPlainModel(benchmark::State& st)
{
    const QString path = fixture().state.files.FileName_ModbusM_SetAccess;
    PlainModel read(512, 14), write(512, 16);
    for (auto _ : st) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        pugi::xml_document doc;
        doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                        pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi);
        const pugi::xml_node root = doc.first_child();
        read.fill(root.child("Modbus_Read"), kReadAttrs, 12);
        write.fill(root.child("Modbus_Write"), kWriteAttrs, 14);
        benchmark::DoNotOptimize(read.rowCount());
    }
}
BENCHMARK(BM_PugixmlIntoPlainModel)->Unit(benchmark::kMicrosecond);

// The load without widgets: the editor's show on its models alone.
void BM_SetAccessEditorShow(benchmark::State& st)
{
    SetAccessEditor editor(fixture().state);
    for (auto _ : st) {
        editor.show();
        benchmark::DoNotOptimize(editor.table(kWriteTable).cell(512, W_Mnemonic));
    }
}
BENCHMARK(BM_SetAccessEditorShow)->Unit(benchmark::kMicrosecond);

// FormShow of the shown window: prepare both grids, byte budgets, Position lists, load the file.
void BM_SetAccessFormShow(benchmark::State& st)
{
    TFSetAccess w(fixture().state);
    w.show();
    QApplication::processEvents();
    for (auto _ : st) {
        w.FormShow();
        benchmark::DoNotOptimize(w.editor().table(kWriteTable).cell(512, W_Mnemonic));
    }
    if (w.editor().table(kWriteTable).cell(512, W_Mnemonic) != "write poll 511") st.SkipWithError("not loaded");
    w.hide();
}
BENCHMARK(BM_SetAccessFormShow)->Unit(benchmark::kMicrosecond);

// The same with the grid painted afterwards (for the record; painting covers only the visible rows).
void BM_SetAccessFormShowAndPaint(benchmark::State& st)
{
    TFSetAccess w(fixture().state);
    w.show();
    QApplication::processEvents();
    for (auto _ : st) {
        w.FormShow();
        w.ACG_Modbus_Read->viewport()->repaint();
    }
    w.hide();
}
BENCHMARK(BM_SetAccessFormShowAndPaint)->Unit(benchmark::kMicrosecond);

void BM_CreateSetAccessWindow(benchmark::State& st)
{
    for (auto _ : st) {
        TFSetAccess w(fixture().state);
        benchmark::DoNotOptimize(&w);
    }
}
BENCHMARK(BM_CreateSetAccessWindow)->Unit(benchmark::kMicrosecond);

// A grid over a table of N rows: the creation time must not grow with N.
void BM_CreateGrid(benchmark::State& st)
{
    static tables::Group group = tables::set_access::schema().groups[kReadTable];
    group.rows.fixed = int(st.range(0));
    for (auto _ : st) {
        TableModel model(group, setAccessFile().tables[kReadTable], fixture().state.Lang_Strings, 3004);
        EditorGrid grid(model, fixture().state);
        benchmark::DoNotOptimize(&grid);
    }
}
BENCHMARK(BM_CreateGrid)->Arg(64)->Arg(512)->Arg(4096)->Arg(32768)->Unit(benchmark::kMicrosecond);

// The yardstick: the file parsed and every attribute text taken as a QString.
void BM_PugixmlTcpModelLoad(benchmark::State& st)
{
    const QString path = tcpFixture().path;
    for (auto _ : st) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        pugi::xml_document doc;
        doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                        pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi);
        std::vector<QString> cells;
        cells.reserve(480 * 32);
        for (pugi::xml_node group : doc.first_child().children())
            for (pugi::xml_node row : group.children())
                for (pugi::xml_attribute a : row.attributes()) cells.push_back(QString::fromUtf8(a.value()));
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_PugixmlTcpModelLoad)->Unit(benchmark::kMicrosecond);

void BM_TcpSetAccessEditorShow(benchmark::State& st)
{
    TcpSetAccessEditor editor(tcpFixture().state);
    for (auto _ : st) {
        editor.show();
        benchmark::DoNotOptimize(editor.table(kTcpWriteTable).cell(480, TW_Mnemonic));
    }
    if (editor.table(kTcpWriteTable).cell(480, TW_Mnemonic) != "write 479") st.SkipWithError("not loaded");
}
BENCHMARK(BM_TcpSetAccessEditorShow)->Unit(benchmark::kMicrosecond);

} // namespace
