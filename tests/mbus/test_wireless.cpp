// The wireless path: radio set-up per module and mode, key installation, telegrams of security
// modes 5 and 7 (encrypted outside the project), and telegrams that lie about their lengths.
#include "mbus/wireless_engine.h"
#include "mbus/wireless_telegram.h"
#include "mbus/wireless_view.h"
#include "platform/udp_transport.h"
#include "tests/mbus/radio_gateway.h"

#include <QUdpSocket>
#include <random>
#include <gtest/gtest.h>

namespace {

using namespace mbus;
using namespace wmbus_test;

// Lets the telegrams below be written as spaced hex pairs. The spaces are stripped before
// decoding, so the result has one byte for each pair, zero bytes included.
QByteArray hex(const char* h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); }

// The caller must pass at least crypto::kBlock bytes: the fixed-size span is built from the bare
// pointer and does not check the length of `b`.
crypto::Key keyOf(const QByteArray& b)
{
    return crypto::Key(std::span<const uint8_t, crypto::kBlock>(reinterpret_cast<const uint8_t*>(b.constData()), crypto::kBlock));
}

// A plain telegram (CI 7A, no encryption) of meter `id`: flow temperature 29.9 C, then the module's
// tail with the signal strength `rssi` (Telit: L + 3 bytes in all, RadioCrafts: L + 1).
QByteArray plainTelegram(uint8_t id, uint8_t rssi = 0x50, RadioModule module = RadioModule::Telit)
{
    // The leading 00 only holds the place of the length byte L. `id` becomes the lowest byte of
    // the address, so different ids make different meters. The last record, 02 5A 2B 01, is
    // little-endian: 0x012B = 299, or 29.9 C.
    QByteArray t = hex("00 44 2D 2C") + char(id) + hex("00 00 00 01 07 7A 10 00 00 00 02 5A 2B 01");
    // Telit's tail has one more byte before the signal strength, so the same content is 21 bytes
    // for Telit and 20 for RadioCrafts.
    if (module == RadioModule::Telit) t += char(0);
    t += char(rssi);
    // L can only be set once the tail is on, since it is worked out from the full size: 21 - 3 =
    // 18 for Telit, 20 - 1 = 19 for RadioCrafts.
    t[0] = char(t.size() - (module == RadioModule::Telit ? 3 : 1));
    return t;
}

// Couples a real engine to the scripted gateway without any socket. The engine is declared last
// because it is handed the gateway, its clock and a callback that fills `rows`; members are
// destroyed in reverse order, so it goes before the things it uses. The callback captures `this`,
// so a Listener must stay where it was built.
struct Listener {
    RadioGateway gateway;
    std::vector<WirelessRow> rows;
    std::unique_ptr<WirelessEngine> engine;

    explicit Listener(RadioModule module, int mode = kModeS, int channel = 0)
    {
        // Has to precede start(): the engine asks the gateway which module it has, and the set-up
        // commands depend on the answer.
        gateway.module = module;
        engine = std::make_unique<WirelessEngine>(WirelessSettings{kGateway, mode, channel}, gateway, gateway.clock,
                                                  [this](const WirelessRow& r) { rows.push_back(r); });
        // start() only begins the exchange; pump() carries it through, so a test gets a Listener
        // whose radio set-up has already run.
        engine->start();
        pump();
    }
    void pump() { engine_test::runUntilIdle(*engine, gateway); }
    // Hands the telegram to the engine as if it came from the gateway's address, then lets any
    // work it causes finish, so the caller can check meters and rows at once.
    void hear(const QByteArray& telegram)
    {
        engine->onReceived(kGateway, telegram);
        pump();
    }
    // Copies what was sent from index `first` on. Tests note gateway.sent.size() before an action
    // and pass it here, which leaves the set-up traffic out of the comparison. `first` must not
    // exceed the number sent.
    std::vector<QByteArray> sentFrom(size_t first) const { return {gateway.sent.begin() + long(first), gateway.sent.end()}; }
};

