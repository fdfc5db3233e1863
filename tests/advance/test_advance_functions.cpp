/*
 * Tests the advance functions window against UDP peers on loopback, after a first test of the
 * datagram builders and parsers alone. The fixture gives each test a temporary project with three
 * read and two write polls, an opened window and a device on 127.0.0.2. A test fills a field,
 * calls a button's click method, takes the request with receive() and answers through reply(),
 * which waits for the window's datagramHandled signal. Waits end after five seconds, so a lost
 * datagram does not hang the run.
 */
#include "advance/ui/tf_advance_functions.h"
#include "common/file.h"
#include "shell/projects.h"
#include "state/app_state.h"
#include "tests/support/scripted_ui.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

using namespace advance;
using testing_support::ScriptedUi;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values) b.append(char(v));
    return b;
}

TEST(AdvanceCommands, Datagrams)
{
    // Poll p is bit (p - 1) % 8 of mask byte (p - 1) / 8, lowest bit first: poll 1 sets 0x01 in
    // the first byte, poll 9 in the second. The whole request is 130 bytes: the command, these two
    // and 127 zeros.
    std::vector<bool> disabled(kPolls, false);
    disabled[0] = disabled[8] = true;  // polls 1 and 9
    EXPECT_EQ(writeStatusRequest(disabled), bytes({0xB1, 0x01, 0x01}) + QByteArray(127, '\0'));

    // 0x12 has bits 1 and 4 set, so the second and fifth entries are true; one mask byte gives
    // eight entries.
    EXPECT_EQ(disabledPolls(bytes({0xB0, 0x12})), (std::vector<bool>{0, 1, 0, 0, 1, 0, 0, 0}));
    EXPECT_FALSE(disabledPolls(bytes({0xB2, 0x12})));
    // Two counters, little-endian; the ninth byte is ignored.
    EXPECT_EQ(errorCounters(bytes({0xB2, 0x05, 0x01, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x07})),
              (std::vector<uint32_t>{261, 4294967295u}));
    // A reply without its value byte gives no value, which is distinct from a mode of 0.
    EXPECT_FALSE(transparentMode(bytes({0xB4})));
    EXPECT_EQ(transparentMode(bytes({0xB4, 1})), 1);
    EXPECT_EQ(enableRequest(SlavePolls, 10, true), bytes({0xB5, 0x0A, 0x01}));
}

// The converter's side on loopback: records what arrives and answers from its own port.
struct DevicePeer {
    QUdpSocket socket;
    // Port 0 lets the system pick a free port; port() then tells the window under test where to
    // send.
    explicit DevicePeer(const char* address) { EXPECT_TRUE(socket.bind(QHostAddress(QString::fromLatin1(address)), 0)); }
    quint16 port() const { return socket.localPort(); }
    QByteArray receive()
    {
        QEventLoop loop;
        QTimer bound;
        QObject::connect(&socket, &QUdpSocket::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(5000);
        // A datagram already pending skips the loop, since its readyRead may have been emitted
        // before the connection above.
        if (!socket.hasPendingDatagrams()) loop.exec();
        // A timeout gives an empty array, which equals none of the expected requests.
        return socket.hasPendingDatagrams() ? socket.receiveDatagram().data() : QByteArray();
    }
};

// Members are destroyed in reverse order, so the window goes before the state it was built with,
// and the state before `ui`.
struct AdvanceWindowTest : ::testing::Test {
    QTemporaryDir dir;
    ScriptedUi ui;
    state::AppState state{4, ui};
    DevicePeer device{"127.0.0.2"};
    std::unique_ptr<TFAdvanceFunctions> window;

