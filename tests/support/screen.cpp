/*
 * Resizes the first screen in the offscreen platform's configuration and puts the saved
 * configuration back on destruction. Both steps look their function up by name through the
 * platform's native interface. On another platform the lookups give null, so nothing is changed
 * and set_ stays false, which also keeps the destructor from calling a null function.
 */
#include "tests/support/screen.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <qpa/qplatformnativeinterface.h>

namespace testing_support {

namespace {

// The offscreen platform's configuration: its functions take the platform's native interface.
using Get = QJsonObject (*)(QPlatformNativeInterface*);
using Set = void (*)(const QJsonObject&, QPlatformNativeInterface*);

QPlatformNativeInterface* offscreen()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen") ? QGuiApplication::platformNativeInterface() : nullptr;
}

template <class F>
F function(const char* name)
{
    QPlatformNativeInterface* native = offscreen();
    return native ? reinterpret_cast<F>(native->nativeResourceForIntegration(name)) : nullptr;
}

} // namespace

ScreenSize::ScreenSize(QSize size)
{
    const auto get = function<Get>("configuration");
    const auto put = function<Set>("setConfiguration");
    if (!get || !put) return;
    before_ = get(offscreen());
    // QJsonObject and QJsonArray hand out copies here, so the edited screen must go back into the
    // array and the array into config before put.
    QJsonObject config = before_;
    QJsonArray screens = config[QLatin1String("screens")].toArray();
    if (screens.isEmpty()) return;
    QJsonObject screen = screens[0].toObject();
    screen[QLatin1String("width")] = size.width();
    screen[QLatin1String("height")] = size.height();
    screens[0] = screen;
    config[QLatin1String("screens")] = screens;
    put(config, offscreen());
    set_ = true;
}

ScreenSize::~ScreenSize()
{
    if (set_) function<Set>("setConfiguration")(before_, offscreen());
}

} // namespace testing_support