// Reduces a script to its requests, in order, so that it can be compared with a plain list of
// commands.
std::vector<QByteArray> requests(const Script& s)
{
    std::vector<QByteArray> out;
    for (const Exchange& e : s) out.push_back(e.request);
    return out;
}

TEST(RadioSetUp, TelitCommandsPerMode)
{
    const std::vector<QByteArray> full = {"+++", "ATR\r", "ATS400=1\r", "ATS401=0\r", "ATS402=191\r", "ATS420=6\r",
                                          "ATS421=0\r", "ATS422=3\r", "ATS430=5\r", "ATS431=5\r", "ATS440=0\r",
                                          "ATS441=0\r", "ATS442=0\r", "ATS452=0\r", "ATS453=0\r", "ATS454=0\r", "ATO\r"};
    // Modes N1 and N2 leave out registers 421, 442 and 454, which makes 14 commands instead of the
    // 17 of modes S, T and C.
    const std::vector<QByteArray> n1 = {"+++", "ATR\r", "ATS400=15\r", "ATS401=0\r", "ATS402=191\r", "ATS420=6\r",
                                        "ATS422=3\r", "ATS430=5\r", "ATS431=5\r", "ATS440=0\r", "ATS441=0\r",
                                        "ATS452=0\r", "ATS453=0\r", "ATO\r"};
    EXPECT_EQ(requests(Telit_Config(kModeS, 6)), full);
    EXPECT_EQ(requests(Telit_Config(kModeN1, 6)), n1);
    for (int mode : {kModeT, kModeC}) EXPECT_EQ(Telit_Config(mode, 0).size(), 17u) << mode;
    EXPECT_EQ(Telit_Config(kModeN2, 0).size(), 14u);

    // The engine sends them, after the gateway's two commands, each once "OK\r" came.
    Listener l(RadioModule::Telit, kModeN1, 6);
    ASSERT_TRUE(l.engine->listening());
    std::vector<QByteArray> expected = {gateway::EnableConfiguration, gateway::TypeRadioModule};
    expected.insert(expected.end(), n1.begin(), n1.end());
    // Compares the whole history, so a repeated, missing or reordered command fails here as well
    // as a wrong one.
    EXPECT_EQ(l.gateway.sent, expected);
}

TEST(RadioSetUp, RadioCraftsCommandsPerMode)
{
    const struct {
        int mode;
        uint8_t code;
    } cases[] = {{kModeS, 3}, {kModeT, 1}, {kModeC, 10}, {kModeN1, 17}, {kModeN2, 16}};
    // Only the second byte of the request depends on the mode; the other bytes are the same for
    // all five.
    for (const auto& c : cases)
        EXPECT_EQ(Make_Req_RadioCrafts_Config(c.mode), hex("03") + char(c.code) + hex("04 00 05 01 12 01 16 17 3A 01 3D 02 37 01"))
            << c.mode;

    Listener l(RadioModule::RadioCrafts, kModeT);
    ASSERT_TRUE(l.engine->listening());
    // Skips the two commands meant for the gateway itself, so index 0 is the first one for the
    // module.
    const std::vector<QByteArray> sent = l.sentFrom(2);
    // Five set-up requests, then three for each of the 64 key places, then the closing "X": 198 in
    // all.
    ASSERT_EQ(sent.size(), 5u + 64 * 3 + 1);
    EXPECT_EQ(sent[0], hex("00"));
    EXPECT_EQ(sent[1], "0");
    EXPECT_EQ(sent[2], "M");
    EXPECT_EQ(sent[3], Make_Req_RadioCrafts_Config(kModeT));
    EXPECT_EQ(sent[4], hex("FF"));
    // Every key place, 1 to 64, is cleared.
    EXPECT_EQ(sent[5], "B");
    EXPECT_EQ(sent[6], hex("01"));
    // Places count from 1, not 0. The eight zero bytes that follow have the length of the meter
    // identity written there when a key is installed.
    EXPECT_EQ(sent[7], QByteArray(8, '\0'));
    // Place n has its number at index 5 + (n - 1) * 3 + 1, so place 64 (hex 40) is at index 195.
    EXPECT_EQ(sent[5 + 63 * 3 + 1], hex("40"));
    EXPECT_EQ(sent.back(), "X");
}