    void SetUp() override
    {
        state.setExeFolder(dir.path());
        QDir().mkpath(state.Projects_Folder + "/Demo");
        shell::openProject(state, "Demo");
        // Written before FormShow, which reads the polls: the tests rely on them without reopening
        // the window.
        writePolls(3, 2);
        // The first port is the window's own, 0 for one the system chooses; the second is the
        // device's.
        window = std::make_unique<TFAdvanceFunctions>(state, Ports{0, device.port()});
        window->FormShow();
        // Set after FormShow, which fills the field from ParGen.xml or the factory address and
        // would overwrite it.
        window->E_IP_Address->setText("127.0.0.2");
    }
    // Rows as the poll editor writes them, numbered by their Slave_ID: 1, 2, ... and 11, 12, ...
    void writePolls(int reads, int writes, const QByteArray& extraRead = {})
    {
        const auto rows = [](int n, int first) {
            QByteArray b;
            for (int r = 0; r < n; ++r)
                b += "<row Enable=\"Y\" Slave_ID=\"" + QByteArray::number(first + r)
                     + "\" Type=\"Coil Status\" Address=\"1\" NPoint=\"1\" Mnemonic=\"m\"/>";
            return b;
        };
        // `extraRead` follows the numbered read rows, so its polls are counted after them and
        // before the write polls.
        ASSERT_TRUE(common::writeFileAtomic(state.files.FileName_ModbusM_SetAccess,
                                            "<EtherNetIP_to_Modbus><Modbus_Read>" + rows(reads, 1) + extraRead
                                                + "</Modbus_Read><Modbus_Write>" + rows(writes, 11)
                                                + "</Modbus_Write></EtherNetIP_to_Modbus><!--SW_VERSION = 1.817-->"));
    }
    // A datagram from `peer` to the window, handled once it has arrived.
    void reply(QUdpSocket& peer, const QByteArray& datagram)
    {
        // The sender the window sees is the address and port `peer` is bound to, so the choice of
        // peer decides whether the reply counts as the device's.
        peer.writeDatagram(datagram, QHostAddress::LocalHost, window->localPort());
        QEventLoop loop;
        QTimer bound;
        QObject::connect(window.get(), &TFAdvanceFunctions::datagramHandled, &loop, &QEventLoop::quit);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(5000);
        loop.exec();
    }
    // Column 1 of the grid is the status read from the device, column 2 the status to write and
    // column 3 the description.
    QString readStatus(int row) const { return window->ACG->cell(row, 1); }
};

TEST_F(AdvanceWindowTest, DescriptionsNumberEveryChildNodeOfReadThenWrite)
{
    EXPECT_EQ(window->pollCount, 5);
    EXPECT_EQ(window->ACG->cell(1, 3), "Read; Slave ID = 1; Type = Coil Status; Address = 1; NPoint = 1; Mnemonic = m; ");
    // Three read polls come first, so the first write poll is row 4; row 6 lies past the fifth and
    // last poll.
    EXPECT_TRUE(window->ACG->cell(4, 3).startsWith("Write; Slave ID = 11; "));
    EXPECT_TRUE(window->ACG->cell(6, 3).isEmpty());
    EXPECT_EQ(window->ACG2->cell(4, 2), window->ACG->cell(4, 3));

    // A row without a slave, where the editor's grid would end its table, is a poll all the same.
    writePolls(1, 1, "<row Enable=\"Y\" Slave_ID=\"\"/><row Slave_ID=\"3\"/>");
    // The file is read when the window opens, so a changed one needs a close and a new FormShow.
    window->FormClose();
    window->FormShow();
    // One numbered read row, the two extra ones and one write row.
    EXPECT_EQ(window->pollCount, 4);
    // An empty Slave_ID and a missing Type both show as empty text.
    EXPECT_TRUE(window->ACG->cell(2, 3).startsWith("Read; Slave ID = ; Type = ; "));
    EXPECT_TRUE(window->ACG->cell(3, 3).startsWith("Read; Slave ID = 3; "));
    EXPECT_TRUE(window->ACG->cell(4, 3).startsWith("Write; Slave ID = 11; "));
    // Row 5 held a write poll before: reopening with fewer polls must clear its description in
    // both grids.
    EXPECT_TRUE(window->ACG->cell(5, 3).isEmpty());
    EXPECT_TRUE(window->ACG2->cell(5, 2).isEmpty());

    // The elements are never closed, so the file is malformed rather than missing: one error that
    // starts with its path, and no polls left from the earlier opening.
    ASSERT_TRUE(common::writeFileAtomic(state.files.FileName_ModbusM_SetAccess, "<EtherNetIP_to_Modbus><Modbus_Read>"));
    window->FormClose();
    platform::guarded(ui, [&] { window->FormShow(); });  // as the window opens
    ASSERT_EQ(ui.errors().size(), 1);
    EXPECT_TRUE(ui.errors()[0].startsWith(state.files.FileName_ModbusM_SetAccess + ": "));
    EXPECT_EQ(window->pollCount, 0);
    EXPECT_TRUE(window->ACG->cell(1, 3).isEmpty());
    EXPECT_EQ(window->ACG->cell(1, 2), "Enable");
}

TEST_F(AdvanceWindowTest, ReadStatusTakesOnlyTheDevicesReply)
{
    window->Btn_Read_StatusClick();
    EXPECT_EQ(device.receive(), bytes({0xB0}));

    QUdpSocket stranger;  // same address, another port
    ASSERT_TRUE(stranger.bind(QHostAddress("127.0.0.2"), 0));
    reply(stranger, bytes({0xB0, 0xFF}));
    // 0xFF would have marked polls 1 to 8 as disabled; the cell stays empty because the port is
    // compared, not the address alone.
    EXPECT_TRUE(readStatus(1).isEmpty());

    reply(device.socket, bytes({0xB0, 0x12}));
    // Bits 1 and 4 of 0x12 are polls 2 and 5. Polls count from 1 and the array from 0, hence p -
    // 1.
    const char* expected[] = {"Enable", "Disable", "Enable", "Enable", "Disable", "Enable", "Enable", "Enable"};
    for (int p = 1; p <= 8; ++p) EXPECT_EQ(readStatus(p), expected[p - 1]) << p;

    window->Btn_Read_ErrorsClick();  // a status reply now is not awaited
    EXPECT_EQ(device.receive(), bytes({0xB2}));
    reply(device.socket, bytes({0xB0, 0x01}));
    // Bit 0 of the late reply would have turned poll 1 to Disable.
    EXPECT_EQ(readStatus(1), "Enable");
}

TEST_F(AdvanceWindowTest, CopiedStatusIsWrittenAsBits)
{
    window->IdUDPS1UDPRead(bytes({0xB0}), "127.0.0.2", device.port());  // nothing sent yet: ignored
    window->Btn_Read_StatusClick();
    // Takes the status request off the socket, so that the next receive() returns the write
    // request.
    device.receive();
    // The bits of polls 1 and 9. Poll 9 lies beyond the five in the file, yet its bit must come
    // back in the request.
    reply(device.socket, bytes({0xB0, 0x01, 0x01}));
    window->Btn_CopyClick();
    window->Btn_Write_StatusClick();
    EXPECT_EQ(device.receive(), bytes({0xB1, 0x01, 0x01}) + QByteArray(127, '\0'));
}

TEST_F(AdvanceWindowTest, RefusedNumbersSendNothing)
{
    // Each case names a field and its button by member pointer, the text typed and the one error
    // expected. 248 is one past the highest Modbus slave address, 247, and 256 does not fit in a
    // byte.
    const struct {
        QLineEdit* TFAdvanceFunctions::*edit;
        void (TFAdvanceFunctions::*click)();
        const char* text;
        QString error;
    } cases[] = {
        {&TFAdvanceFunctions::E_B5_IDSlave, &TFAdvanceFunctions::Btn_B5_WriteClick, "248", state.Lang_Strings[853]},
        {&TFAdvanceFunctions::E_B5_IDSlave, &TFAdvanceFunctions::Btn_B5_WriteClick, "x", state.Lang_Strings[853]},
        {&TFAdvanceFunctions::E_B6_NumPoll, &TFAdvanceFunctions::Btn_B6_WriteClick, "256", state.Lang_Strings[854]},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the list compared below holds this case's error alone.
        ui.clear();
        (window.get()->*c.edit)->setText(c.text);
        (window.get()->*c.click)();
        EXPECT_EQ(ui.errors(), QStringList{c.error}) << c.text;
        window->E_IP_Address->setText("127.0.0.2");
    }
    // Still the value from before any command: a refused number is not recorded as sent.
    EXPECT_EQ(window->Last_CMD, -1);
    window->E_B5_IDSlave->setText("10");
    window->CB_B5_EnableDisable->setCurrentIndex(1);
    window->Btn_B5_WriteClick();
    EXPECT_EQ(device.receive(), bytes({0xB5, 0x0A, 0x01}));  // the first datagram: nothing came before it
}

TEST_F(AdvanceWindowTest, AddressComesFromParGenWithTheFactoryAddressForWhatIsMissing)
{
    // In the last case the first and fourth parts are missing: 192 and 5 come from the factory
    // address, each part being filled by itself.
    const struct {
        const char* parGen;  // nullptr: no file
        const char* address;
    } cases[] = {
        {nullptr, "192.168.0.5"},
        {"<ParGen><PROFINET_IP1>10</PROFINET_IP1><PROFINET_IP2>1</PROFINET_IP2><PROFINET_IP3>2</PROFINET_IP3>"
         "<PROFINET_IP4>3</PROFINET_IP4></ParGen>", "10.1.2.3"},
        {"<ParGen><PROFINET_IP2>1</PROFINET_IP2><PROFINET_IP3>2</PROFINET_IP3></ParGen>", "192.1.2.5"},
    };
    for (const auto& c : cases) {
        // Removes the file of the case before, so that a case without one really opens without it.
        QFile::remove(state.files.FileName_ParGen);
        if (c.parGen) {
            // The file object closes at the end of this block, which flushes the text before
            // FormShow reads it.
            QFile f(state.files.FileName_ParGen);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.parGen);
        }
        window->FormClose();
        window->FormShow();
        EXPECT_EQ(window->E_IP_Address->text(), c.address);  // shown only: nothing is sent to it
    }
    EXPECT_TRUE(ui.errors().isEmpty());
}

