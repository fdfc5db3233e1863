// Ferrolift: reads its job (first argument, else Ferrolift.xml beside itself) and updates the device.
#include "platform/form_behaviour.h"
#include "platform/widget_ui.h"
#include "updater/ui/tfmain.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdio>

namespace {

// Boxes as console lines, where no one could answer a box (offscreen).
class ConsoleUi : public platform::Ui {
public:
    void message(platform::BoxIcon, const QString& text, const QString&) override
    {
        std::fprintf(stderr, "Ferrolift: %s\n", qPrintable(text));
    }
    platform::Answer ask(platform::BoxIcon, const QString& text, bool, const QString&) override
    {
        std::fprintf(stderr, "Ferrolift: %s\n", qPrintable(text));
        return platform::Answer::No;
    }
    QString openFile(const platform::FileDialogRequest&) override { return {}; }
    QString saveFile(const platform::FileDialogRequest&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
};

// Every box also goes to the console.
class ProgramUi : public ConsoleUi {
public:
    void message(platform::BoxIcon icon, const QString& text, const QString& title) override
    {
        ConsoleUi::message(icon, text, title);
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) widgets_.message(icon, text, title);
    }

private:
    platform::WidgetUi widgets_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::installFormBehaviour();
    updater::EngineSettings settings;
    settings.ownFolder = QCoreApplication::applicationDirPath();
    // Shortens every time-out and wait, for tests and benchmarks against the simulator only.
    if (const int scale = qEnvironmentVariableIntValue("FERROLIFT_TIME_SCALE"); scale > 0)
        settings.timeScalePercent = scale;
    ProgramUi ui;
    updater::TFmain window(ui, app.arguments().mid(1), QCoreApplication::applicationDirPath(), settings);
    if (!window.jobRead()) return 1;
    window.show();
    return app.exec();
}
