// The scan window offscreen against a gateway answering on loopback: progress, the tree, saving,
// a silent gateway, closing during a scan, and the scan dialogs.
#include "mbus/ui/tf_scan_decode.h"

#include "mbus/link_frames.h"
#include "mbus/ui/key_field.h"
#include "mbus/ui/scan_dialogs.h"
#include "tests/editors/editor_fixture.h"
#include "tests/support/mouse.h"
#include "tests/support/wait.h"
#include "tests/support/window_keys.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>
#include <pugixml.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using namespace mbus;
using editors_testing::Project;
using platform::Answer;

// Spaces are dropped before decoding, so a frame can be written as separate byte pairs.
QByteArray hex(const char* h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); }
// Meter 12345678 at address 5: a volume and a fabrication number.
const QByteArray kMeter5 = hex("68 1B 1B 68 08 05 72 78 56 34 12 2D 2C 01 07 55 00 00 00 04 13 40 E2 01 00 0C 78 78 56 34 12 1B 16");

// The gateway in analyzer mode with the meters behind it, answering each datagram at once: on a
// thread of its own, so that what the window does on the UI thread never makes an answer late.
class Gateway {
public:
    // Each mode leaves out some replies. Silent answers nothing at all. NoMeterAnswers still
    // confirms the gateway's own commands but leaves data requests to meters unanswered, so a scan
    // gets under way and then waits at every address. NoMeterAfterFive does the same, but only for
    // addresses above 5, so the meter at 5 is read first.
    enum class Mode { Answers, Silent, NoMeterAnswers, NoMeterAfterFive };
    // Atomic because a test changes it while the serving thread reads it, for example between two
    // scans on the same gateway.
    std::atomic<Mode> mode = Mode::Answers;

    // The port is left at 0 so that the system picks a free one, and getsockname then reads back
    // which. The thread starts last, when the descriptor it polls is already bound.
    Gateway()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // The last byte, 0x47, is 71, which must match the fourth address box that Window fills
        // in.
        a.sin_addr.s_addr = htonl(0x7F000047);  // 127.0.0.71
        socklen_t len = sizeof a;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&a), len), 0);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~Gateway()
    {
        // The flag comes first, then the join, then the close. The thread looks at the flag at
        // least every 20 ms, and closing the descriptor before the join would leave it polling one
        // that is gone or already reused.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    uint16_t port() const { return port_; }
    // Counts the datagrams that equal d byte for byte. The lock is needed because the serving
    // thread may be appending at the same moment.
    int count(const QByteArray& d) const
    {
        const std::lock_guard lock(mutex_);
        return int(std::count(received_.begin(), received_.end(), d));
    }
    bool receivedNothing() const
    {
        const std::lock_guard lock(mutex_);
        return received_.empty();
    }

private:
    // Picks the reply to one datagram, or nullopt to send none. The gateway's own commands are
    // matched first, and what remains is taken as a frame for a meter.
    std::optional<QByteArray> answer(const QByteArray& r) const
    {
        if (mode == Mode::Silent) return std::nullopt;
        if (r == gateway::EnableAnalyzer) return gateway::AnalyzerEnabled;
        if (r == gateway::DisableAnalyzer) return gateway::AnalyzerDisabled;
        if (r.startsWith("Velmor_S_M:")) return gateway::SettingsDone;
        // A data request is a short frame: five bytes, start byte 0x10, then the control byte. The
        // mask 0x4F drops the two bits that vary between requests, so 0x5B and 0x7B both give 0x4B
        // and match.
        const bool reqUd2 = r.size() == 5 && uint8_t(r[0]) == 0x10 && (uint8_t(r[1]) & 0x4F) == 0x4B;
        // Any other frame gets the single-character acknowledgement E5, whatever its address. This
        // comes before the mode checks below, so those two modes hold back data replies only.
        if (!reqUd2) return QByteArray(1, char(0xE5));
        if (mode == Mode::NoMeterAnswers) return std::nullopt;
        if (mode == Mode::NoMeterAfterFive && uint8_t(r[2]) > 5) return std::nullopt;
        // An empty address is answered at once with a text, not with silence. That lets a scan of
        // all addresses run through without waiting for a timeout at each one.
        return uint8_t(r[2]) == 5 ? kMeter5 : QByteArray("NO_SLAVE\n\r");
    }
    void serve()
    {
        char buf[2048];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // A timeout and a poll error are treated alike: go round again and look at stop_.
            if (::poll(&p, 1, 20) <= 0) continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) continue;
            const QByteArray d(buf, qsizetype(n));
            {
                // The datagram is recorded before its reply is sent. Once the window has reacted
                // to a reply, count() therefore already includes the request that caused it. The
                // lock covers only the append, not the sending.
                const std::lock_guard lock(mutex_);
                received_.push_back(d);
            }
            // The reply goes to the address the datagram came from, so the window's socket needs
            // no fixed port.
            if (const auto a = answer(d)) ::sendto(fd_, a->constData(), size_t(a->size()), 0, reinterpret_cast<const sockaddr*>(&from), len);
        }
    }

    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_ = false;
    mutable std::mutex mutex_;
    std::vector<QByteArray> received_;
    std::thread thread_;
};