TEST_F(AdvanceWindowTest, B6TakesEveryPollNumberOfOneByte)
{
    // The lowest number; the enable box is left as it opened, which sends 0x00.
    window->E_B6_NumPoll->setText("0");
    window->Btn_B6_WriteClick();
    EXPECT_EQ(device.receive(), bytes({0xB6, 0x00, 0x00}));

    // Without a poll file the window still opens with no error, and the number is not bounded by
    // the polls listed: 255 goes out as 0xFF.
    QFile::remove(state.files.FileName_ModbusM_SetAccess);
    window->FormClose();
    window->FormShow();
    // Reopening has put the address from the project back into the field.
    window->E_IP_Address->setText("127.0.0.2");
    window->E_B6_NumPoll->setText("255");
    window->CB_B6_EnableDisable->setCurrentIndex(1);
    window->Btn_B6_WriteClick();
    EXPECT_EQ(device.receive(), bytes({0xB6, 0xFF, 0x01}));
    EXPECT_TRUE(ui.errors().isEmpty());
}

TEST_F(AdvanceWindowTest, BusyLocalPortIsReportedWithItsNumber)
{
    // Takes a port and keeps it for the whole test, so that the second window cannot bind the same
    // one.
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    TFAdvanceFunctions other(state, Ports{holder.localPort(), device.port()});
    other.FormShow();
    ASSERT_EQ(ui.errors().size(), 1);
    EXPECT_TRUE(ui.errors()[0].contains(QString::number(holder.localPort())));
}

