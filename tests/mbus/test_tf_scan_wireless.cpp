// The scan window's wireless view offscreen, against a gateway with a Telit module on loopback:
// the layout of the method, the port check, the meters' rows, the key by a double-click, the tree
// with its ticks and the save.
#include "mbus/ui/key_field.h"
#include "mbus/ui/scan_dialogs.h"
#include "mbus/ui/tf_scan_decode.h"
#include "tests/editors/editor_fixture.h"
#include "tests/support/wait.h"
#include "tests/mbus/radio_gateway.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUdpSocket>
#include <pugixml.hpp>
#include <sys/socket.h>

namespace {

using namespace mbus;
using editors_testing::Project;

const QHostAddress kGatewayHost(QStringLiteral("127.0.0.73"));

// The gateway on the port the user picks, which the window's listener shares on the wildcard address.
struct RadioGatewaySocket : QObject {
    QUdpSocket socket;
    wmbus_test::RadioGateway module;
    std::vector<QByteArray> received;

    RadioGatewaySocket()
    {
        // A free port of its own first (bound shared, the system could give it one another test's listener
        // shares), then shared with the window's listener.
        EXPECT_TRUE(socket.bind(kGatewayHost, 0, QAbstractSocket::DontShareAddress));
        const int on = 1;
        EXPECT_EQ(::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 0);
        connect(&socket, &QUdpSocket::readyRead, this, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                received.push_back(d.data());
                if (auto a = module.answer(d.data())) socket.writeDatagram(*a, d.senderAddress(), quint16(d.senderPort()));
            }
        });
    }
    uint16_t port() const { return socket.localPort(); }
    void forward(const QByteArray& telegram) { socket.writeDatagram(telegram, QHostAddress::LocalHost, port()); }
    bool got(const QByteArray& d) const { return std::find(received.begin(), received.end(), d) != received.end(); }
};

struct Window : Project {
    explicit Window(int code = 11) : Project(10), w(state, {10000, 25})  // the module waits at a quarter
    {
        w.XML_Code_Dev = code;
        w.FileName_MBus = state.files.FileName_M_Bus;
        w.Form_Type = 1;
        w.FormShow();
        w.CB_ScanMethod->setCurrentIndex(1);
        w.CB_HardwareTypeChange();
        for (auto [e, t] : {std::pair{w.E_IP1, "127"}, {w.E_IP2, "0"}, {w.E_IP3, "0"}, {w.E_IP4, "73"}}) e->setText(t);
        w.E_Port->setText(QString::number(gateway.port()));
        w.execDialog = [this](QDialog& d) {
            ++dialogs;
            if (auto* key = qobject_cast<TFInsertKeyWireless*>(&d)) key->E_Key->setText(keyText);
            return true;
        };
    }
    QString text(int slot) const { return state.Lang_Strings[slot]; }
    bool listening() { return testing_support::waitFor([&] { return gateway.got("ATO\r"); }); }
    QString cell(int row, int col) const
    {
        const QTableWidgetItem* i = w.ASG_Wireless->item(row - 1, col);
        return i ? i->text() : QString();
    }

    RadioGatewaySocket gateway;
    TFScanDecode w;
    int dialogs = 0;
    QString keyText = QStringLiteral("000102030405060708090A0B0C0D0E0F");
};

TEST(TFScanWireless, MethodLayoutAndPortOfTheDeviceCodes)
{
    Window win;
    EXPECT_EQ(win.w.height(), 571);
    EXPECT_TRUE(win.w.CB_ScanMethod->isVisibleTo(&win.w));
    EXPECT_FALSE(win.w.CB_ScanBy->isVisibleTo(&win.w));
    EXPECT_EQ(win.w.L_HardwareType->y(), 43);
    EXPECT_EQ(win.w.L_Port->y(), 43 + 48);
    EXPECT_TRUE(win.w.E_Port->isVisibleTo(&win.w));
    EXPECT_EQ(win.w.L_wMBus_Mode->y(), 43 + 48 + 64);
    EXPECT_EQ(win.w.CB_Opt_Enable_Remote_Scan->y(), 43 + 48 + 168);
    EXPECT_FALSE(win.w.CB_MBus_Baud->isVisibleTo(&win.w));
    EXPECT_FALSE(win.w.E_Opt_Cut_After->isVisibleTo(&win.w));

    // The wired method of the same window: scan by shown, its rows from the M-Bus line row at 75 + 24 + 32.
    win.w.CB_ScanMethod->setCurrentIndex(0);
    win.w.CB_HardwareTypeChange();
    EXPECT_TRUE(win.w.CB_ScanBy->isVisibleTo(&win.w));
    EXPECT_EQ(win.w.L_HardwareType->y(), 75);
    EXPECT_FALSE(win.w.E_Port->isVisibleTo(&win.w));
    EXPECT_EQ(win.w.L_MBus_ParGen->y(), 131);
    EXPECT_EQ(win.w.L_MBus_Baud->y(), 155);

    const struct {
        int code;
        bool editable;
    } fixedPort[] = {{18, true}, {12, false}, {15, false}};
    for (const auto& c : fixedPort) {
        Window coded(c.code);
        coded.w.CB_HardwareTypeChange();
        EXPECT_EQ(coded.w.E_Port->text(), "10001") << c.code;
        EXPECT_EQ(coded.w.E_Port->isEnabled(), c.editable) << c.code;
    }
}

