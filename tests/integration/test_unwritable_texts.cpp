// Every XML writer of the program, given a text that holds a character XML does not allow, refuses it
// with a message naming the file and the field, and leaves the file it would replace byte for byte; a
// scan writes a meter's own unit text with "?" for such a character instead.
#include "compiler/build.h"
#include "compiler/job_file.h"
#include "editors/devicenet/def_offset.h"
#include "editors/mbus/meter_bus.h"
#include "editors/snmp/snmp_trap_table.h"
#include "mbus/record_decoder.h"
#include "mbus/result_writer.h"
#include "settings/pargen_model.h"
#include "shell/settings_file.h"
#include "tables/pargen_file.h"

#include "tests/editors/editor_fixture.h"

#include <QFile>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using editors_testing::Project;

// Put in place when the first, harmless write leaves no file, so the byte comparison has something
// to compare.
const QByteArray kOld = "<Old>kept as it was</Old>";

// An empty message means the writer accepted the text. The path both opens the expected message
// and names the file whose bytes must not change.
struct Refusal {
    QString message;  // what the writer said
    QString path;     // the file it was to write
};

// `name` also selects the product and the meter-text rules in the test, and `field` must match the
// message word for word. `write` runs twice on one project, so it has to cope with the file its
// own first run left.
struct WriterCase {
    const char* name;
    const char* field;
    std::function<Refusal(Project&, const QString& text)> write;
};

// Callers pass the very call that fills `error` as the first argument. The reference makes that
// work: the text is read in the body, after both arguments are evaluated, whatever their order.
QString rejectedOr(bool written, const QString& error) { return written ? QString() : error; }
// The same for a writer that shows its message.
Refusal shownUnless(bool written, const Project& p, const QString& path) { return {rejectedOr(written, p.ui.errors().join(u'|')), path}; }

// A meter telegram's unit text ("VIF in the following text"), last character first.
mbus::TSlave_MBus meterWithUnit(const QString& unit)
{
    // For "plain" the telegram is 04 7C 05 6E 69 61 6C 70 00 00 00 00: a 32-bit integer record,
    // the text's length, the text backwards, four zero data bytes. Each character is cut to its
    // low byte.
    QByteArray reversed;
    for (qsizetype i = unit.size() - 1; i >= 0; --i) reversed += char(unit[i].unicode());
    const QByteArray bytes = QByteArray::fromHex("047C") + char(reversed.size()) + reversed + QByteArray(4, '\0');
    mbus::TSlave_MBus s;
    s.Primary_Addresss = 1;
    mbus::Decode_Data_Records(s.List_Var, int(bytes.size()) - 1, {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())}, true);
    return s;
}

const WriterCase kWriters[] = {
    {"ParGen.xml", "SNMP_Contact", [](Project& p, const QString& text) {
         auto keys = settings::keyTexts(32, settings::loadControls(32, tables::ParGenFile::load(p.state.files.FileName_ParGen)));
         // The other keys go back as loaded; only this one carries the text under test.
         for (auto& [key, value] : keys)
             if (key == "SNMP_Contact") value = text;
         QString error;
         return Refusal{rejectedOr(settings::saveParGen(p.state.files.FileName_ParGen, 32, keys, &error), error), p.state.files.FileName_ParGen};
     }},
    {"SNMP_Trap.xml", "Description of SNMP_Trap_Read/row 1", [](Project& p, const QString& text) {
         editors::snmp::SnmpTrapEditor editor(p.state);
         editor.show();
         editors::TableModel& t = editor.table(0);
         // A row not enabled is saved unchecked.
         const QStringList row = {"N", "public", "Int", "N", "N", "N", "", "0", "0", "8", text, "10.0.0.1", "None", ""};
         // Column 0 is left alone, so `text`, at index 10, lands in column 11. Table row 1 is the
         // "row 1" of the expected message.
         for (int c = 1; c < t.columns() && c <= row.size(); ++c) t.setCellQuiet(1, c, row[c - 1]);
         return shownUnless(editor.ok(), p, editor.path());
     }},
    {"M_Bus.xml", "Descrizione of Nodo 1", [](Project& p, const QString& text) {
         editors::mbus::MeterBus m(p.state);
         m.load();
         editors::mbus::NodeEntry e;
         e.node.description = QStringLiteral("meter");
         e.idPrimary = QStringLiteral("5");
         // The second run loads the node the first run saved, so it is added once. ASSERT_TRUE
         // would not compile here: it returns no value, and the lambda must return a Refusal.
         if (m.network().nodes.empty()) {
             EXPECT_TRUE(m.addNode(e, true)) << p.ui.errors().join(u'|').toStdString();
         }
         // Set directly in the network, past addNode, so it is the save that has to refuse the
         // text.
         m.mutableNetwork().nodes[0].description = text;
         return shownUnless(m.ok(), p, p.state.files.FileName_M_Bus);
     }},
    {"DNETM_DefOff.xml", "Mnemonic of Nodo_DNET/ByteIN/row 1", [](Project& p, const QString& text) {
         editors::devicenet::DefOffset model(p.state);
         model.load();
         editors::devicenet::TSlave_DN s{.ID = 3};
         s.ByteIN = 1;
         s.SL_ByteIN = {QStringLiteral("None")};
         s.SL_ByteIN_M = {text};
         // Replaces whatever load() read, so the second run does not add to the slave of the
         // first.
         model.List_Slaves_DN = {s};
         return shownUnless(model.save(), p, p.state.files.FileName_DNETM_DefOff);
     }},
    {"the options file", "lastproj/projectname", [](Project& p, const QString& text) {
         shell::Settings s;
         s.Project_Name = p.dir.path() + u'/' + text;
         const QString path = shell::settingsPath(p.state);
         QString error;
         return Refusal{rejectedOr(shell::writeSettings(path, s, &error), error), path};
     }},
    {"Ferrolift.xml", "IP_Address_Dev", [](Project& p, const QString& text) {
         const compiler::UpdateTarget target{3004, p.state.SW_Code, p.state.Exe_Folder, p.state.Master_Folder, p.state.Project_Path};
         compiler::UpdateOptions options;
         options.ipAddress = QStringLiteral("192.168.0.") + text;
         const QString path = p.state.Exe_Folder + QStringLiteral("/Ferrolift.xml");
         try {
             // The plan is dropped, so this case does not write the job file itself. The first run
             // passes "192.168.0.plain", which planUpdate must accept for the test to go on.
             compiler::planUpdate(target, options);
             return Refusal{{}, path};
         } catch (const compiler::BuildError& e) {
             return Refusal{QString::fromUtf8(e.what()), path};
         }
     }},
    {"a scan's M_Bus.xml", "VIF_ASCII of Nodo 1/Variabile 1", [](Project& p, const QString& text) {
         mbus::TSaveConfXML in;
         in.File_Name = p.state.files.FileName_M_Bus;
         try {
             // A false return carries no text; without "not written" the empty message would pass
             // for success.
             return Refusal{rejectedOr(mbus::Save_XML_Conf_Wired({meterWithUnit(text)}, in, false), QStringLiteral("not written")), in.File_Name};
         } catch (const std::exception& e) {
             return Refusal{QString::fromUtf8(e.what()), in.File_Name};
         }
     }},
};