TEST(RadioSetUp, WrongOrMissingAnswersEndTheScan)
{
    RadioGateway g;
    // With no answer at all the set-up cannot advance. The engine must then stop by itself with
    // result 2 and still send the gateway DisableConfiguration as its last command.
    g.silent = true;
    WirelessEngine e({kGateway}, g, g.clock, {});
    e.start();
    engine_test::runUntilIdle(e, g);
    EXPECT_FALSE(e.running());
    EXPECT_EQ(e.result(), 2);
    EXPECT_EQ(g.sent.back(), gateway::DisableConfiguration);
}

TEST(WirelessTelegrams, Mode5DecryptedWithTheKeyCriptedWithout)
{
    const auto f = fixtures();
    if (f.empty()) GTEST_SKIP() << "tests/data/wmbus/telegrams.txt missing";
    Listener l(RadioModule::Telit);
    l.hear(f.at("mode5"));
    ASSERT_EQ(l.engine->meters().size(), 1u);
    const TSlave_wMBus& m = l.engine->meters()[0];
    // Without a key the header is still readable, so the meter is listed with its manufacturer and
    // address, but it has no records.
    EXPECT_TRUE(m.Cripted);
    EXPECT_TRUE(m.List_Var.empty());
    EXPECT_EQ(m.ALA_Manu_str, "KAM");
    EXPECT_EQ(m.ALA_Address, 0x12345678u);
    EXPECT_EQ(m.RSSI, -82);  // Telit: -0x50 - 2

    const size_t before = l.gateway.sent.size();
    // This only accepts the key; the commands go out during the pump() that follows, after which
    // the engine must be listening again to hear the next telegram.
    ASSERT_TRUE(l.engine->Insert_Wireless_Key(0, keyOf(f.at("key"))));
    l.pump();
    ASSERT_TRUE(l.engine->listening());
    // Registers 461 to 468 take the meter's identity byte by byte in decimal, low byte first:
    // 0x2C2D gives 45 and 44, 0x12345678 gives 120, 86, 52, 18, then version 27 and type 22.
    std::vector<QByteArray> key = {"+++", "ATS461=45\r", "ATS462=44\r", "ATS463=120\r", "ATS464=86\r", "ATS465=52\r",
                                   "ATS466=18\r", "ATS467=27\r", "ATS468=22\r"};
    // The sixteen key bytes go to registers 470 to 485, one command each; the fixture's key is 00
    // to 0F, so each value equals its offset.
    for (int k = 0; k < 16; ++k) key.push_back("ATS" + QByteArray::number(470 + k) + '=' + QByteArray::number(k) + '\r');
    key.push_back("ATS460=5\r");
    key.push_back("ATO\r");
    EXPECT_EQ(l.sentFrom(before), key);

    l.hear(f.at("mode5"));
    ASSERT_EQ(l.engine->meters().size(), 1u);  // the same meter, updated
    const TSlave_wMBus& d = l.engine->meters()[0];
    EXPECT_FALSE(d.Cripted);
    // 2F 2F, 0C 13 (8-digit BCD volume), 02 5A (flow temperature), then 20 fillers.
    ASSERT_EQ(d.List_Var.size(), 24u);
    // Fillers keep their own entries in List_Var, marked by Real_Wireless_Var being false, so the
    // first real record is at index 2.
    EXPECT_FALSE(d.List_Var[0].Real_Wireless_Var);
    EXPECT_EQ(d.List_Var[2].dimension(), 12);
    EXPECT_TRUE(d.List_Var[2].Is_BCD());
    // For a BCD record dato_A() gives the raw digits, one per four bits, so the reading 12345678
    // appears as hex 0x12345678.
    EXPECT_EQ(uint32_t(d.List_Var[2].dato_A()), 0x12345678u);
    EXPECT_EQ(d.List_Var[2].VIF(), 0x13);
    EXPECT_EQ(d.List_Var[3].dimension(), 2);
    EXPECT_EQ(d.List_Var[3].dato_A(), 0x012B);
    EXPECT_FALSE(d.List_Var[4].Real_Wireless_Var);
    EXPECT_EQ(l.rows.back().index, 0);
    EXPECT_FALSE(l.rows.back().meter.Cripted);
}