TEST(TFScanWireless, APortOutsideItsRangeStartsNothingAndKeepsTheMeters)
{
    Window win;
    TSlave_wMBus heard;
    heard.ALA_Address = 9;
    win.w.UpdateListWirelessSlave({0, heard});
    for (const char* bad : {"65536", "-1", "port"}) {
        win.ui.clear();
        win.w.E_Port->setText(bad);
        win.w.BtnClick(win.w.Btn_StartScan);
        EXPECT_EQ(win.ui.texts(), QStringList{win.text(1238)}) << bad;
        EXPECT_FALSE(win.w.scanRunning());
        EXPECT_EQ(win.w.Slave_List_wMBus.meters().size(), 1u);
        EXPECT_EQ(win.cell(1, 8), "00000009");
    }
    // The top of the range starts the listener, which drops the meters of the previous scan.
    {
        QUdpSocket probe;  // the listener shares the port on every address: so can the probe
        if (!probe.bind(QHostAddress::AnyIPv4, 65535, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
            GTEST_SKIP() << "skipped: UDP port 65535 is held by another program: " << probe.errorString().toStdString();
    }
    win.ui.clear();
    win.w.E_Port->setText("65535");
    win.w.BtnClick(win.w.Btn_StartScan);
    EXPECT_EQ(win.w.formStyle(), 4);
    EXPECT_TRUE(win.w.Slave_List_wMBus.meters().empty());
    win.w.BtnClick(win.w.Btn_AbortScan);
    ASSERT_TRUE(testing_support::waitFor([&] { return !win.w.scanRunning(); }));
    EXPECT_FALSE(win.ui.texts().contains(win.text(1238)));
}

TEST(TFScanWireless, APortThatCannotBeOpenedIsNamed)
{
    Window win;
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    win.w.E_Port->setText(QString::number(holder.localPort()));
    win.w.BtnClick(win.w.Btn_StartScan);
    ASSERT_TRUE(testing_support::waitFor([&] { return !win.w.scanRunning() && win.w.formStyle() == 1; }));
    EXPECT_EQ(win.ui.texts(), QStringList{bindFailureText(holder.localPort())});
}

TEST(TFScanWireless, MetersKeyTreeAndSave)
{
    const auto f = wmbus_test::fixtures();
    if (f.empty()) GTEST_SKIP() << "tests/data/wmbus/telegrams.txt missing";
    Window win;
    win.w.CB_wMBus_Mode->setCurrentIndex(win.w.CB_wMBus_Mode->findText("N2"));
    win.w.BtnClick(win.w.Btn_StartScan);
    EXPECT_EQ(win.w.formStyle(), 4);
    ASSERT_TRUE(win.listening());
    EXPECT_TRUE(win.gateway.got("ATS400=17\r"));
    EXPECT_FALSE(win.gateway.got("ATS421=0\r"));

    // An encrypted meter, heard twice: one row, light red, the encrypted image.
    win.gateway.forward(f.at("mode5"));
    ASSERT_TRUE(testing_support::waitFor([&] { return !win.cell(1, 8).isEmpty(); }));
    win.gateway.forward(f.at("mode5"));
    ASSERT_TRUE(testing_support::waitFor([&] { return win.gateway.received.size() > 0 && win.w.Slave_List_wMBus.meters().size() == 1; }));
    EXPECT_EQ(win.w.ASG_Wireless->rowCount(), 1);
    EXPECT_EQ(win.cell(1, 0), "1");
    EXPECT_EQ(win.cell(1, 7), "KAM(2C2D)");
    EXPECT_EQ(win.w.ASG_Wireless->item(0, 3)->background().color(), QColor(0xFF, 0xBB, 0xB9));
    EXPECT_EQ(win.w.ASG_Wireless->item(0, 0)->background().style(), Qt::NoBrush);  // column 0 keeps the grid's colour
    EXPECT_EQ(win.w.ASG_Wireless->item(0, 12)->data(Qt::UserRole).toInt(), 0);

    // The header row opens no key dialog; the encrypted meter's row does, and its key goes to the module.
    win.w.ASG_WirelessDblClickCell(0, 3);
    EXPECT_EQ(win.dialogs, 0);
    win.w.ASG_WirelessDblClickCell(1, 3);
    EXPECT_EQ(win.dialogs, 1);
    EXPECT_TRUE(win.w.FInsertKeyWireless->E_Key->text().isEmpty());  // not kept after entry
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::sendEvent(win.w.FInsertKeyWireless->E_Key, &undo);
    EXPECT_TRUE(win.w.FInsertKeyWireless->E_Key->text().isEmpty());  // nor brought back by undoing
    ASSERT_TRUE(testing_support::waitFor([&] { return win.gateway.got("ATS460=5\r") && win.w.Slave_List_wMBus.meters()[0].Enable_Key; }));
    EXPECT_TRUE(win.gateway.got("ATS485=15\r"));
    ASSERT_TRUE(testing_support::waitFor([&] { return win.gateway.received.back() == "ATO\r"; }));

    // Decrypted now: the same row, light green, the records in the tree.
    win.gateway.forward(f.at("mode5"));
    ASSERT_TRUE(testing_support::waitFor([&] { return !win.w.Slave_List_wMBus.meters()[0].Cripted; }));
    EXPECT_EQ(win.w.ASG_Wireless->rowCount(), 1);
    EXPECT_EQ(win.w.ASG_Wireless->item(0, 3)->background().color(), QColor(0xA8, 0xFF, 0xA8));
    EXPECT_EQ(win.w.ASG_Wireless->item(0, 12)->data(Qt::UserRole).toInt(), 1);
    win.w.ASG_WirelessDblClickCell(1, 3);
    EXPECT_EQ(win.dialogs, 1);  // a plain meter's row opens nothing
    win.w.ASG_WirelessClickCell(1, 3);
    ASSERT_EQ(win.w.VST_Wireless->topLevelItemCount(), 1);
    QTreeWidgetItem* meter = win.w.VST_Wireless->topLevelItem(0);
    EXPECT_EQ(meter->text(0), "Manufacturer = KAM - Address = 12345678 - Version = 27 - Device Type = 22 - ");
    ASSERT_EQ(meter->childCount(), 24);
    EXPECT_EQ(meter->child(0)->text(0), "Idle Filler");
    EXPECT_TRUE(meter->child(2)->text(0).startsWith("Value = "));
    EXPECT_EQ(meter->child(2)->childCount(), 12);
    meter->child(3)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(win.w.Slave_List_wMBus.meters()[0].List_Var[3].Enable);

    win.w.BtnClick(win.w.Btn_StopScan);
    ASSERT_TRUE(testing_support::waitFor([&] { return win.w.formStyle() == 5; }));
    EXPECT_TRUE(win.gateway.got(gateway::DisableConfiguration));
    win.w.BtnClick(win.w.Btn_SaveConf);
    EXPECT_EQ(win.ui.texts(), QStringList{win.text(1230)});
    pugi::xml_document doc;
    const QByteArray saved = win.read(win.state.files.FileName_M_Bus);
    ASSERT_TRUE(doc.load_buffer(saved.constData(), size_t(saved.size())));
    const pugi::xml_node node = doc.child("M-Bus_Network").child("Nodo");
    EXPECT_STREQ(node.attribute("wMBus_Add").value(), "305419896");
    EXPECT_STREQ(node.attribute("wMBus_En_Key").value(), "1");
    EXPECT_STREQ(node.attribute("wMBus_Key_16").value(), "15");
    const pugi::xml_node first = node.child("Variabile");
    EXPECT_STREQ(first.attribute("Position").value(), "3");  // the fillers are not written
    EXPECT_STREQ(first.next_sibling("Variabile").attribute("Enable").value(), "0");
}

TEST(TFScanWireless, AMeterOfFillersOnlyShowsIdleFillers)
{
    Window win;
    TSlave_wMBus m;
    m.List_Var.resize(2);
    for (TVariable_MBus& v : m.List_Var) v.Real_Wireless_Var = false;
    win.w.UpdateListWirelessSlave({0, m});
    win.w.ASG_WirelessClickCell(1, 0);
    ASSERT_EQ(win.w.VST_Wireless->topLevelItemCount(), 1);
    const QTreeWidgetItem* meter = win.w.VST_Wireless->topLevelItem(0);
    ASSERT_EQ(meter->childCount(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(meter->child(i)->text(0), "Idle Filler");
    win.w.ASG_WirelessClickCell(2, 0);  // no such meter: the tree stays
    EXPECT_EQ(win.w.VST_Wireless->topLevelItemCount(), 1);
}

} // namespace
