// Every table file survives load then save byte for byte, for every product whose project has it.
#include "editors/can/can_frames_table.h"
#include "editors/canopen/canopen_tables.h"
#include "editors/devicenet/dnet_net_table.h"
#include "editors/modbus/set_access_table.h"
#include "editors/pgn/pgn_tables.h"
#include "editors/modbus/tcp_set_access_table.h"
#include "editors/snmp/snmp_trap_table.h"

#include "tests/editors/editor_fixture.h"

namespace {

using namespace editors;
using editors_testing::Project;

struct TableFile {
    const char* name;
    const FileSpec& (*desc)();
};
const TableFile kFiles[] = {
    {"ModbusM_SetAccess", &modbus::setAccessFile},
    {"J1939_Rec_Frames", &pgn::j1939ReceiveFile},
    {"J1939_Send_Frames", &pgn::j1939SendFile},
    {"NMEA_Rec_Frames", &pgn::nmeaReceiveFile},
    {"NMEA_Send_Frames", &pgn::nmeaSendFile},
    {"CAN_Rec_Frames", &can::receiveFramesFile},
    {"CAN_Send_Frames", &can::sendFramesFile},
    {"SDO_Server_CANopen", &canopen::sdoServerFile},
    {"SDO_Client_CANopen", &canopen::sdoClientFile},
    {"PDO_CANopen", &canopen::pdoFile},
    {"NodeGuard", &canopen::nodeGuardFile},
    {"DNETM_Net", &devicenet::dnetNetFile},
    {"ModbusTCPM_SetAccess", &modbus::tcpSetAccessFile},
    {"SNMP_Trap", &snmp::snmpTrapFile},
};  // ReStart_CANopen.xml is always saved with its 127 rows

// Two rows per group with every attribute the product's file has, each set to a text of its own
// (with characters the writer must escape), in the saved form: no declaration, the comment last.
QByteArray fullFile(const tables::Schema& schema, int product)
{
    QByteArray xml = QByteArray("<") + schema.root + ">";
    for (const tables::Group& g : schema.groups) {
        if (!g.rowsFor.contains(product)) {
            xml += QByteArray("<") + g.element + "/>";  // a group kept empty for the product
            continue;
        }
        if (g.element) xml += QByteArray("<") + g.element + ">";
        for (int r = 1; r <= 2; ++r) {
            xml += QByteArray("<") + g.rowElement;
            for (const tables::Attribute& a : g.attributes)
                if (a.inFile(product)) xml += QByteArray(" ") + a.name + "=\"" + a.name + "&amp;&lt;" + QByteArray::number(r) + "\"";
            xml += "/>";
        }
        if (g.element) xml += QByteArray("</") + g.element + ">";
    }
    return xml + "</" + schema.root + "><!--SW_VERSION = " + schema.version(product).toUtf8() + "-->";
}

TEST(TableFiles, LoadThenSaveKeepsEveryByte)
{
    for (const TableFile& f : kFiles) {
        const FileSpec& desc = f.desc();
        for (const products::ProductRow& row : products::productTable()) {
            const int product = row.index;
            Project p(product);
            const QString path = p.state.files.*desc.schema->path;
            if (path.isEmpty()) continue;
            SCOPED_TRACE(std::string(f.name) + " for product " + std::to_string(product));
            const QByteArray original = fullFile(*desc.schema, product);
            p.write(path, original);
            TableEditor editor(desc, p.state);
            editor.show();
            ASSERT_TRUE(editor.lastLoad().complete) << editor.lastLoad().error.toStdString();
            std::vector<const TableModel*> models;
            for (int t = 0; t < editor.tableCount(); ++t) models.push_back(&editor.table(t));
            const QString saved = p.file("saved.xml");
            ASSERT_TRUE(saveTables(desc, models, product, saved));
            EXPECT_EQ(Project::read(saved), original);
        }
    }
}

} // namespace