TEST(WirelessTelegrams, Mode7KeyByCmacOfTheCounter)
{
    const auto f = fixtures();
    if (f.empty()) GTEST_SKIP() << "tests/data/wmbus/telegrams.txt missing";
    std::vector<TSlave_wMBus> meters;
    crypto::CbcDecryptor aes;
    const QByteArray t = f.at("mode7");
    const auto bytes = [&](const QByteArray& b) { return std::span(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())); };
    // The decoder is called directly, without an engine. It adds the unknown meter to the empty
    // list and returns its index, 0.
    ASSERT_EQ(Decode_Wireless_Frame(meters, bytes(t), RadioModule::Telit, aes, QDateTime::currentDateTime()), 0);
    EXPECT_TRUE(meters[0].Cripted);
    EXPECT_TRUE(meters[0].List_Var.empty());

    // A wrong key: the decryption does not begin with 2F 2F and the meter stays as it was.
    meters[0].Enable_Key = true;
    meters[0].Key = keyOf(QByteArray(16, '\x55'));
    // A marker no decoding of this telegram would give: had the failed decryption touched the
    // meter, RSSI would be -0x10 - 2 = -18.
    meters[0].RSSI = 7;
    QByteArray louder = t;
    // The last byte is the module's signal strength, outside the encrypted data, so changing it
    // does not disturb the decryption.
    louder[louder.size() - 1] = char(0x10);
    // The index is returned even when the key is wrong, so the return value alone does not tell a
    // caller that the meter was updated.
    EXPECT_EQ(Decode_Wireless_Frame(meters, bytes(louder), RadioModule::Telit, aes, QDateTime::currentDateTime()), 0);
    EXPECT_EQ(meters[0].RSSI, 7);
    EXPECT_TRUE(meters[0].Cripted);

    meters[0].Key = keyOf(f.at("key"));
    Decode_Wireless_Frame(meters, bytes(louder), RadioModule::Telit, aes, QDateTime::currentDateTime());
    EXPECT_FALSE(meters[0].Cripted);
    EXPECT_EQ(meters[0].RSSI, -18);
    ASSERT_GE(meters[0].List_Var.size(), 3u);
    EXPECT_EQ(meters[0].List_Var[2].dimension(), 4);  // 04 13: volume, 32-bit
    EXPECT_EQ(meters[0].List_Var[2].dato_A(), 1000);
}

TEST(WirelessTelegrams, ARecordCutByTheTelegramsEndIsNotReadFromTheModulesTail)
{
    // CI 7A, mode 0: a 16-bit volume 0x1234, then DIF 52 VIF 08 whose two data bytes would lie past
    // the telegram's last byte. Telit: L 14 and the tail 00 50; RadioCrafts: L 15, its tail the
    // signal strength 0x22 alone, here after a record of one byte (DIF 51).
    const std::pair<RadioModule, const char*> cases[] = {
        {RadioModule::Telit, "14 44 2D 2C 78 56 34 12 01 07 7A 10 00 00 00 02 13 34 12 52 08 00 50"},
        {RadioModule::RadioCrafts, "15 44 2D 2C 78 56 34 12 01 07 7A 10 00 00 00 02 13 34 12 51 08 22"},
    };
    for (const auto& [module, telegram] : cases) {
        SCOPED_TRACE(telegram);
        const QByteArray t = hex(telegram);
        // Confirms that the sample's length fits its module, so that a short record list can only
        // come from the record check and not from a malformed sample.
        ASSERT_TRUE(isRadioTelegram(t, module));
        std::vector<TSlave_wMBus> meters;
        crypto::CbcDecryptor aes;
        ASSERT_EQ(Decode_Wireless_Frame(meters, {reinterpret_cast<const uint8_t*>(t.constData()), size_t(t.size())}, module,
                                        aes, QDateTime::currentDateTime()),
                  0);
        // The cut record is dropped whole. In the Telit case the two tail bytes would exactly fill
        // its data, so a check against the buffer's end alone would accept it; the limit has to
        // come from L.
        ASSERT_EQ(meters[0].List_Var.size(), 1u);
        EXPECT_EQ(meters[0].List_Var[0].Desc_Type_Data(), "Volume m3");
        // 0x1234 is 4660, scaled by a thousandth to 4.66 m3.
        EXPECT_NEAR(meters[0].List_Var[0].value(), 4.66, 1e-9);
    }
}

