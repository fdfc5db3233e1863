#include "widgets/window_style.h"

#include "state/lang_strings.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QImage>
#include <QPixmap>
#include <QPalette>
#include <QProxyStyle>
#include <QResource>
#include <QStyleOption>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>
#include <map>

// The resources of a static library are registered by name, outside any namespace.
static void registerHeaderIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace widgets {

namespace {

// The tab pages' frame as one solid fill with an outline, in the colours the platform style uses.
// The platform style paints it with a gradient, which costs more than the whole rest of a small dialog.
class FlatTabPane : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_FrameTabWidget) return QProxyStyle::drawPrimitive(element, option, painter, widget);
        const QColor window = option->palette.color(QPalette::Window);
        painter->save();
        painter->fillRect(option->rect, window.lighter(104));
        painter->setPen(window.darker(140));
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

// The shell windows' palette, made once per base palette with every colour set, so that a window and
// the widgets given it keep its key: the style caches what it paints (push buttons) by that key, and
// a palette made anew for each window, or inherited by a child, has a key of its own and never hits.
struct SharedPalette {
    QPalette base, made;
};

SharedPalette& sharedPalette()
{
    thread_local SharedPalette shared;
    return shared;
}

const QPalette& windowPalette(const QPalette& base)
{
    SharedPalette& shared = sharedPalette();
    if (base.cacheKey() != shared.base.cacheKey() || shared.made.color(QPalette::Window) != kWindowColor) {
        shared.base = base;
        shared.made = base;
        for (int g = 0; g < QPalette::NColorGroups; ++g)
            for (int r = 0; r < QPalette::NColorRoles; ++r) {
                const auto group = QPalette::ColorGroup(g);
                const auto role = QPalette::ColorRole(r);
                shared.made.setBrush(group, role, base.brush(group, role));
            }
        shared.made.setColor(QPalette::Window, kWindowColor);
    }
    return shared.made;
}

QStyle* flatTabPane()
{
    // Never freed: windows of a later application object may still use it, and it holds no resource.
    static QStyle* const style = new FlatTabPane;
    return style;
}

} // namespace

QFont windowFont(int pointSize)
{
    // Built once per size: copies share one font, so every window resolves the same font again cheaply.
    thread_local std::map<int, QFont> fonts;
    auto it = fonts.find(pointSize);
    if (it == fonts.end()) {
        QFont f;
        // Verdana is not on every machine; the next family that is takes its place.
        f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
        f.setPointSize(pointSize);
        it = fonts.emplace(pointSize, f).first;
    }
    return it->second;
}

void styleWindow(QWidget* window, bool mainWindow)
{
    // The main window is the one on the task bar; the others are its dialogs.
    window->setWindowFlags((mainWindow ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    window->setFont(windowFont());
    window->setPalette(windowPalette(window->palette()));
    window->setAutoFillBackground(true);
}

QLabel* placeLabel(QWidget* parent, const char* name, int left, int top)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    return label;
}

QPushButton* placeButton(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    const QPalette& shared = sharedPalette().made;
    if (parent->window()->palette().cacheKey() == shared.cacheKey()) b->setPalette(shared);
    b->setGeometry(left, top, width, height);
    return b;
}

QLabel* codeTitle(QWidget* parent, const QString& code, int pointSize)
{
    QLabel* l = placeLabel(parent, "L_SW_Code", 16, 8);
    l->setFont(windowFont(pointSize));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::gray);
    l->setPalette(p);
    l->setText(code);
    l->adjustSize();
    return l;
}

void fitToText(QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    const bool sizedAtShow = parent && !parent->layout() && !widget->testAttribute(Qt::WA_Resized)
                             && !widget->testAttribute(Qt::WA_WState_Polished)
                             && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (!sizedAtShow) widget->adjustSize();
}

void setTexts(QWidget* window, const state::LangStrings& texts, int titleSlot,
              std::initializer_list<std::pair<QWidget*, int>> controls)
{
    window->setWindowTitle(texts[titleSlot]);
    for (const auto& [control, slot] : controls) {
        if (auto* label = qobject_cast<QLabel*>(control)) {
            label->setText(texts[slot]);
            fitToText(label);
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            button->setText(texts[slot]);
        }
    }
}

QWidget* addTabPage(QTabWidget* tabs, const char* name)
{
    if (tabs->style() != flatTabPane()) tabs->setStyle(flatTabPane());
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    tabs->addTab(page, QString());
    return page;
}

QIcon headerIcon(const char* name)
{
    static const bool registered = (registerHeaderIcons(), true);
    Q_UNUSED(registered);
    // Raw premultiplied RGBA, taken as it is: an image reader would first look through the image
    // plug-ins, which costs more than the rest of the icons together. The larger drawing serves
    // screens of twice the density.
    QIcon icon;
    for (const int size : {32, 64}) {
        const QResource resource(QStringLiteral(":/icons/%1-%2.rgba").arg(QLatin1StringView(name)).arg(size));
        const QByteArray pixels = resource.uncompressedData();
        if (pixels.size() != qsizetype(size) * size * 4) continue;
        const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), size, size, size * 4,
                           QImage::Format_RGBA8888_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image.copy()));
    }
    return icon;
}

void styleLinkLabel(QLabel* label)
{
    label->setCursor(Qt::PointingHandCursor);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::gray);
    label->setPalette(p);
}

} // namespace widgets
