// Compiling the largest Modbus master project (1024 polls), the largest Modbus TCP master project
// (960 polls) and the largest J1939 project (product 6, both PGN tables full) against the floor of
// the same work: parsing their files through the loader and writing as many bytes into as many files.
#include "bench/support/project_files.h"

#include <benchmark/benchmark.h>

namespace {

// Puts generated parameter and table files into three projects and registers compile benchmarks
// for each. This type serves both Modbus projects: pollFile is a pointer to member that selects
// which file name of the project receives the polls, and measure() follows once both files are
// put. The accessor functions hold each project in a local static, built on first use and then
// shared by its figures. Registration happens while the namespace's constants are initialised, so
// it is complete before main() runs the benchmarks.
struct LargestProject : bench_support::CompileProject {
    LargestProject(int product, QString products::ProjectFiles::*pollFile, const QByteArray& parGen, const QByteArray& polls)
        : CompileProject(product)
    {
        put(state.files.FileName_ParGen, parGen);
        put(state.files.*pollFile, polls);
        measure();
    }
};

// Must stay above the registrations below: constants in one source file are initialised from top
// to bottom, so this text is ready even if project() is called while they run.
const QByteArray kSerialParGen =
"<Parametri_Generali><PROFINET_IP1>192</PROFINET_IP1><PROFINET_IP2>168</PROFINET_IP2>"
              "<PROFINET_IP3>0</PROFINET_IP3><PROFINET_IP4>5</PROFINET_IP4><PROFINET_SM1>255</PROFINET_SM1>"
              "<PROFINET_SM2>255</PROFINET_SM2><PROFINET_SM3>255</PROFINET_SM3><PROFINET_SM4>0</PROFINET_SM4>"
              "<PROFINET_EN_GAT>1</PROFINET_EN_GAT><PROFINET_GAT1>192</PROFINET_GAT1><PROFINET_GAT2>168</PROFINET_GAT2>"
              "<PROFINET_GAT3>0</PROFINET_GAT3><PROFINET_GAT4>1</PROFINET_GAT4><PROFINET_NAME_STA>station</PROFINET_NAME_STA>"
              "<MODBUS_MASTER_BAUDRATE>7</MODBUS_MASTER_BAUDRATE><MODBUS_MASTER_PARITY>0</MODBUS_MASTER_PARITY>"
              "<MODBUS_MASTER_STOPBITS>0</MODBUS_MASTER_STOPBITS><MODBUS_MASTER_TIMEOUT>1000</MODBUS_MASTER_TIMEOUT>"
              "<MODBUS_MASTER_CYCLICDELAY>100</MODBUS_MASTER_CYCLICDELAY><MODBUS_MASTER_NB_IN>1440</MODBUS_MASTER_NB_IN>"
              "<MODBUS_MASTER_NB_OUT>1440</MODBUS_MASTER_NB_OUT><MODBUS_MASTER_ENABLE_POLL>1</MODBUS_MASTER_ENABLE_POLL>"
              "</Parametri_Generali><!--SW_VERSION = 1.001-->";

// Makes 512 rows for one direction, so the two calls give 1024 polls. Slave_ID wraps after 247:
// row 246 has slave 247, and row 247 has slave 1, address 494 and position 988.
QByteArray serialRows(bool write)
{
    QByteArray out;
    // The arg() calls fill the markers in rising order, and %1 is replaced in both Slave_ID and
    // Mnemonic. For a read row %4 and %5 become empty; for a write row their texts bring their own
    // trailing space, which keeps the attributes apart.
    for (int i = 0; i < 512; ++i)
        out += QStringLiteral("<row Enable=\"Y\" Slave_ID=\"%1\" Type=\"Holding Register\" Address=\"%2\" NPoint=\"2\" "
                              "PollTime=\"500\" MaxError=\"3\" Position=\"%3\" Bit=\"0\" %4Swap=\"N\" Swap_Word=\"N\" %5"
                              "Mnemonic=\"%6 %1\"/>")
                   .arg(i % 247 + 1)
                   .arg(i * 2)
                   .arg(i * 4)
                   .arg(write ? "OnChange=\"Y\" " : "")
                   .arg(write ? "Force_F16=\"N\" " : "")
                   .arg(write ? "Write" : "Read")
                   .toUtf8();
    return out;
}

QByteArray tcpRows(bool write)
{
    QByteArray out;
    // Address and Position both advance by 2, so the last row has 958 for each. The mnemonic
    // reuses the slave number, so rows 0 and 247 are both named "Poll 1".
    for (int i = 0; i < 480; ++i)
        out += QStringLiteral("<row IP_Address=\"192.168.%1.%2\" Port=\"502\" Slave_ID=\"%3\" Type=\"Holding Register\" "
                              "Address=\"%4\" NPoint=\"1\" PollTime=\"500\" %5MaxError=\"3\" Position=\"%6\" Bit=\"0\" "
                              "Swap=\"N\" Swap_Word=\"N\" %7Mnemonic=\"Poll %3\"/>")
                   .arg(i / 250)
                   .arg(i % 250 + 1)
                   .arg(i % 247 + 1)
                   .arg(i * 2)
                   .arg(write ? "OnChange=\"Y\" " : "")
                   .arg(i * 2)
                   .arg(write ? "Force_F16=\"N\" " : "")
                   .toUtf8();
    return out;
}

LargestProject& project()
{
    // Reads and writes go into one file, as two groups under a single root.
    static LargestProject p(3004, &products::ProjectFiles::FileName_ModbusM_SetAccess, kSerialParGen,
                            "<EtherNetIP_to_Modbus><Modbus_Read>" + serialRows(false) + "</Modbus_Read><Modbus_Write>" +
                                serialRows(true) + "</Modbus_Write></EtherNetIP_to_Modbus><!--SW_VERSION = 1.001-->");
    return p;
}

LargestProject& tcpProject()
{
    // The parameters are given inline here, and the root element of the poll file differs from the
    // serial project's.
    static LargestProject p(11, &products::ProjectFiles::FileName_ModbusTCPM_SetAccess,
                            "<Parametri_Generali><MODBUS_TCP_MASTER_NB_IN>1024</MODBUS_TCP_MASTER_NB_IN>"
                            "<MODBUS_TCP_MASTER_NB_OUT>1024</MODBUS_TCP_MASTER_NB_OUT></Parametri_Generali>"
                            "<!--SW_VERSION = 1.205-->",
                            "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>" + tcpRows(false) +
                                "</Modbus_Read><Modbus_Write>" + tcpRows(true) +
                                "</Modbus_Write></PROFINET_Master_to_Modbus_TCP_Master><!--SW_VERSION = 1.205-->");
    return p;
}

// The constant exists so that the call runs during static initialisation; its value is not read,
// hence maybe_unused.
[[maybe_unused]] const bool serialFigures = bench_support::registerCompileFigures(
    project, {"BM_CompileLargest/modbus_master", "BM_ParseBothFilesAndWriteTheSameBytes/modbus_master", "BM_BuildInMemory",
              "BM_ParseBothFiles", "BM_CompileOverFloorCpu/modbus_master"});
// The suffix after the slash keeps these names distinct from the serial project's in the same
// program.
[[maybe_unused]] const bool tcpFigures = bench_support::registerCompileFigures(
    tcpProject, {"BM_CompileLargest/modbus_tcp_master", "BM_ParseBothFilesAndWriteTheSameBytes/modbus_tcp_master", nullptr,
                 nullptr, "BM_CompileOverFloorCpu/modbus_tcp_master"});

// Product 6 with 62 transport rows in each table.
struct LargestPgnProject : bench_support::CompileProject {
    LargestPgnProject() : CompileProject(6)
    {
        put(state.files.FileName_ParGen,
            "<Parametri_Generali><PROFINET_IP1>192</PROFINET_IP1><PROFINET_NAME_STA>station</PROFINET_NAME_STA>"
            "<J1939_BAUDRATE>5</J1939_BAUDRATE><J1939_TIMEOUT>3</J1939_TIMEOUT><J1939_ID>10</J1939_ID>"
            "</Parametri_Generali><!--SW_VERSION = 1.209-->");
        QByteArray rec = "<Receive_J1939>";
        // The send table has the same root element name as the receive table, so the closing tag
        // added below must match it too.
        QByteArray send = "<Receive_J1939>";
        // Rows run from PGN 65000 with SA 0 to PGN 65061 with SA 61. At 23 bytes a row, each table
        // describes 62 x 23 = 1426 bytes.
        for (int i = 0; i < 62; ++i) {
            rec += QStringLiteral("<row DP=\"0\" PGN=\"%1\" SA=\"%2\" TP=\"Y\" TP_Start=\"0\" TP_NByte=\"23\" Delete=\"Y\" "
                                  "OnRequest=\"Y\" OnReq_Time=\"1000\" Mnemonic=\"Receive %1\"/>")
                       .arg(65000 + i)
                       .arg(i)
                       .toUtf8();
            // Send rows have their own attribute set: a priority and send conditions take the
            // place of TP, TP_Start, Delete and the request time.
            send += QStringLiteral("<row Priority=\"6\" DP=\"0\" PGN=\"%1\" SA=\"%2\" TP_NByte=\"23\" On_Request=\"N\" "
                                   "On_Data_Change=\"Y\" On_Timer=\"Y\" SendTimer=\"100\" Mnemonic=\"Send %1\"/>")
                        .arg(65000 + i)
                        .arg(i)
                        .toUtf8();
        }
        put(state.files.FileName_J1939_Rec_Frames, rec + "</Receive_J1939><!--SW_VERSION = 1.209-->");
        put(state.files.FileName_J1939_Send_Frames, send + "</Receive_J1939><!--SW_VERSION = 1.209-->");
        measure();
    }
};

LargestPgnProject& pgnProject()
{
    static LargestPgnProject p;
    return p;
}

[[maybe_unused]] const bool pgnFigures = bench_support::registerCompileFigures(
    pgnProject, {"BM_CompileLargestJ1939", "BM_ParsePgnFilesAndWriteTheSameBytes", "BM_BuildLargestJ1939InMemory", nullptr,
                 "BM_CompileOverFloorCpu/j1939"});

} // namespace

// Supplies main(), so another source file linked into this program must not define one.
BENCHMARK_MAIN();