template <class Pred>
bool waitFor(Pred done, int ms = 20000)
{
    return testing_support::waitFor(done, ms);
}

struct Window : Project {
    // The device code and the file name are set before FormShow. The address boxes are filled
    // after it, because FormShow can itself load them from the ParGen file. Code 11 hides the
    // per-node save button, while code 0 shows it.
    explicit Window(int code = 11) : Project(10), w(state, {gateway.port(), 1, 20})
    {
        w.XML_Code_Dev = code;
        w.FileName_MBus = state.files.FileName_M_Bus;
        w.FormShow();
        for (auto [e, t] : {std::pair{w.E_IP1, "127"}, {w.E_IP2, "0"}, {w.E_IP3, "0"}, {w.E_IP4, "71"}}) e->setText(t);
    }
    QString text(int slot) const { return state.Lang_Strings[slot]; }
    // Starts a scan and waits until none is running. True means only that it is over: a scan that
    // failed or could not open its line returns true as well, so the tests check the form style or
    // the messages afterwards.
    bool scan()
    {
        w.BtnClick(w.Btn_StartScan);
        return waitFor([&] { return !w.scanRunning(); });
    }
    // A scan on a bus whose meters never answer, past its first address.
    bool scanUnderWay()
    {
        // The mode must be set before the start. The first entry in the list then shows that the
        // gateway was enabled and the first address given up, with the remaining addresses still
        // to wait for.
        gateway.mode = Gateway::Mode::NoMeterAnswers;
        w.BtnClick(w.Btn_StartScan);
        return waitFor([&] { return w.LB_AvailableDevice->count() > 0; });
    }
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < w.LB_AvailableDevice->count(); ++i) out << w.LB_AvailableDevice->item(i)->text();
        return out;
    }
    pugi::xml_document saved() const
    {
        pugi::xml_document doc;
        // load_buffer copies the bytes into the document, so the temporary arrays returned by
        // read() may go at the end of the statement.
        doc.load_buffer(read(state.files.FileName_M_Bus).constData(), size_t(read(state.files.FileName_M_Bus).size()));
        return doc;
    }
    // Counts the Nodo elements below the root of the file as it is on disk now, not as the window
    // holds it.
    int nodes() const
    {
        const auto doc = saved();
        return int(std::distance(doc.first_child().children("Nodo").begin(), doc.first_child().children("Nodo").end()));
    }

    // Must stay declared before w: members are built in this order and w's initializer asks the
    // gateway for its port. On destruction the window goes first, while the gateway is still
    // answering.
    Gateway gateway;
    TFScanDecode w;
};

} // namespace