TEST_F(AdvanceWindowTest, BusyLocalPortStillSendsFromAPortTheSystemChose)
{
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    TFAdvanceFunctions other(state, Ports{holder.localPort(), device.port()});
    other.FormShow();
    ASSERT_EQ(ui.errors().size(), 1);
    EXPECT_TRUE(ui.errors()[0].endsWith(": The bound address is already in use"));
    other.E_IP_Address->setText("127.0.0.2");
    other.Btn_Read_StatusClick();
    // The device gets the request although the configured local port was refused at opening.
    EXPECT_EQ(device.receive(), bytes({0xB0}));
    EXPECT_NE(other.localPort(), holder.localPort());
    // Still the one error from opening: the send added none.
    EXPECT_EQ(ui.errors().size(), 1);
}

// The address goes out as typed: a name is resolved, a numeric address may stand between blanks,
// and a text that names no host is the send's error box.
TEST_F(AdvanceWindowTest, TheTypedAddressIsResolvedAndUsed)
{
    // Two peers on one port: 127.0.0.1 (what "localhost" names) and 127.0.0.5.
    std::unique_ptr<QUdpSocket> one, five;
    for (int attempt = 0; attempt < 5 && !one; ++attempt) {
        five = std::make_unique<QUdpSocket>();
        ASSERT_TRUE(five->bind(QHostAddress("127.0.0.5"), 0));
        one = std::make_unique<QUdpSocket>();
        if (!one->bind(QHostAddress("127.0.0.1"), five->localPort())) one.reset();
    }
    ASSERT_TRUE(one);
    TFAdvanceFunctions w(state, Ports{0, five->localPort()});
    w.FormShow();
    // Waits on the given socket in steps of 100 ms, for five seconds at most; empty when nothing
    // came.
    const auto arrived = [](QUdpSocket& s) {
        QElapsedTimer t;
        t.start();
        while (!s.hasPendingDatagrams() && t.elapsed() < 5000) s.waitForReadyRead(100);
        return s.hasPendingDatagrams() ? s.receiveDatagram().data() : QByteArray();
    };
    // Both peers share the port, so the one that receives shows which address the typed text led
    // to.
    const struct {
        const char* typed;
        QUdpSocket* peer;
    } cases[] = {{"localhost", one.get()}, {" 127.0.0.5 ", five.get()}, {"127.0.0.5", five.get()}};
    for (const auto& c : cases) {
        w.E_IP_Address->setText(c.typed);
        w.Btn_Read_StatusClick();
        EXPECT_EQ(arrived(*c.peer), bytes({0xB0})) << c.typed;
    }
    EXPECT_TRUE(ui.errors().isEmpty());

    // The reply of the host the name resolved to is taken.
    w.E_IP_Address->setText("localhost");
    w.Btn_Read_StatusClick();
    // Takes the request off the socket; the reply below is sent only after it has arrived or the
    // wait has ended.
    arrived(*one);
    QEventLoop loop;
    QObject::connect(&w, &TFAdvanceFunctions::datagramHandled, &loop, &QEventLoop::quit);
    // The loop is the timer's receiver, so a shot still due when the loop is destroyed is dropped.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    one->writeDatagram(bytes({0xB0, 0x01}), QHostAddress::LocalHost, w.localPort());
    loop.exec();
    // Bit 0 of 0x01 is poll 1.
    EXPECT_EQ(w.ACG->cell(1, 1), "Disable");

    // Blanks inside a name: the resolver refuses it without asking any server.
    w.E_IP_Address->setText("no such host");
    w.Btn_Read_ErrorsClick();
    ASSERT_EQ(ui.errors().size(), 1);
    EXPECT_TRUE(ui.errors()[0].startsWith("Error! Cannot send to no such host: ")) << ui.errors()[0].toStdString();
    // The command is recorded even though its send failed.
    EXPECT_EQ(w.Last_CMD, 2);
}

} // namespace
