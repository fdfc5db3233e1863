// A project reads the same whatever the layout of its files: every product's random projects, written
// compact and again indented with each empty element over two lines, build the same banks and load the
// same tables.
#include "common/xml.h"
#include "compiler/build.h"
#include "editors/can/can_frames_table.h"
#include "editors/canopen/canopen_tables.h"
#include "editors/devicenet/dnet_net_table.h"
#include "editors/dmx/dmx_default_values_table.h"
#include "editors/modbus/set_access_table.h"
#include "editors/modbus/tcp_set_access_table.h"
#include "editors/pgn/pgn_tables.h"
#include "editors/snmp/snmp_trap_table.h"
#include "editors/table_editor.h"
#include "tests/support/scripted_ui.h"
#include "tools/projgen/generator.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sstream>

namespace {

const editors::FileSpec& (*const kTableFiles[])() = {
    &editors::can::receiveFramesFile,     &editors::can::sendFramesFile,       &editors::canopen::sdoServerFile,
    &editors::canopen::sdoClientFile,     &editors::canopen::pdoFile,          &editors::canopen::restartFile,
    &editors::canopen::nodeGuardFile,     &editors::devicenet::dnetNetFile,    &editors::dmx::dmxDefaultValuesFile,
    &editors::modbus::setAccessFile,      &editors::modbus::tcpSetAccessFile,  &editors::pgn::j1939ReceiveFile,
    &editors::pgn::j1939SendFile,         &editors::pgn::nmeaReceiveFile,      &editors::pgn::nmeaSendFile,
    &editors::snmp::snmpTrapFile,
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file indented, an element without content as a start tag and an end tag on lines of their own;
// a file the loader refuses stays as it is.
QByteArray indented(const QByteArray& compact)
{
    pugi::xml_document doc;
    if (!common::loadXmlText(compact, doc)) return compact;
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    static const QRegularExpression empty(QStringLiteral(R"(^(\s*)<([^\s/>]+)(.*) />$)"));
    QByteArray text;
    for (const QString& line : QString::fromStdString(out.str()).split(u'\n')) {
        const QRegularExpressionMatch m = empty.match(line);
        const QString laidOut = m.hasMatch() ? QStringLiteral("%1<%2%3>\n%1</%2>").arg(m.captured(1), m.captured(2), m.captured(3)) : line;
        text += laidOut.toUtf8() + '\n';
    }
    return text;
}

struct Project {
    explicit Project(int product) : state(product, ui)
    {
        state.Project_Path = dir.path();
        state.Set_Files();
    }
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    state::AppState state;
};

// The banks (or the build's error) and each table file as its editor loads and saves it, the project's
// folder named alike.
QStringList outputs(Project& p)
{
    QStringList out;
    const auto clean = [&](QString text) { return text.replace(p.dir.path(), QStringLiteral("$P")); };
    try {
        for (const compiler::BankFile& f : compiler::Build_Banks(p.state).files) out << f.name + u' ' + QString::fromLatin1(f.bytes.toHex());
    } catch (const std::exception& e) {
        out << clean(QString::fromUtf8(e.what()));
    }
    for (const auto file : kTableFiles) {
        const editors::FileSpec& desc = file();
        if ((p.state.files.*desc.schema->path).isEmpty()) continue;
        editors::TableEditor editor(desc, p.state);
        editor.show();
        out << QStringLiteral("%1: %2 %3").arg(QLatin1String(desc.schema->root)).arg(editor.lastLoad().complete).arg(clean(editor.lastLoad().error));
        std::vector<const editors::TableModel*> models;
        for (int t = 0; t < editor.tableCount(); ++t) models.push_back(&editor.table(t));
        const QString saved = p.dir.filePath(QStringLiteral("saved.table"));
        if (editors::saveTables(desc, models, p.state.ProductIndex, saved)) out << QString::fromUtf8(readAll(saved));
    }
    return out;
}

TEST(XmlLayouts, IndentedProjectsReadAsCompactOnes)
{
    for (uint64_t seed = 1; seed <= 3; ++seed)
        for (const products::ProductRow& row : products::productTable()) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", product " + std::to_string(row.index));
            Project compact(row.index), laidOut(row.index);
            projgen::Random random(seed * 1000003ull + uint64_t(row.index));
            projgen::generateProject(row.index, compact.state.files, random);
            for (const QString& name : QDir(compact.dir.path()).entryList({QStringLiteral("*.xml")}, QDir::Files)) {
                QFile f(laidOut.dir.filePath(name));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(indented(readAll(compact.dir.filePath(name))));
            }
            EXPECT_EQ(outputs(compact), outputs(laidOut));
        }
}

} // namespace
