#include "dialogs/About.h"
#include "BuildSettings.h"
#include "widgets/Icons.h"
#include "widgets/PlainText.h"
#include "i18n/Texts.h"
#include "platform/UrlOpener.h"
#include "platform/VersionRecord.h"
#include "widgets/WindowPlacement.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The box's own texts; no language file reaches them.
const QString AboutCaption = QStringLiteral("About ") + ProductName;
const QString EmailLabelText = QStringLiteral("e-mail:");
const QString WebLabelText = QStringLiteral("www:");
const QString OkText = QStringLiteral("OK");
// MailtoScheme, with no space, builds the address that is opened; MailtoHintPrefix, with a space,
// is only ever shown in the tooltip.
const QString MailtoScheme = QStringLiteral("mailto:");
const QString MailtoHintPrefix = QStringLiteral("mailto: ");
const QColor LinkColour(0, 0, 255);
constexpr int IconSide = 48;

}

TLinkLabel::TLinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, LinkColour);
    setPalette(p);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only inside the label, so pressing and then dragging off it cancels the
    // click, as with a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

TAboutBox::TAboutBox(QWidget *parent, const QString &programFile) : QDialog(parent)
{
    setWindowTitle(AboutCaption);
    // A fixed dialog border: a title and a close button, nothing to resize,
    // minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(Icons::application());

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setFixedSize(IconSide, IconSide);
    ProgramIcon->setScaledContents(true);   // the artwork fills its square
    // The pixmap is made for the device pixel ratio at construction, and the scaled contents fit
    // it to the 48-pixel square.
    ProgramIcon->setPixmap(Icons::application().pixmap(QSize(IconSide, IconSide), devicePixelRatio()));

    // The member ProductName hides the global name here, hence the :: to reach the product's text;
    // the caption above uses the global one.
    ProductName = PlainText::Label(::ProductName, Panel1);
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    Version = PlainText::Label(QString(), Panel1);
    Copyright = PlainText::Label(BuildSettings::Copyright, Panel1);
    Comments = PlainText::Label(EmailLabelText, Panel1);
    Label4 = new TLinkLabel(BuildSettings::MakerEmail, Panel1);
    PlainText::SetToolTip(Label4, MailtoHintPrefix + BuildSettings::MakerEmail);
    Label1 = PlainText::Label(WebLabelText, Panel1);
    Label5 = new TLinkLabel(BuildSettings::MakerWeb, Panel1);
    PlainText::SetToolTip(Label5, BuildSettings::MakerWeb);
    connect(Label4, &TLinkLabel::clicked, this, &TAboutBox::Label4Click);
    connect(Label5, &TLinkLabel::clicked, this, &TAboutBox::Label5Click);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(ProductName);
    nameRow->addWidget(Version);
    nameRow->addStretch(1);

    auto *links = new QGridLayout;
    links->setHorizontalSpacing(6);
    links->addWidget(Comments, 0, 0);
    links->addWidget(Label4, 0, 1);
    links->addWidget(Label1, 1, 0);
    links->addWidget(Label5, 1, 1);
    links->setColumnStretch(1, 1);

    auto *texts = new QVBoxLayout;
    texts->addLayout(nameRow);
    texts->addWidget(Copyright);
    texts->addSpacing(8);
    texts->addLayout(links);
    texts->addStretch(1);

    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(10, 10, 16, 10);
    panelLayout->setSpacing(12);
    panelLayout->addWidget(ProgramIcon, 0, Qt::AlignTop);
    panelLayout->addLayout(texts, 1);

    OKButton = new QPushButton(OkText, this);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(Panel1);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);   // fixed border: not resizable

    // Runs after the layout exists, since it writes into the Version label.
    FormCreate(programFile.isEmpty() ? QCoreApplication::applicationFilePath() : programFile);
}

void TAboutBox::FormCreate(const QString &programFile)
{
    Version->setText(GetFullVersion(programFile));
}

void TAboutBox::Label4Click() { UrlOpener::Open(QUrl(MailtoScheme + BuildSettings::MakerEmail)); }

// A web address given without a scheme ("www.example.org") still opens.
void TAboutBox::Label5Click() { UrlOpener::Open(QUrl::fromUserInput(BuildSettings::MakerWeb)); }

void TAboutBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred after the base show, each time the box is shown, so a box shown again returns to the
    // centre.
    CentreOnPrimaryScreen(this);
}