TEST(TFScanDecode, PrimaryScanShowsProgressAndTheMeterInTheTree)
{
    Window win;
    // Three zeros must still lead to 127.0.0.71. If the box were not read as the number 0, the
    // gateway would not be reached and the scan would fail.
    win.w.E_IP2->setText("000");
    ASSERT_TRUE(win.scan());
    EXPECT_EQ(win.w.formStyle(), 3);
    const QStringList lines = win.lines();
    // Primary addresses run from 0 to 250, one line each, so a line's index is also its address.
    // Tests that interrupt a scan use the same 251 as the mark of a complete one.
    ASSERT_EQ(lines.size(), 251);
    EXPECT_EQ(lines[0], "ID = 0\t[NOT FOUND]");
    EXPECT_EQ(lines[5], "ID = 5\t");
    EXPECT_EQ(lines[250], "ID = 250\t[NOT FOUND]");
    EXPECT_EQ(win.w.LB_AvailableDevice->item(0)->foreground().color(), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(win.w.LB_AvailableDevice->item(5)->foreground().color(), QColor(0x00, 0x00, 0xFF));
    EXPECT_EQ(win.w.L_Num_Slave->text(), "1");
    ASSERT_EQ(win.w.VST->topLevelItemCount(), 1);
    const QTreeWidgetItem* meter = win.w.VST->topLevelItem(0);
    // The manufacturer number is sent low byte first: 2D 2C is 0x2C2D, or 11309. Taken in groups
    // of five bits it gives 11, 1 and 13, the places of the three letters in the alphabet.
    EXPECT_EQ(meter->text(0), "Primary Address = 5 - Secondary Address = 12345678 - Manufacturer = KAM(11309) - "
                              "Version = 1 - Type = 7");
    EXPECT_EQ(meter->checkState(0), Qt::Checked);
    // One child for each data record in the frame, the volume first and the fabrication number
    // second.
    ASSERT_EQ(meter->childCount(), 2);
    EXPECT_EQ(meter->child(0)->childCount(), 12);
    EXPECT_EQ(meter->child(0)->child(8)->text(0), "VIF = $13");
    // Each level of the tree has its image.
    const auto* images = dynamic_cast<TreeImages*>(win.w.VST->itemDelegate());
    ASSERT_NE(images, nullptr);
    EXPECT_NE(dynamic_cast<TreeImages*>(win.w.VST_Wireless->itemDelegate()), nullptr);
    const QAbstractItemModel* m = win.w.VST->model();
    // One index per tree level, each the first child of the one before.
    const QModelIndex slave = m->index(0, 0), record = m->index(0, 0, slave), detail = m->index(0, 0, record);
    const char* files[] = {":/scan/meter.png", ":/scan/record.png", ":/scan/detail.png"};
    int level = 0;
    for (const QModelIndex& node : {slave, record, detail}) {
        const QImage shown = images->imageOf(node).pixmap(16).toImage();
        // Checked before the comparison, because two null images are equal and a missing picture
        // would otherwise pass.
        EXPECT_FALSE(shown.isNull()) << level;
        // QIcon has no equality operator, so both icons are rendered at the same size and compared
        // as images.
        EXPECT_EQ(shown, QIcon(files[level]).pixmap(16).toImage()) << level;
        ++level;
    }
    // Result buttons of device code 11: no per-node save.
    EXPECT_TRUE(win.w.Btn_SaveConf->isVisibleTo(&win.w));
    EXPECT_FALSE(win.w.Btn_SaveConfManual->isVisibleTo(&win.w));
    // One command is enough when the gateway confirms it. Compare the silent gateway further down,
    // which is sent three.
    EXPECT_EQ(win.gateway.count(gateway::DisableAnalyzer), 1);
    EXPECT_TRUE(win.ui.shown.empty());
}

TEST(TFScanDecode, SaveConfWritesTheTickedRecordsAndAsksWhetherToAdd)
{
    Window win;
    ASSERT_TRUE(win.scan());
    ASSERT_EQ(win.w.VST->topLevelItemCount(), 1);
    QTreeWidgetItem* meter = win.w.VST->topLevelItem(0);
    // Unticking one of the two records leaves the meter partially checked, the state whose saved
    // form is tested below.
    meter->child(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(meter->checkState(0), Qt::PartiallyChecked);
    win.w.BtnClick(win.w.Btn_SaveConf);
    // The first save shows message 1230 alone. The saves in the loop below find a file already
    // written and ask question 1237 first.
    EXPECT_EQ(win.ui.texts(), QStringList{win.text(1230)});
    {
        const auto doc = win.saved();
        const pugi::xml_node node = doc.child("M-Bus_Network").child("Nodo");
        EXPECT_STREQ(node.attribute("Node_Enable").value(), "0");  // ticked in part only
        EXPECT_STREQ(node.attribute("ID_Primary").value(), "5");
        EXPECT_STREQ(node.attribute("ID_Secondary").value(), "12345678");
        const pugi::xml_node first = node.child("Variabile");
        EXPECT_STREQ(first.attribute("Enable").value(), "1");
        EXPECT_STREQ(first.attribute("ModReg").value(), "1");
        EXPECT_STREQ(first.next_sibling("Variabile").attribute("Enable").value(), "0");
    }
    // One save: the answers given to its questions, the messages expected in order, and the number
    // of nodes in the file afterwards.
    struct Case {
        std::deque<Answer> answers;
        QStringList questions;
        int nodes;
    };
    // The cases build on each other, since they all work on the same file: one node after the
    // first save, still one after Cancel, two after adding, and one again after starting a new
    // file. Reordering them changes the expected counts.
    const Case cases[] = {
        {{Answer::Cancel}, {win.text(1237)}, 1},
        {{Answer::Yes}, {win.text(1237), win.text(1230)}, 2},  // adds to it
        {{Answer::No}, {win.text(1237), win.text(1230)}, 1},   // a new file, without a further question
    };
    for (const Case& c : cases) {
        win.ui.clear();
        win.ui.answers = c.answers;
        win.w.BtnClick(win.w.Btn_SaveConf);
        EXPECT_EQ(win.ui.texts(), c.questions);
        EXPECT_EQ(win.nodes(), c.nodes);
    }
}

TEST(TFScanDecode, AddingToAFileWithoutARootShowsTheErrorAndSavesNothing)
{
    Window win;
    ASSERT_TRUE(win.scan());
    const QByteArray text = "<?xml version=\"1.0\"?><M-Bus_Network><Nodo ID_Primary=\"9\"/></M-Bus_Network>";
    win.write(win.state.files.FileName_M_Bus, text);
    // Yes chooses adding to the existing file, which makes the save read that file first.
    win.ui.answers = {Answer::Yes};
    win.w.BtnClick(win.w.Btn_SaveConf);
    EXPECT_EQ(win.ui.errors().size(), 1);
    EXPECT_FALSE(win.ui.texts().contains(win.text(1230)));
    // The file must stay byte for byte as it was, and the window must stay on its results, so the
    // scan is still there to be saved another way.
    EXPECT_EQ(win.read(win.state.files.FileName_M_Bus), text);
    EXPECT_EQ(win.w.formStyle(), 3);
}

TEST(TFScanDecode, NodeAddressSaveAsksEachNodesStartRegister)
{
    // Code 0 is used because code 11 hides the button this test clicks.
    Window win(0);
    ASSERT_TRUE(win.scan());
    ASSERT_TRUE(win.w.Btn_SaveConfManual->isVisibleTo(&win.w));
    QStringList names;
    // Takes the place of the modal dialog, which would otherwise wait for a user. It reads the
    // node names from column 0, enters a start register in column 1 and returns true to let the
    // save go on.
    win.w.execDialog = [&](QDialog& d) {
        EXPECT_EQ(&d, win.w.FModbusStartAdd_SD);
        QTableWidget* grid = win.w.FModbusStartAdd_SD->sga;
        for (int r = 0; r < grid->rowCount(); ++r) names << grid->item(r, 0)->text();
        grid->item(0, 1)->setText("100");
        win.w.FModbusStartAdd_SD->CB_En_NodeState->setChecked(true);
        return !names.isEmpty();
    };
    win.w.BtnClick(win.w.Btn_SaveConfManual);
    EXPECT_EQ(names, QStringList{"5 - 12345678"});
    const auto doc = win.saved();
    const pugi::xml_node node = doc.child("M-Bus_Network").child("Nodo");
    // With the node state enabled, the start register 100 goes to the state itself and the node's
    // first record follows at 101.
    EXPECT_STREQ(node.attribute("Node_State").value(), "100");
    EXPECT_STREQ(node.child("Variabile").attribute("ModReg").value(), "101");
}

TEST(TFScanDecode, StartDiscardsThePreviousResultAndASilentGatewayReturnsToTheSettings)
{
    Window win;
    win.gateway.mode = Gateway::Mode::Silent;
    ASSERT_TRUE(win.scan());
    EXPECT_EQ(win.ui.errors(), QStringList{win.text(1229)});
    EXPECT_EQ(win.w.formStyle(), 1);
    // The command is never confirmed here, so it goes out three times instead of once.
    EXPECT_EQ(win.gateway.count(gateway::DisableAnalyzer), 3);

    win.gateway.mode = Gateway::Mode::Answers;
    ASSERT_TRUE(win.scan());
    // Showing the window again changes the page but keeps the slaves. The next start therefore has
    // something to discard.
    win.w.FormShow();  // shown again: settings, the result still held
    EXPECT_EQ(win.w.formStyle(), 1);
    EXPECT_EQ(win.w.Slave_List_MBus.size(), 1u);
    win.ui.clear();
    win.gateway.mode = Gateway::Mode::Silent;
    win.w.BtnClick(win.w.Btn_StartScan);
    // Checked straight after the click, while the scan is still running: the old result is cleared
    // at the start, not when the new scan ends.
    EXPECT_EQ(win.w.formStyle(), 2);
    EXPECT_TRUE(win.w.Slave_List_MBus.empty());
    EXPECT_EQ(win.w.VST->topLevelItemCount(), 0);
    ASSERT_TRUE(waitFor([&] { return !win.w.scanRunning(); }));
    EXPECT_EQ(win.ui.errors(), QStringList{win.text(1229)});
    EXPECT_EQ(win.w.formStyle(), 1);
    EXPECT_TRUE(win.w.Slave_List_MBus.empty());
}

TEST(TFScanDecode, ResetByteOutOfRangeStartsNoScan)
{
    Window win;
    ASSERT_TRUE(win.scan());
    win.w.FormShow();  // settings, the result still held
    win.w.CB_Opt_App_Reset->setChecked(true);
    // One value just above the range of a byte, one just below it, and one that is no number.
    for (const char* bad : {"256", "-1", "x"}) {
        win.ui.clear();
        win.w.E_Opt_App_Reset_Byte->setText(bad);
        win.w.BtnClick(win.w.Btn_StartScan);
        EXPECT_EQ(win.ui.errors(), QStringList{win.text(1243)}) << bad;
        EXPECT_FALSE(win.w.scanRunning());
        EXPECT_EQ(win.w.formStyle(), 1);
        // Only the first pass finds a slave to discard. In the later ones the list is already
        // empty.
        EXPECT_TRUE(win.w.Slave_List_MBus.empty());  // discarded before the check
    }
    win.w.E_Opt_App_Reset_Byte->setText("");  // ticked but empty: no reset byte
    // A silent gateway ends the scan early. Message 1229 in place of 1243 shows that the empty box
    // was accepted and the scan really started.
    win.gateway.mode = Gateway::Mode::Silent;
    win.ui.clear();
    ASSERT_TRUE(win.scan());
    EXPECT_EQ(win.ui.errors(), QStringList{win.text(1229)});
}

TEST(TFScanDecode, ClosingDuringAScanRunsTheEndSteps)
{
    Window win;
    ASSERT_TRUE(win.scanUnderWay());
    // A start during a scan gives message 1226 and leaves the running scan alone.
    win.w.BtnClick(win.w.Btn_StartScan);
    EXPECT_EQ(win.ui.errors(), QStringList{win.text(1226)});
    win.w.reject();  // the title bar's close box
    // The scan may still be running when reject() returns, so its end has to be waited for.
    ASSERT_TRUE(waitFor([&] { return !win.w.scanRunning(); }));
    EXPECT_EQ(win.gateway.count(gateway::DisableAnalyzer), 1);
    EXPECT_FALSE(win.w.T_InScan->isActive());
    EXPECT_TRUE(win.w.Slave_List_MBus.empty());
    // Still only message 1226 from the second start: closing the window adds none of its own.
    EXPECT_EQ(win.ui.shown.size(), 1u);
    win.w.FormShow();
    EXPECT_EQ(win.w.formStyle(), 1);
}

// The window has no Cancel button: Escape neither closes it nor stops the scan it runs; only the
// title bar's close box closes it.
TEST(TFScanDecode, EscapeNeitherClosesTheWindowNorStopsItsScan)
{
    Window win;
    // The window must be shown and active for the key press to reach it.
    ASSERT_TRUE(testing_support::showActive(win.w));
    ASSERT_TRUE(win.scanUnderWay());
    testing_support::press(Qt::Key_Escape);
    EXPECT_TRUE(win.w.isVisible());
    EXPECT_TRUE(win.w.scanRunning());
    // Leaving analyzer mode is part of ending a scan, so a count of 0 shows that the end has not
    // even begun.
    EXPECT_EQ(win.gateway.count(gateway::DisableAnalyzer), 0);
    // Ends the scan by its own button, so that the window is not destroyed with a scan still
    // running.
    win.w.BtnClick(win.w.Btn_StopScan);
    ASSERT_TRUE(waitFor([&] { return !win.w.scanRunning(); }));
    win.w.hide();
}

TEST(TFScanDecode, SerialLineThatCannotBeOpened)
{
    Window win;
    // Index 1 selects the serial line in place of the network gateway.
    win.w.CB_HardwareType->setCurrentIndex(1);
    win.w.CB_ComPort->clear();
    win.w.CB_ComPort->addItem(win.file("no-such-line"));
    ASSERT_TRUE(win.scan());
    EXPECT_EQ(win.ui.errors(), QStringList{"Error accessing specified device (Error: 2) "});  // no such file
    EXPECT_EQ(win.w.formStyle(), 1);
    // The gateway is up and would have answered, so an empty record shows that the serial choice
    // sent nothing over the network.
    EXPECT_TRUE(win.gateway.receivedNothing());
}

TEST(TFScanDecode, ProgressLines)
{
    Window win;
    // The events are passed in directly, without a scan. Seven events make five lines, since the
    // first two share one line and so do the last two. In between, a third value of 0 marks an
    // address as not found, and the fourth chooses how it is written: 1 gives decimal with a tab,
    // 2 gives eight hexadecimal digits.
    const ScanEvent events[] = {{1, 0, 0, 1}, {1, 0, 0, 2}, {2, 7, 0, 1}, {2, 250, 1, 1},
                                {2, 0x0123ABCD, 1, 2}, {3, 0, 0, 1}, {3, 0, 0, 2}};
    for (const ScanEvent& e : events) win.w.Update_Slave_List(e);
    EXPECT_EQ(win.lines(), (QStringList{win.text(1227), "ID = 7\t[NOT FOUND]", "ID = 250\t", "ID = 0123ABCD", win.text(1228)}));
}

TEST(TFScanDecode, StopEndsWithTheResultSoFar)
{
    Window win;
    ASSERT_TRUE(win.scanUnderWay());
    win.w.BtnClick(win.w.Btn_StopScan);
    ASSERT_TRUE(waitFor([&] { return !win.w.scanRunning(); }));
    EXPECT_EQ(win.w.formStyle(), 3);
    EXPECT_EQ(win.w.L_Num_Slave->text(), "0");
    // Fewer than 251 lines shows that the scan was cut short and did not simply run to its end.
    EXPECT_LT(win.lines().size(), 251);
    win.w.BtnClick(win.w.Btn_NewScan);
    EXPECT_EQ(win.w.formStyle(), 1);
}

// Stop Scan takes Start Scan's place and Start Scan New Scan's: a double click on either acts once.
TEST(TFScanDecode, ADoubleClickOnStartScanRunsTheScan)
{
    Window win;
    ASSERT_TRUE(testing_support::showActive(win.w));
    testing_support::Mouse mouse;
    // The second press lands where Stop Scan now stands. The full 251 lines below show that it did
    // not stop the scan.
    mouse.doubleClick(testing_support::Mouse::on(win.w.Btn_StartScan));
    ASSERT_TRUE(waitFor([&] { return !win.w.scanRunning(); }));
    EXPECT_EQ(win.w.formStyle(), 3);
    EXPECT_EQ(win.lines().size(), 251);
    EXPECT_EQ(win.w.L_Num_Slave->text(), "1");
    win.w.hide();
}

TEST(TFScanDecode, ADoubleClickOnNewScanShowsTheSettings)
{
    Window win;
    ASSERT_TRUE(testing_support::showActive(win.w));
    ASSERT_TRUE(win.scan());
    testing_support::Mouse mouse;
    mouse.doubleClick(testing_support::Mouse::on(win.w.Btn_NewScan));
    EXPECT_EQ(win.w.formStyle(), 1);
    EXPECT_FALSE(win.w.scanRunning());
    // Still the one command from the first scan, so the second press did not start another.
    EXPECT_EQ(win.gateway.count(gateway::EnableAnalyzer), 1);
    win.w.hide();
}

// A click after the double-click interval is taken by the button that took the place.
TEST(TFScanDecode, AClickOnStopScanAfterTheIntervalStopsTheScan)
{
    Window win;
    win.gateway.mode = Gateway::Mode::NoMeterAnswers;
    ASSERT_TRUE(testing_support::showActive(win.w));
    testing_support::Mouse mouse;
    // The point is taken once, before the first click, because both clicks must hit the same place
    // although the button there changes.
    const QPoint at = testing_support::Mouse::on(win.w.Btn_StartScan);
    mouse.click(at);
    ASSERT_TRUE(waitFor([&] { return win.w.LB_AvailableDevice->count() > 0; }));
    mouse.click(at);
    ASSERT_TRUE(waitFor([&] { return !win.w.scanRunning(); }));
    EXPECT_EQ(win.w.formStyle(), 3);
    EXPECT_LT(win.lines().size(), 251);
    win.w.hide();
}

TEST(TFScanDecode, AbortKeepsTheSlavesAlreadyRead)
{
    Window win;
    win.gateway.mode = Gateway::Mode::NoMeterAfterFive;
    win.w.BtnClick(win.w.Btn_StartScan);
    // More than five lines means that addresses 0 to 5 are done and the meter at 5 has been read.
    // From address 6 on no meter answers, which leaves time for the abort.
    ASSERT_TRUE(waitFor([&] { return win.w.LB_AvailableDevice->count() > 5; }));
    win.w.BtnClick(win.w.Btn_AbortScan);
    ASSERT_TRUE(waitFor([&] { return !win.w.scanRunning(); }));
    EXPECT_LT(win.lines().size(), 251);
    EXPECT_EQ(win.w.formStyle(), 3);
    EXPECT_EQ(win.w.L_Num_Slave->text(), "1");
    ASSERT_EQ(win.w.Slave_List_MBus.size(), 1u);
    EXPECT_EQ(win.w.Slave_List_MBus[0].Primary_Addresss, 5);
    EXPECT_EQ(win.w.VST->topLevelItemCount(), 1);
    EXPECT_EQ(win.gateway.count(gateway::DisableAnalyzer), 1);
    // An abort asked for by the user is no failure, so no message appears.
    EXPECT_TRUE(win.ui.shown.empty());
}

TEST(TFScanDecode, ParGenAddressAndDotKey)
{
    Window win;
    // Only the first and fourth parts are present, to tell a box that is loaded from one that is
    // left alone.
    win.write(win.state.files.FileName_ParGen, "<ParGen><PROFINET_IP1>10</PROFINET_IP1><PROFINET_IP4>7</PROFINET_IP4></ParGen>");
    win.w.E_IP1->setText("192");
    win.w.FormShow();
    EXPECT_EQ(win.w.E_IP1->text(), "10");
    EXPECT_EQ(win.w.E_IP2->text(), "0");  // no key: left as it was
    EXPECT_EQ(win.w.E_IP4->text(), "7");
    // "." moves on through the four boxes and is typed into none of them, the fourth's included.
    ASSERT_TRUE(testing_support::showActive(win.w));
    win.w.E_IP1->setFocus();
    // The last dot is typed with the fourth box already focused. It must neither appear there nor
    // move the focus on.
    testing_support::type("192.168.0.7.");
    EXPECT_EQ((QStringList{win.w.E_IP1->text(), win.w.E_IP2->text(), win.w.E_IP3->text(), win.w.E_IP4->text()}),
              (QStringList{"192", "168", "0", "7"}));
    EXPECT_EQ(QApplication::focusWidget(), win.w.E_IP4);
    // The application reset's byte takes no "." either; other keys pass.
    win.w.E_Opt_App_Reset_Byte->setText("5");
    for (const char* key : {".", "1"}) {
        // The event goes straight to the box, so the focus does not matter. The dot is dropped and
        // the 1 is added after the 5, giving 51.
        QKeyEvent press(QEvent::KeyPress, *key == '.' ? Qt::Key_Period : Qt::Key_1, Qt::NoModifier, QString::fromLatin1(key));
        QApplication::sendEvent(win.w.E_Opt_App_Reset_Byte, &press);
    }
    EXPECT_EQ(win.w.E_Opt_App_Reset_Byte->text(), "51");
    win.w.hide();
}

TEST(TFScanDecode, AParGenThatCannotBeParsedIsReported)
{
    Window win;
    // The closing ParGen tag is left out on purpose. The address part before it is well formed,
    // yet it must not reach the box either.
    win.write(win.state.files.FileName_ParGen, "<ParGen><PROFINET_IP1>10</PROFINET_IP1>");
    win.ui.clear();
    win.w.FormShow();
    ASSERT_EQ(win.ui.errors().size(), 1);
    EXPECT_TRUE(win.ui.errors()[0].startsWith(win.state.files.FileName_ParGen)) << win.ui.errors()[0].toStdString();
    EXPECT_EQ(win.w.E_IP1->text(), "127");  // left as it was
    EXPECT_EQ(win.w.formStyle(), 1);
}

TEST(ScanDialogs, KeyStartsEmptyAndIsChecked)
{
    Project p;
    TFInsertKeyWireless d(p.state);
    struct Case {
        const char* key;
        int error;  // 0: accepted
    };
    // 31 characters are too few (1304), 32 with a G are not all hexadecimal (1303), and 32
    // hexadecimal digits are accepted.
    const Case cases[] = {{"0123456789ABCDEF0123456789ABCDE", 1304},
                          {"0123456789ABCDEF0123456789ABCDEG", 1303},
                          {"0123456789ABCDEF0123456789ABCDEF", 0}};
    for (const Case& c : cases) {
        p.ui.clear();
        // Reset each time, so that the result checked below can only come from this click.
        d.setResult(QDialog::Rejected);
        d.E_Key->setText(QString::fromLatin1(c.key));
        d.Btn_OKClick();
        EXPECT_EQ(p.ui.errors(), c.error ? QStringList{p.state.Lang_Strings[c.error]} : QStringList{}) << c.key;
        EXPECT_EQ(d.result(), c.error ? QDialog::Rejected : QDialog::Accepted);
    }
    d.show();
    // The accepted key was still in the field, so it is showing the dialog that clears it.
    EXPECT_TRUE(d.E_Key->text().isEmpty());
    // Typed and pasted letters come out upper case, a to z only.
    for (const QChar c : QStringLiteral("0a1f")) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(d.E_Key, &key);
    }
    EXPECT_EQ(d.E_Key->text(), u"0A1F");
    // The accented letter keeps its lower case, which a general conversion to upper case would
    // change.
    QGuiApplication::clipboard()->setText(QStringLiteral("bc\u00e9"));
    d.E_Key->paste();
    EXPECT_EQ(d.E_Key->text(), QStringLiteral("0A1FBC\u00e9"));
    d.hide();
}

// The key field edits as a line edit does: at most 32 characters, the editing keys, and the text
// selected when it takes the focus by the keyboard but not by a click nor back from a menu.
TEST(ScanDialogs, KeyFieldEditsAsALineEdit)
{
    QWidget window;
    // Owned by the parent widget and deleted with it.
    KeyField& f = *new KeyField(&window);
    // Characters are inserted from the event's text, so letters and digits can use Key_unknown.
    // The editing keys are told by their key code and carry no text.
    const auto press = [&](int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(&f, &e);
    };
    // Sends the loss and the return of the focus with a given reason, without the window having to
    // be shown.
    const auto focus = [&](Qt::FocusReason reason) {
        QFocusEvent out(QEvent::FocusOut, reason), in(QEvent::FocusIn, reason);
        QCoreApplication::sendEvent(&f, &out);
        QCoreApplication::sendEvent(&f, &in);
    };
    for (int i = 0; i < 33; ++i) press(Qt::Key_unknown, Qt::NoModifier, QString(QChar(u'0' + i % 10)));
    EXPECT_EQ(f.text(), u"01234567890123456789012345678901");  // the 33rd refused
    press(Qt::Key_Backspace);
    press(Qt::Key_Home);
    press(Qt::Key_Delete);
    press(Qt::Key_Right);
    press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_unknown, Qt::NoModifier, QStringLiteral("f"));  // replaces the selection
    // Backspace took the last 1 and Delete the leading 0, leaving 30 characters. The caret then
    // passed the 1 and Shift selected the 2, which the f replaced in upper case.
    EXPECT_EQ(f.text(), u"1F3456789012345678901234567890");
    press(Qt::Key_End, Qt::ShiftModifier);
    press(Qt::Key_Backspace);
    EXPECT_EQ(f.text(), u"1F");
    focus(Qt::MouseFocusReason);
    press(Qt::Key_unknown, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(f.text(), u"1FA");
    focus(Qt::PopupFocusReason);
    press(Qt::Key_unknown, Qt::NoModifier, QStringLiteral("e"));
    EXPECT_EQ(f.text(), u"1FAE");
    focus(Qt::TabFocusReason);
    press(Qt::Key_unknown, Qt::NoModifier, QStringLiteral("b"));
    // Tab selected the whole text, so the single letter replaced all four characters.
    EXPECT_EQ(f.text(), u"B");
    QGuiApplication::clipboard()->setText(QString(40, u'c'));
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.text(), QStringLiteral("B") + QString(31, u'C'));  // pasted as far as there is room
}

