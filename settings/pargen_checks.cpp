/*
 * Validates the settings of one product and reports the first value it refuses as a text number,
 * with the limit to show where that limit is computed. Small factories such as range, upTo and
 * address build closures, each reading the controls through a Ctx and returning an empty result
 * when the value is fine. checkSettings runs the main address, then an SNMP agent's own settings,
 * then the port, and last the family's block from a table built once. The order decides which
 * message the user sees, and later checks lean on earlier ones, such as address limits on byte
 * counts already found in range. failureMessage turns the result into the text to show.
 */
#include "settings/pargen_checks.h"

#include "common/text.h"
#include "products/products.h"

#include <algorithm>
#include <vector>

namespace settings {

namespace {

using Result = std::optional<CheckFailure>;
using products::Family;
using PS = products::ProductSet;
constexpr products::EthernetSide PN = products::EthernetSide::Profinet;
constexpr products::EthernetSide SNMP = products::EthernetSide::SnmpAgent;

// What each check gets at run time. It keeps a reference to the inputs, so it must not outlive the
// checkSettings call that made it; the closures in the table therefore take it as an argument and
// never store it.
struct Ctx {
    int product;
    const CheckInputs& in;

    // Number fields: an empty text or one that is no 32-bit integer reads as -1.
    int num(const std::string& field) const { return common::strToIntDef(in.read(field), -1); }
    // Only the exact text "1" counts as checked; an empty or any other text leaves the box off,
    // and the checks tied to it are skipped.
    bool checked(const std::string& box) const { return in.read(box) == u"1"; }
    QString trimmed(const std::string& field) const { return common::trim(in.read(field)); }
    int IN() const { return num("E_NB_IN_PROFINET"); }
    int OUT() const { return num("E_NB_OUT_PROFINET"); }
};

using Check = std::function<Result(const Ctx&)>;
using BoundOf = std::function<int(const Ctx&)>;

// The value is given only when the message shows a computed limit; otherwise it stays empty and
// failureMessage returns the text alone.
Result fail(int text, std::optional<int> value = std::nullopt)
{
    return CheckFailure{text, value};
}

bool among(const std::vector<int>& list, int v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

// Outside the given products the check passes without reading its fields, so one family block can
// serve products with different capabilities.
Check onlyFor(PS products, Check check)
{
    return [=](const Ctx& c) { return products.contains(c.product) ? check(c) : Result{}; };
}

// lo..hi inclusive; with `when`, only while that check box is checked.
Check range(std::string field, int lo, int hi, int text, std::string when = {})
{
    // Unreadable text arrives as -1, so with lo at 0 or above an empty field is refused just like
    // a number out of range. Captures are copies because the closure outlives the factory call.
    return [=](const Ctx& c) -> Result {
        if (!when.empty() && !c.checked(when)) return {};
        const int v = c.num(field);
        return v >= lo && v <= hi ? Result{} : fail(text);
    };
}

// 0..bound, the bound computed from the counts and shown after the text.
Check upTo(std::string field, BoundOf bound, int text, std::string when)
{
    return [=](const Ctx& c) -> Result {
        if (!c.checked(when)) return {};
        // The bound is worked out at each check from the counts then entered. If it comes out
        // negative no address fits: with 5 OUT bytes and outMinus(8) it is -3, and every value is
        // refused.
        const int hi = bound(c);
        const int v = c.num(field);
        return v >= 0 && v <= hi ? Result{} : fail(text, hi);
    };
}

// Highest start address that still leaves n bytes up to the end of the OUT data: with 100 bytes
// and n = 8 it is 92, covering bytes 92 to 99. It returns a function rather than a number because
// the table is built before any count is known.
BoundOf outMinus(int n)
{
    return [n](const Ctx& c) { return c.OUT() - n; };
}
BoundOf inMinus(int n)
{
    return [n](const Ctx& c) { return c.IN() - n; };
}

// Placed ahead of an upTo on the same count, this gives a plain "too few bytes" failure first.
// With 9 IN bytes and a minimum of 10, the user gets this text instead of a limit of -1.
Check atLeast(BoundOf count, int minimum, int text, std::string when)
{
    return [=](const Ctx& c) -> Result {
        if (!c.checked(when)) return {};
        return count(c) >= minimum ? Result{} : fail(text);
    };
}

// Refuses one combination of two lists, each value being fine by itself. A list that reads as -1
// matches neither side here, so it passes.
Check both(std::string listA, int a, std::vector<int> bValues, std::string listB, int text)
{
    return [=](const Ctx& c) -> Result {
        const bool bad = c.num(listA) == a && among(bValues, c.num(listB));
        return bad ? fail(text) : Result{};
    };
}

// The twelve octets of an address block: IP and mask always, the gateway while it is enabled.
Check address(const AddressBlock& block, int firstText)
{
    // The block must name at least twelve controls, since the loop indexes 0 to 11 without looking
    // at the size.
    const std::vector<std::string> octets = block.octetControls();
    const std::string gateway = block.gatewayCheck;
    return [=](const Ctx& c) -> Result {
        for (int i = 0; i < 12; ++i) {
            if (i >= 8 && !c.checked(gateway)) break;
            const int v = c.num(octets[size_t(i)]);
            // The message texts lie in a row, one per octet in the same order: with firstText 152,
            // a bad octet at index 5 gives text 157. Inserting a text in that run would shift the
            // messages.
            if (v < 0 || v > 255) return fail(firstText + i);
        }
        return {};
    };
}

// The lower limit differs by caller: with lo = 0 a port of 0 passes, while an empty field, read as
// -1, is still refused.
Check port(std::string field, std::vector<int> refused, int lo, int text)
{
    return [=](const Ctx& c) -> Result {
        const int v = c.num(field);
        return v >= lo && v <= 65535 && !among(refused, v) ? Result{} : fail(text);
    };
}

// Control names and message numbers that let one SNMP check serve two sets of controls. The names
// are string literals, so the pointers stay valid in the stored closure.
struct SnmpControls {
    const char* version;
    const char* level;
    const char* auth;      // nullptr: no minimum length rule
    const char* priv;
    const char* hex;
    const char* port;
    const char* trap;
    int portText, trapText, equalText;
};

Check snmp(SnmpControls s)
{
    return [=](const Ctx& c) -> Result {
        const bool v3 = c.num(s.version) == 2;
        const int level = c.num(s.level);
        // The authentication pass phrase counts at levels 1 and 2, the privacy one only at level
        // 2. Length is taken after trimming, so seven characters and a blank are still too short.
        if (s.auth && v3 && (level == 1 || level == 2) && c.trimmed(s.auth).size() < 8) return fail(1836);
        if (v3 && level == 2) {
            const QString priv = c.trimmed(s.priv);
            // The hex box counts only while it is visible; if hidden, its checked state is ignored
            // and the plain limit of 16 characters applies.
            if (c.in.visible(s.hex) && c.checked(s.hex)) {
                // Two hex digits make one byte, so an odd count is refused before the digits
                // themselves are looked at: "ABC" gives 1801, "ABCG" gives 1802.
                if (priv.size() % 2 != 0) return fail(1801);
                if (!check_Hex_Privacy_Pass(priv)) return fail(1802);
            } else if (priv.size() > 16) {
                return fail(1803);
            }
        }
        const auto portOk = [](int v) { return v >= 1 && v <= 65535 && v != 5000 && v != 10000; };
        if (!portOk(c.num(s.port))) return fail(s.portText);
        if (!portOk(c.num(s.trap))) return fail(s.trapText);
        // Compared only after both ports have passed, so two empty fields, both read as -1, are
        // reported as a bad port and not as equal ports.
        if (c.num(s.port) == c.num(s.trap)) return fail(s.equalText);
        return {};
    };
}

const SnmpControls kMainSnmp{"CB_PROFI_SNMP_Version", "CB_PROFI_SNMP_Secure_Lev", "E_PROFI_SNMP_Auth_Pass",
                             "E_PROFI_SNMP_Priv_Pass", "CB_PROFI_SNMP_Priv_Pass_Hex", "E_PROFI_SNMP_Port",
                             "E_PROFI_SNMP_Port_Trap", 1867, 1868, 1869};
const SnmpControls kBoxSnmp{"CB_SNMP_Version", "CB_SNMP_Secure_Lev", nullptr, "E_SNMP_Priv_Pass",
                            "CB_SNMP_Priv_Pass_Hex", "E_SNMP_Port", "E_SNMP_Port_Trap", 1870, 1871, 1872};

// Refused for the tunnelling port. 34964 is among them, although it is the one value stage3
// demands from PROFINET products without such a port.
const std::vector<int> kTunnelRefused = {5000, 10000, 10001, 34962, 34963, 34964};

// One pair of limits serves both sizes, and IN is reported first when both are wrong.
Check byteCounts(int lo, int hi, int inText, int outText)
{
    return [=](const Ctx& c) -> Result {
        if (c.IN() < lo || c.IN() > hi) return fail(inText);
        if (c.OUT() < lo || c.OUT() > hi) return fail(outText);
        return {};
    };
}

struct Block {
    PS products;
    std::vector<Check> checks;
};

// Each entry pairs a product set with its checks in the order they are reported. Within a block
// the byte counts come before the address limits derived from them, so a limit is not computed
// from an empty count on a PROFINET product.
std::vector<Block> familyBlocks()
{
    const Check profinetBytes = byteCounts(1, 1439, 166, 167);
    // The room left for the Modbus poll address after the CAN polls: 100 OUT bytes with 10 polls
    // allow 0 to 90. The Modbus master's limit below comes from the IN size instead.
    const BoundOf canPolls = [](const Ctx& c) { return c.OUT() - c.in.Num_CAN_Polls; };
    const BoundOf pollBudget = [](const Ctx& c) { return c.IN() - c.in.Num_Modbus_Polls; };
    const BoundOf in = inMinus(0);
    const BoundOf out = outMinus(0);
    const std::string diag = "CB_PROFINET_En_Diagnostic";
    const PS diagnosticRow(products::hasDiagnosticRow);
    const PS modbusPolls(products::hasModbusPolls);
    const PS canopenCommands(products::hasCanopenCommands);
    // One Ethernet side of a family's block.
    const PS agents(products::isSnmpAgent);
    // Captures nothing, because ProductSet stores a plain function pointer and a capturing lambda
    // would not convert to one.
    const PS onProfinet([](int p) { return !products::isSnmpAgent(p); });
    return {
        {PS::of(Family::CAN, PN),
         {profinetBytes, onlyFor(diagnosticRow, upTo("E_PROFINET_Diagnostic_Address", outMinus(8), 712, diag)),
          onlyFor(modbusPolls, upTo("E_PROFINET_ModPolls_Address", canPolls, 1839, "CB_PROFINET_En_Modbus_Poll"))}},
        {PS::of(Family::DeviceNetMaster),
         {profinetBytes, onlyFor(diagnosticRow, upTo("E_PROFINET_Diagnostic_Address", outMinus(8), 712, diag)),
          range("E_ID_DNET_Master", 0, 63, 168)}},
        {PS::of(Family::DeviceNetSlave),
         {range("E_ID_DNET_Slave", 0, 63, 169), range("E_NB_IN_DNET_Slave", 0, 455, 170),
          range("E_NB_OUT_DNET_Slave", 0, 455, 171)}},
        {PS::of(Family::ProfibusSlave),
         {range("E_ID_DEV_PROFI_Slave", 1, 125, 172), range("E_B_IN_PROFI_Slave", 0, 244, 173),
          range("E_B_OUT_PROFI_Slave", 0, 244, 174)}},
        {PS::ofMaker(Family::ModbusMaster, PN) | PS::of(Family::ModbusMaster, SNMP),  // not 2004, 3004
         {[](const Ctx& c) {
              // "500000" and "625000" are refused on RS232.
              const bool bad = c.num("CB_Serial_Modbus_Master") == 0 && c.num("CB_Baud_Modbus_Master") >= 9;
              return bad ? fail(967) : Result{};
          },
          range("E_TO_Modbus_Master", 0, 100000, 175), range("E_CD_Modbus_Master", 0, 10000, 176),
          onlyFor(PS::of(Family::ModbusMaster, PN), profinetBytes),
          onlyFor(diagnosticRow, upTo("E_PROFINET_Diagnostic_Address", outMinus(1), 712, diag)),
          onlyFor(modbusPolls, upTo("E_PROFINET_ModPolls_Address", pollBudget, 958, "CB_PROFINET_En_Modbus_Poll")),
          onlyFor(PS::of(Family::ModbusMaster, PN), both("CB_Stop_Modbus_Master", 1, {1, 2}, "CB_Par_Modbus_Master", 960))}},
        {PS::of(Family::ModbusSlave, PN),
         {both("CB_Stop_Modbus_Slave", 1, {1, 2}, "CB_Par_Modbus_Slave", 1830), range("E_ID_Modbus_Slave", 1, 247, 177),
          profinetBytes}},
        {PS::of(Family::J1939),
         {range("E_TO_J1939", 0, 100000, 178), range("E_J1939_DeviceID", 0, 255, 998),
          range("E_J1939_En_Not_Std_Cancel_Data", 0, 255, 999, "CB_J1939_En_Not_Std_Cancel_Data")}},
        {PS::of(Family::Nmea2000), {range("E_TO_NMEA2000", 0, 100000, 179)}},
        {PS::of(Family::CANopen),
         {profinetBytes, onlyFor(diagnosticRow, upTo("E_PROFINET_Diagnostic_Address", outMinus(8), 712, diag)),
          onlyFor(canopenCommands, range("E_PROFINET_Node_Not_Present", 0, 255, 1859, diag)),
          onlyFor(canopenCommands, upTo("E_PROFINET_CANopen_CMD", outMinus(14), 976, "CB_PROFINET_CANopen_CMD")),
          onlyFor(canopenCommands, upTo("E_PROFINET_En_Status_Byte", outMinus(2), 1854, "CB_PROFINET_En_Status_Byte")),
          onlyFor(canopenCommands, range("E_PROFINET_TimeOut_Sync", 1, 10000000, 1856, "CB_PROFINET_En_TimeOut_Sync")),
          range("E_ID_CANopen", 1, 127, 180), range("E_NO_Delay_CANopen", 0, 255, 181, "CB_Net_Ope_CANopen"),
          range("E_SDO_TO_CANopen", 0, 100000, 182),
          range("E_CANopen_Sync_Time", 1, 4000000, 905, "CB_CANopen_En_Sync"),
          atLeast(in, 10, 993, "CB_CANopen_En_TSDO"),
          upTo("E_CANopen_TSDO_Add_In", inMinus(10), 994, "CB_CANopen_En_TSDO"),
          atLeast(out, 5, 995, "CB_CANopen_En_TSDO"),
          upTo("E_CANopen_TSDO_Add_Out", outMinus(5), 996, "CB_CANopen_En_TSDO"),
          range("E_CANopen_HeartBeatTime", 10, 30000, 1832),
          onlyFor(PS::of(Family::CANopen, PN), upTo("E_CANopen_ID_BAUD_Profinet", inMinus(2), 1848, "CB_CANopen_ID_BAUD_Profinet"))}},
        {PS::of(Family::Serial),
         {byteCounts(1, 500, 183, 184),
          [](const Ctx& c) {
              // 230400 is refused on RS232 too, although the text names only the two higher rates.
              const QStringList& items = choiceItems("CB_Baud_Serial");
              // The control holds a list index, which is turned into its caption so that the rule
              // follows the rate, not its position. An index outside the list gives an empty
              // caption, which matches no fast rate and passes.
              const int i = c.num("CB_Baud_Serial");
              const QString baud = i >= 0 && i < items.size() ? items[i] : QString();
              const bool fast = baud == u"230400" || baud == u"460800" || baud == u"921600";
              return fast && c.num("CB_Serial_Serial") == 0 ? fail(1862) : Result{};
          },
          both("CB_Ser_DataBits", 1, {0}, "CB_Parity_Serial", 1834)}},
        {PS::of(Family::MBus),
         {onlyFor(onProfinet, range("E_NB_OUT_PROFINET", 1, 1439, 167)), range("E_CD_Mbus", 0, 864000, 185),
          range("E_NSE_MBus", 0, 255, 186)}},
        {PS::of(Family::ModbusTcpMaster),
         {range("E_TO_Modbus_TCP_Master", 0, 100000, 651), range("E_CD_Modbus_TCP_Master", 0, 10000, 652),
          onlyFor(onProfinet, profinetBytes), address(kModbusTcpMasterAddress, 719)}},
        {PS::of(Family::ModbusTcpSlave),
         {[](const Ctx& c) {
              // Port 0 is allowed here, but the port must differ from the one in E_PORT, which
              // stage3 has already dealt with.
              const int v = c.num("E_Port_Modbus_TCP_Slave");
              const bool ok = v >= 0 && v <= 65535 && v != 10000 && v != c.num("E_PORT");
              return ok ? Result{} : fail(653);
          },
          onlyFor(onProfinet, profinetBytes), address(kModbusTcpSlaveAddress, 731)}},
        {PS::of(Family::EtherNetIP),
         {onlyFor(onProfinet, byteCounts(1, 496, 885, 886)), address(kEtherNetIpAddress, 887),
          onlyFor(agents, range("E_EIP_Byte_IN", 0, 500, 1842)), onlyFor(agents, range("E_EIP_Byte_OUT", 0, 496, 1843))}},
        {PS::of(Family::ModbusSlave, SNMP), {range("E_ID_Modbus_Slave", 1, 247, 177)}},
        {PS::of(Family::SnmpAgent), {byteCounts(1, 1023, 922, 923), address(kSnmpAddress, 924), snmp(kBoxSnmp)}},
        {PS::of(Family::DMX), {range("E_DMX_Num_Channel", 1, 512, 939)}},
        {PS::of(Family::Ethernet),
         {profinetBytes, address(kEthernetAddress, 1811),
          port("E_Ethernet_TCP_Port", {5000, 36962, 36963, 36964, 49154, 49155}, 0, 1823),
          port("E_Ethernet_UDP_Port", {5000, 36962, 36963, 36964, 49154, 49155}, 0, 1824)}},
    };
}

// Three cases: a tunnelling port is checked against the refused list unless the product's row
// exempts it, an SNMP agent without one has nothing to check, and any other product must have
// exactly 34964.
Result stage3(const Ctx& c)
{
    const bool agent = products::isSnmpAgent(c.product);
    if (products::hasTunnelPort(c.product))
        return products::isTunnelPortUnchecked(c.product) ? Result{} : port("E_PORT", kTunnelRefused, 1, agent ? 877 : 164)(c);
    if (agent) return {};
    return c.num("E_PORT") == 34964 ? Result{} : fail(165);
}

} // namespace

bool check_Hex_Privacy_Pass(const QString& text)
{
    // True for an empty text as well, since there is no character to refuse; a caller that needs
    // content must check the length itself. Only ASCII digits and letters pass, not digits of
    // other scripts.
    return std::all_of(text.begin(), text.end(), [](QChar ch) {
        const char16_t u = ch.unicode();
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
    });
}

std::optional<CheckFailure> checkSettings(int productIndex, const CheckInputs& in)
{
    const Ctx c{productIndex, in};
    const bool agent = products::isSnmpAgent(productIndex);
    if (Result r = address(kMainAddress, agent ? 865 : 152)(c)) return r;
    if (agent)
        if (Result r = snmp(kMainSnmp)(c)) return r;
    if (Result r = stage3(c)) return r;
    // Built on the first call and shared by later ones, so nothing in it may depend on the current
    // product or inputs; both reach the checks through c.
    static const std::vector<Block> blocks = familyBlocks();
    for (const Block& b : blocks) {
        // A product that matches no block passes this stage, so a new family is left without
        // checks of its own until it gets a block.
        if (!b.products.contains(productIndex)) continue;
        for (const Check& check : b.checks)
            if (Result r = check(c)) return r;
    }
    return std::nullopt;
}

QString failureMessage(const CheckFailure& failure, const state::LangStrings& texts)
{
    QString text = texts[failure.text];
    if (!failure.value) return text;
    const QString value = QString::number(*failure.value);
    // The limit replaces each "%d" in the text, or is appended when there is none: with a limit of
    // 92, "0..%d" becomes "0..92" and "Maximum: " becomes "Maximum: 92".
    if (text.contains(QStringLiteral("%d"))) return text.replace(QStringLiteral("%d"), value);
    return text + value;
}

} // namespace settings
