// The configurator: the main window first (it builds the shared state), then every other window.
#include "platform/form_behaviour.h"
#include "platform/widget_ui.h"
#include "apps/configurator/windows.h"
#include "shell/ui/main_window.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::installFormBehaviour();
    platform::WidgetUi ui;

    QString problem;
    const int product = configurator::startProductIndex(qgetenv("PRODUCT_INDEX"), MEKANOR_PRODUCT_INDEX, &problem);
    if (!problem.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(problem));

    shell::TFMekanoreFirmWare main(product, QCoreApplication::applicationDirPath(), ui);
    configurator::createWindows(main);
    main.show();
    // The start-up benchmark measures the program up to its shown window, then lets it go.
    if (qEnvironmentVariableIsSet("MEKANOR_EXIT_WHEN_SHOWN")) QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    return app.exec();
}