TEST(ScanDialogs, StartRegisterAndStartAddresses)
{
    Project p;
    TFScanModbusStart start(p.state);
    // Both ends of the accepted range, 1 to 65535, with the values just outside it and one that is
    // no number.
    for (auto [text, ok] : {std::pair{"0", false}, {"65536", false}, {"x", false}, {"1", true}, {"65535", true}}) {
        p.ui.clear();
        start.E_StartModAdd->setText(text);
        start.Btn_OKClick();
        EXPECT_EQ(p.ui.errors().size(), ok ? 0u : 1u) << text;
        if (ok) {
            EXPECT_EQ(start.StartModAdd, QString(text).toInt());
        }
    }
    TFModbusStartAdd_SD grid(p.state);
    EXPECT_TRUE(grid.Check_Data());  // no slaves, no rows
    // Fills column 1 only, one row per text. The table takes ownership of the items.
    const auto fill = [&](QStringList cells) {
        grid.sga->setRowCount(int(cells.size()));
        for (int r = 0; r < cells.size(); ++r) grid.sga->setItem(r, 1, new QTableWidgetItem(cells[r]));
    };
    const QString& rowText = p.state.Lang_Strings[1508];
    // 59999 passes and 60000 does not, so the limit here is lower than in the dialog above. The
    // message counts rows from 1, and checking stops at the first bad row: the empty third one is
    // not reported.
    fill({"59999", "60000", ""});
    p.ui.clear();
    EXPECT_FALSE(grid.Check_Data());
    EXPECT_EQ(p.ui.errors(), QStringList{rowText + "2" + p.state.Lang_Strings[1510]});
    // An empty cell has a message of its own, 1509, where a value out of range gives 1510.
    fill({"1", ""});
    p.ui.clear();
    EXPECT_FALSE(grid.Check_Data());
    EXPECT_EQ(p.ui.errors(), QStringList{rowText + "2" + p.state.Lang_Strings[1509]});
}
