// Update Device end to end: the configurator compiles a 3004 project and writes its job file, the real
// updater reads that job and writes the images into the simulator on loopback.
#include "common/file.h"
#include "compiler/build.h"
#include "compiler/job_file.h"
#include "state/app_state.h"
#include "tests/support/program_harness.h"
#include "tests/support/scripted_ui.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using testing_support::flashBytes;

// A file that cannot be opened reads as empty, the same as an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(UpdateRoad, ConfiguratorJobFlashesTheCompiledProject)
{
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    state::AppState state(3004, ui);
    state.setExeFolder(dir.path());
    state.Project_Name = "Plant";
    state.Project_Path = state.Projects_Folder + "/Plant";
    ASSERT_TRUE(QDir().mkpath(state.Project_Path));
    ASSERT_TRUE(QDir().mkpath(state.Master_Folder));
    state.Set_Files();
    // The project folder is still empty here, so the compile runs without any project files.
    ASSERT_TRUE(compiler::compileProject(state)) << ui.texts().join('\n').toStdString();

    QByteArray firmware(12000, '\0');
    // The bytes run 3, 10, 17 and so on and repeat only after 256, so a block written a few bytes
    // off does not compare equal.
    for (int i = 0; i < firmware.size(); ++i) firmware[i] = char((i * 7 + 3) & 0xFF);
    ASSERT_TRUE(common::writeFileAtomic(state.Master_Folder + "/Sim48805.sim", firmware));

    testing_support::Simulator sim(dir);
    if (!sim.start({"--product-id", "0x78000=0x78"})) return;
    compiler::UpdateOptions options;
    options.ipAddress = sim.address();
    const compiler::UpdateLaunch launch = compiler::planUpdate(
        {state.ProductIndex, state.SW_Code, state.Exe_Folder, state.Master_Folder, state.Project_Path}, options);
    ASSERT_TRUE(launch.jobFile.has_value());
    // planUpdate only returns the job's text and path; the file must exist before the updater
    // starts on it.
    ASSERT_TRUE(common::writeFileAtomic(launch.jobPath, *launch.jobFile));

    testing_support::Updater up;
    up.start(launch.jobPath, 100);
    ASSERT_TRUE(up.waitFinished(30000)) << up.output().toStdString();
    EXPECT_EQ(up.lastStatus(), "INIT : OK | FIRMWARE : OK | PROJECT : OK | 100%");
    // Taken after the updater has finished, so the flash holds the complete update.
    const devsim::Flash flash = sim.stop();
    // The firmware ends at 0x8000 + 12000 = 0xAEE0, well below the bank at 0x68000, so neither
    // comparison covers the other's bytes.
    EXPECT_EQ(flashBytes(flash, 0x8000, firmware.size()), firmware);
    const QByteArray bank = readAll(state.Project_Path + "/bin/bank.bin");
    // Without this, an unreadable bank.bin would make the last comparison one of zero bytes.
    ASSERT_FALSE(bank.isEmpty());
    EXPECT_EQ(flashBytes(flash, 0x68000, bank.size()), bank);
}

} // namespace
