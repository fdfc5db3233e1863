/*
 * Picks the product the program starts as and hands the main window over for the creation of its
 * dialogs.
 */
#include "shell/app/windows.h"

#include "common/text.h"
#include "shell/products.h"
#include "shell/ui/main_window.h"
#include "shell/ui/shell_dialogs.h"

namespace configurator {

void createWindows(shell::TFMekanoreFirmWare& main)
{
    shell::createShellDialogs(main);
}

int startProductIndex(const QByteArray& override, int buildDefault, QString* problem)
{
    if (override.isEmpty()) return buildDefault;
    const std::optional<int32_t> index = common::parseInt(QString::fromLatin1(override));
    if (index && shell::findProduct(*index)) return *index;
    // An override that is no number and one that names no product both end here; a null problem
    // drops the message.
    if (problem) *problem = QStringLiteral("PRODUCT_INDEX=%1 is not a product; starting product %2")
                                .arg(QString::fromLatin1(override)).arg(buildDefault);
    return buildDefault;
}

} // namespace configurator