TEST(WirelessTelegrams, SameMeterTwiceIsOneEntry)
{
    Listener l(RadioModule::RadioCrafts);
    const RadioModule rc = RadioModule::RadioCrafts;
    l.hear(plainTelegram(1, 0x50, rc));
    l.hear(plainTelegram(2, 0x50, rc));
    l.hear(plainTelegram(1, 0xF0, rc));  // RadioCrafts: -16 / 2 + 1
    ASSERT_EQ(l.engine->meters().size(), 2u);
    EXPECT_EQ(l.engine->meters()[0].RSSI, -7);
    EXPECT_FALSE(l.engine->meters()[0].Cripted);
    EXPECT_EQ(l.engine->meters()[0].List_Var.size(), 1u);
    // An update is reported too: three telegrams give three rows for two meters, the third
    // carrying index 0 again.
    ASSERT_EQ(l.rows.size(), 3u);
    EXPECT_EQ(l.rows[2].index, 0);
    // A datagram of another length is no telegram of this module.
    l.hear(plainTelegram(3, 0x50, rc).chopped(1));
    EXPECT_EQ(l.engine->meters().size(), 2u);
}

TEST(KeyInstallation, RadioCraftsTableHolds64Keys)
{
    Listener l(RadioModule::RadioCrafts);
    // One meter more than the table has places; the ids 1 to 65 fit in the single address byte
    // that plainTelegram varies.
    for (int id = 1; id <= 65; ++id) l.hear(plainTelegram(uint8_t(id), 0x50, RadioModule::RadioCrafts));
    ASSERT_EQ(l.engine->meters().size(), 65u);
    const crypto::Key key = keyOf(hex("00112233445566778899AABBCCDDEEFF"));
    const size_t before = l.gateway.sent.size();
    ASSERT_TRUE(l.engine->Insert_Wireless_Key(0, key));
    // Another key while the first is being installed: refused, the meter as it was.
    EXPECT_FALSE(l.engine->Insert_Wireless_Key(1, key));
    EXPECT_FALSE(l.engine->meters()[1].Enable_Key);
    l.pump();
    // Meter index 0 gets place 1. Unlike Telit's registers, the identity here starts with the
    // address, followed by manufacturer, version and type.
    const std::vector<QByteArray> first = {hex("00"), "B", hex("01"), hex("01 00 00 00 2D 2C 01 07"), "K", hex("01"),
                                           hex("00112233445566778899AABBCCDDEEFF"), "A", hex("01"), hex("00 40"), "X"};
    EXPECT_EQ(l.sentFrom(before), first);
    // Starts at 2 because meters 0 and 1 already hold places 1 and 2; the 62 meters left take 3 to
    // 64. Each round must pump, since a key is refused while another is being installed.
    for (int i = 2; i < 64; ++i) {
        ASSERT_TRUE(l.engine->Insert_Wireless_Key(i, key)) << i;
        l.pump();
    }
    // Meter 1 kept the place it took when refused (2); 64 places are gone.
    EXPECT_EQ(l.engine->meters()[63].RadioCrafts_Ind_Tab_Decript, 64);
    EXPECT_FALSE(l.engine->Insert_Wireless_Key(64, key));
    EXPECT_FALSE(l.engine->meters()[64].Enable_Key);
    EXPECT_TRUE(l.engine->Insert_Wireless_Key(1, key));  // a meter with a place may still be keyed
    EXPECT_FALSE(l.engine->Insert_Wireless_Key(65, key));  // no such meter
}

