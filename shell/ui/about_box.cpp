/*
 * Builds the about dialog and fills it for the running product. The constructor places the
 * controls once, with the four logos on the same spot. FormShow then picks an edition by product
 * index, shows the one logo that belongs to it and takes code and version from the product row in
 * the shared state; it runs at the end of the constructor and again at each show event. Clicks on
 * the clickable labels reach Label4Click through the event filter.
 */
#include "shell/ui/about_box.h"

#include "platform/form_behaviour.h"
#include "platform/process.h"
#include "shell/main_layout.h"
#include "shell/ui/web_sites.h"
#include "state/app_state.h"
#include "widgets/window_style.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace shell {

namespace {
constexpr int kLogoSize = 81;

// The editions that show a logo of their own instead of the maker's.
enum class Logo { Maker, BRH, DRK, Solvanta };

// What differs between the maker's box and an OEM one. A product without an entry in kOemEditions
// gets the maker's box.
struct AboutEdition {
    // Matched against ProductIndex in edition(). The -1 of kMakerEdition is not compared with
    // anything, because that entry stands outside the searched array.
    int product;
    Logo logo;
    const char* heading;      // Label1
    const char* description;  // Label2; nullptr: the product table's
    bool address;             // Label4 shown
    bool documentCode;        // Label8 and Label12 shown
};
constexpr AboutEdition kMakerEdition{-1, Logo::Maker, "Software Mekanor ", nullptr, true, true};
constexpr AboutEdition kOemEditions[] = {
    {1018, Logo::BRH, "Software Mekanor ", nullptr, false, true},
    {2004, Logo::DRK, "Software Mekanor ", nullptr, false, true},
    {3004, Logo::Solvanta, "Solvanta Software", "PROFINET Converter", true, false},
};

// The reference points at a constant, so it may be kept. 3004 finds its own entry; 5 matches none
// and falls through to the maker's.
const AboutEdition& edition(int productIndex)
{
    for (const AboutEdition& e : kOemEditions)
        if (e.product == productIndex) return e;
    return kMakerEdition;
}

// The text length picks the font size: "BRH" has 3 characters and gets 20, "Solvanta" has 8 and
// gets 9.
QPixmap logoPicture(const QString& text, const QColor& colour)
{
    QPixmap pixmap(kLogoSize, kLogoSize);
    // A new QPixmap has undefined content, so the fill must come before the text is drawn.
    pixmap.fill(colour);
    QPainter p(&pixmap);
    p.setPen(Qt::white);
    p.setFont(widgets::windowFont(text.size() > 3 ? 9 : 20));
    p.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return pixmap;
}

// Each logo gets the same position, so only one may be visible at a time; FormShow sees to that.
QLabel* logo(QWidget* parent, const char* name, const QString& text, const QColor& colour)
{
    QLabel* l = widgets::placeLabel(parent, name, 32, 24);
    l->setPixmap(logoPicture(text, colour));
    l->resize(kLogoSize, kLogoSize);
    return l;
}

QLabel* fixedLabel(QWidget* parent, const char* name, int left, int top, const char* text)
{
    QLabel* l = widgets::placeLabel(parent, name, left, top);
    l->setText(QString::fromLatin1(text));
    l->adjustSize();
    return l;
}

// No layout manages these labels: without adjustSize a longer text would be cut off at the old
// width.
void setLabel(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}
} // namespace

TFAbout::TFAbout(state::AppState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("FAbout"));
    widgets::styleWindow(this);
    setWindowTitle(QStringLiteral("About..."));
    Image2 = logo(this, "Image2", QStringLiteral("M"), QColor(0x5A, 0x6E, 0x8C));
    I_BRH = logo(this, "I_BRH", QStringLiteral("BRH"), QColor(0x8C, 0x4A, 0x2F));
    I_DRK = logo(this, "I_DRK", QStringLiteral("DRK"), QColor(0x2F, 0x5D, 0x3A));
    I_Solvanta = logo(this, "I_Solvanta", QStringLiteral("Solvanta"), QColor(0x1F, 0x4E, 0x79));
    Label1 = fixedLabel(this, "Label1", 136, 14, "");
    QFont bold = font();
    bold.setBold(true);
    // Bold is set before FormShow writes the heading, so that adjustSize there measures the bold
    // text.
    Label1->setFont(bold);
    Label2 = fixedLabel(this, "Label2", 136, 34, "");
    Label6 = fixedLabel(this, "Label6", 136, 56, "Software Code : ");
    Label9 = fixedLabel(this, "Label9", 252, 56, "");
    Label3 = fixedLabel(this, "Label3", 136, 74, "Version :");
    Label10 = fixedLabel(this, "Label10", 252, 74, "");
    Label8 = fixedLabel(this, "Label8", 136, 92, "Document Code :");
    Label12 = fixedLabel(this, "Label12", 252, 92, "");
    Label4 = fixedLabel(this, "Label4", 136, 120, "");
    widgets::styleLinkLabel(Label4);
    LbButton1 = widgets::placeButton(this, "LbButton1", 316, 112, 75, 28);
    LbButton1->setText(QStringLiteral("OK"));
    connect(LbButton1, &QPushButton::clicked, this, &QDialog::accept);
    // QLabel has no clicked signal, hence the filter. I_BRH and I_DRK are not in the list, so a
    // click on those logos opens nothing.
    for (QLabel* clickable : {Image2, I_Solvanta, Label4}) {
        clickable->installEventFilter(this);
        clickable->setCursor(Qt::PointingHandCursor);
    }
    FormShow();
}

void TFAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow also fixes the size, so it runs before the box is centred.
    FormShow();
    platform::centreOnScreen(this);
}

bool TFAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Reacts to the release of any mouse button; returning true keeps the event from the label
    // itself.
    if (event->type() == QEvent::MouseButtonRelease && (watched == Image2 || watched == I_Solvanta || watched == Label4)) {
        Label4Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFAbout::FormShow()
{
    const AboutEdition& e = edition(state_.ProductIndex);
    const products::ProductRow& row = state_.product;
    Image2->setVisible(e.logo == Logo::Maker);
    I_BRH->setVisible(e.logo == Logo::BRH);
    I_DRK->setVisible(e.logo == Logo::DRK);
    I_Solvanta->setVisible(e.logo == Logo::Solvanta);
    setLabel(Label1, QString::fromLatin1(e.heading));
    // A null description means the row's own text: 3004 shows "PROFINET Converter", 1018 shows
    // SW_Desc.
    setLabel(Label2, QString::fromUtf8(e.description ? e.description : row.SW_Desc));
    setLabel(Label9, QString::fromUtf8(row.SW_Code));
    setLabel(Label10, QString::fromUtf8(row.SW_Version));
    setLabel(Label12, QString::fromUtf8(row.Document_Code));
    Label8->setVisible(e.documentCode);
    Label12->setVisible(e.documentCode);
    // The address is written even where it stays hidden: 2004 gets the maker's text, then
    // setVisible(false).
    setLabel(Label4, shownAddress(e.logo == Logo::Solvanta ? oemSite() : makerSite()));
    Label4->setVisible(e.address);
    setFixedSize(406, 148);
}

// Goes by product index, not by the address shown, so the label's text and the page are decided
// separately.
QString TFAbout::linkTarget() const
{
    return productWebPage(state_.ProductIndex, makerSite(), oemSite());
}

void TFAbout::Label4Click()
{
    const QString url = linkTarget();
    if (!url.isEmpty()) platform::openWebPage(url);
}

} // namespace shell