TEST(UnwritableTexts, EveryXmlWriterRefusesATextXmlCannotHoldAndLeavesTheFile)
{
    const struct {
        QString text;
        const char* code;
    } texts[] = {
        {QString::fromUtf16(u"d\u000Bx"), "U+000B"},
        {QString::fromUtf16(u"a\u0001b"), "U+0001"},
        {QStringLiteral("abcdefghij") + QChar(0xDE00) + QStringLiteral("cd"), "U+DE00"},
        {QStringLiteral("abcdefgh") + QChar(0xD83D) + QStringLiteral("x"), "U+D83D"},
    };
    for (const WriterCase& w : kWriters)
        for (const auto& t : texts) {
            // A meter's unit text is bytes: it cannot hold half of a pair.
            const bool bytes = std::string_view(w.name) == "a scan's M_Bus.xml";
            // meterWithUnit would cut U+DE00 to 00 and U+D83D to 3D, a plain "=", so the case
            // would test another text.
            if (bytes && std::any_of(t.text.begin(), t.text.end(), [](QChar c) { return c.isSurrogate(); })) continue;
            SCOPED_TRACE(std::string(w.name) + " " + t.code);
            Project p(std::string_view(w.name) == "DNETM_DefOff.xml" ? 1 : std::string_view(w.name) == "SNMP_Trap.xml" ? 30 : 10);
            // Set before the first write, because the Ferrolift.xml case builds its path from this
            // folder.
            p.state.Exe_Folder = p.dir.path();
            // The file as an earlier save wrote it.
            const Refusal first = w.write(p, QStringLiteral("plain"));
            ASSERT_TRUE(first.message.isEmpty()) << first.message.toStdString();
            if (!QFile::exists(first.path)) p.write(first.path, kOld);
            const QByteArray old = Project::read(first.path);
            // shownUnless joins the errors shown so far, so those of the first write must not
            // remain.
            p.ui.shown.clear();
            const Refusal r = w.write(p, t.text);
            // A meter's own text is no user's to mend: it is written, such a character as "?".
            if (bytes) {
                EXPECT_TRUE(r.message.isEmpty()) << r.message.toStdString();
                QString written = t.text;
                // The text d, U+000B, x is expected in the file as "d?x".
                for (QChar& c : written)
                    if (c.unicode() < 0x20) c = u'?';
                EXPECT_TRUE(Project::read(r.path).contains("VIF_ASCII=\"" + written.toUtf8() + "\""));
                continue;
            }
            EXPECT_EQ(r.message, r.path + " cannot be written: " + w.field + " holds a character XML does not allow (" + t.code + ")");
            EXPECT_EQ(Project::read(r.path), old);
        }
}

} // namespace