TEST(WirelessTelegrams, LengthsBeyondTheTelegramDoNotReadPastIt)
{
    const auto f = fixtures();
    if (f.empty()) GTEST_SKIP() << "tests/data/wmbus/telegrams.txt missing";
    const crypto::Key key = keyOf(f.at("key"));
    std::vector<QByteArray> cases;
    for (const QByteArray& t : {f.at("mode5"), f.at("mode7"), plainTelegram(1)}) {
        // Runs from the empty telegram to the complete one, so each field is cut at each of its
        // bytes.
        for (qsizetype n = 0; n <= t.size(); ++n) cases.push_back(t.left(n));  // every shortened form
        const auto changed = [&](qsizetype at, char to) {
            QByteArray c = t;
            // An offset beyond a short telegram changes nothing, and the plain copy is tried
            // again: plainTelegram has 21 bytes, so offset 33 does not reach it.
            if (at < c.size()) c[at] = to;
            cases.push_back(c);
        };
        changed(16, char(0xF5));  // mode 5: fifteen blocks
        changed(33, char(0xF0));  // mode 7: fifteen blocks
        changed(14, char(0xFF));  // m far beyond the end
    }
    crypto::CbcDecryptor aes;
    for (const QByteArray& c : cases) {
        // A new list for each case, holding one keyed meter with the identity of the mode 5
        // fixture, so its altered telegrams get as far as decryption and no case inherits the
        // state of the one before.
        std::vector<TSlave_wMBus> meters(1);
        meters[0].ALA_Manufacturer = 0x2C2D;
        meters[0].ALA_Address = 0x12345678;
        meters[0].ALA_Version = 0x1B;
        meters[0].ALA_DeviceType = 0x16;
        meters[0].Enable_Key = true;
        meters[0].Key = key;
        const auto span = std::span(reinterpret_cast<const uint8_t*>(c.constData()), size_t(c.size()));
        const int index = Decode_Wireless_Frame(meters, span, RadioModule::Telit, aes, QDateTime::currentDateTime());
        // Under 12 bytes the telegram is rejected with a negative index. From 12 on it is
        // attributed to a meter, however wrong its inner lengths are.
        EXPECT_EQ(index < 0, c.size() < 12) << c.toHex().constData();
    }
}

TEST(WirelessTelegrams, RandomTelegramsOfAKeyedMeter)
{
    // Random headers behind the CIs that carry one, for a meter whose key is known.
    std::mt19937 rng{11};
    const uint8_t cis[] = {0x7A, 0x72, 0x78, 0x8C, 0x8D, 0x90};
    crypto::CbcDecryptor aes;
    for (int run = 0; run < 20000; ++run) {
        std::vector<uint8_t> t(size_t(rng() % 120));
        for (uint8_t& b : t) b = uint8_t(rng());
        // Both offsets need a telegram of at least 14 bytes. Offset 10 holds the CI, and offset 13
        // is where the next CI falls after an 8C header with its two bytes. Shorter telegrams stay
        // fully random.
        if (t.size() > 13) {
            t[10] = cis[rng() % std::size(cis)];
            t[13] = cis[rng() % std::size(cis)];
        }
        std::vector<TSlave_wMBus> meters;
        if (Decode_Wireless_Frame(meters, t, RadioModule::Telit, aes, QDateTime()) < 0) continue;
        meters[0].Enable_Key = true;
        // The second pass reads the same bytes with the other module's tail and with the key
        // enabled. It must find the meter of the first pass again, not add another, whatever the
        // contents.
        Decode_Wireless_Frame(meters, t, RadioModule::RadioCrafts, aes, QDateTime());
        ASSERT_EQ(meters.size(), 1u);
    }
}

