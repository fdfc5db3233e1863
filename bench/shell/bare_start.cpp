// The floor of the whole-process start-up benchmark: a bare Qt program that shows one dialog of 40
// push buttons and ends the way the configurator does when MEKANOR_EXIT_WHEN_SHOWN is set.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    for (int i = 0; i < 40; ++i) {
        auto* button = new QPushButton(QStringLiteral("Button %1").arg(i + 1), &dialog);
        button->setGeometry(10 + i % 4 * 170, 10 + i / 4 * 38, 165, 36);
    }
    dialog.resize(694, 396);
    dialog.show();
    if (qEnvironmentVariableIsSet("MEKANOR_EXIT_WHEN_SHOWN")) QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    return app.exec();
}