TEST(WirelessLink, APortInUseIsReportedWithItsNumber)
{
    QUdpSocket holder;
    // The system picks a free port and the holder refuses to share it, so the link's own bind has
    // to fail.
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    const uint16_t port = holder.localPort();
    // wirelessLink() returns a factory, hence the second pair of parentheses. The port is not
    // opened until open(), which reports failure by returning false.
    const auto link = wirelessLink(port)();
    EXPECT_FALSE(link->open([](const platform::Endpoint&, const QByteArray&) {}));
    EXPECT_TRUE(bindFailureText(port).contains(QString::number(port)));
}

TEST(WirelessView, ChoicesAndPorts)
{
    // The argument is a position in the list of choices, not a radio mode; looking it up by its
    // text keeps the check independent of the list's order.
    EXPECT_EQ(wirelessModeCode(wirelessModeItems().indexOf("N2")), 17);
    EXPECT_EQ(wirelessModeCode(wirelessModeItems().indexOf("C")), 11);
    EXPECT_EQ(radioChannelItems().indexOf("0 @ 19200 bps"), 6);
    EXPECT_EQ(portOf("65535"), std::optional<uint16_t>(65535));
    // Port 0 is accepted, so callers must test whether the optional holds a value, not whether the
    // number is zero.
    EXPECT_EQ(portOf("0"), std::optional<uint16_t>(0));
    for (const char* bad : {"65536", "-1", "port", ""}) EXPECT_FALSE(portOf(bad)) << bad;
}

TEST(WirelessView, RowTextsAndColours)
{
    TSlave_wMBus m;
    m.Message_Type = 0x44;
    m.LLA_Manufacturer = m.ALA_Manufacturer = 0x2C2D;
    m.LLA_Manu_str = m.ALA_Manu_str = QStringLiteral("KAM");
    m.LLA_Address = m.ALA_Address = 0x12345678;
    m.LLA_Version = m.ALA_Version = 27;
    m.LLA_DeviceType = m.ALA_DeviceType = 22;
    m.RSSI = -82;
    m.Cripted = true;
    // The index counts from 0 and the first column from 1, so 4 is shown as "5". Addresses are
    // written as hex digits, versions and types in decimal with the hex in brackets.
    const auto cells = wirelessRowTexts(4, m);
    EXPECT_EQ(cells[0], "5");
    EXPECT_EQ(cells[2], "0x44");
    EXPECT_EQ(cells[3], "KAM(2C2D)");
    EXPECT_EQ(cells[4], "12345678");
    EXPECT_EQ(cells[5], "27 (1B)");
    EXPECT_EQ(cells[10], "22 (16)");
    EXPECT_EQ(cells[11], "-82");
    EXPECT_TRUE(cells[12].isEmpty());
    EXPECT_EQ(wirelessRowColour(true), 0xFFBBB9u);   // the colour value $B9BBFF is blue, green, red
    EXPECT_EQ(wirelessRowColour(false), 0xA8FFA8u);  // $A8FFA8
    EXPECT_EQ(meterNodeText(m), "Manufacturer = KAM - Address = 12345678 - Version = 27 - Device Type = 22 - CRIPTED!!");
    m.Cripted = false;
    EXPECT_EQ(meterNodeText(m), "Manufacturer = KAM - Address = 12345678 - Version = 27 - Device Type = 22 - ");
}

TEST(WirelessView, CopiesFollowTheReportsAndKeepTheUsersTick)
{
    WirelessMeters copies;
    TSlave_wMBus m;
    m.ALA_Address = 7;
    // A report for index 1 on an empty list makes it grow to two entries, so a report may arrive
    // before those of lower indexes.
    copies.apply({1, m});
    ASSERT_EQ(copies.meters().size(), 2u);
    copies.at(1)->Enable = false;
    m.RSSI = -40;
    // The second report replaces the reading but must not overwrite Enable, which belongs to the
    // user; otherwise each new telegram would undo the tick.
    copies.apply({1, m});
    EXPECT_EQ(copies.meters()[1].RSSI, -40);
    EXPECT_FALSE(copies.meters()[1].Enable);
    // An index past the end gives a null pointer and does not make the list grow, as apply() does.
    EXPECT_EQ(copies.at(2), nullptr);
}

} // namespace
