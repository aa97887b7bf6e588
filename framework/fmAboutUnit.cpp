/*
 * Builds the about dialog, a frameless window of fixed layout whose frame is painted in a border
 * around one client widget. The constructor makes every child first and only then calls
 * FormCreate, which fills them with the application title, the local address, the credit line, the
 * system facts and the version label. The placement helpers then move or shrink labels to suit
 * whichever fonts the system actually substitutes. ShowAbout loads the history text from a path
 * relative to the program directory and only then runs the window modally.
 */
#include "framework/fmAboutUnit.h"

#include "framework/KestrovaRoutines.h"
#include "framework/KestrovaUiRoutines.h"
#include "framework/ModalWindow.h"
#include "platform/core/Errors.h"
#include "platform/core/TextFile.h"
#include "platform/richtext/RichText.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>
#include <memory>

#ifndef KESTROVA_CREDIT_LEAD
// Each credit value can be set at build time; a default applies only where the macro is not
// already defined.
#define KESTROVA_CREDIT_LEAD "Copyright"
#endif
#ifndef KESTROVA_CREDIT_TEXT
#define KESTROVA_CREDIT_TEXT "Kestrova Software"
#endif
#ifndef KESTROVA_CREDIT_FIRST_YEAR
#define KESTROVA_CREDIT_FIRST_YEAR 2026
#endif
#ifndef KESTROVA_USER_GUIDE_HOST
#define KESTROVA_USER_GUIDE_HOST "docs.kestrova.example"
#endif

namespace fw {

namespace {

// The client area; the dialog adds kFrame on every side, so the window is 410 by 289 pixels.
constexpr int kClientWidth = 404;
constexpr int kClientHeight = 283;
constexpr int kFrame = 3;               // the dialog frame around the client area
// kBackground fills the client area around the panel, and kPanel is the panel's fill and also the
// base colour of the history box and the address field.
const QColor kBackground(0, 7, 147);
const QColor kPanel(242, 253, 242);
const QString kGap = QStringLiteral("     ");

QFont pixelFont(const QString &family, int pixels, bool bold = false)
{
    QFont f(family);
    // Where the named font is missing, a plain sans serif stands in for it.
    f.setStyleHint(QFont::SansSerif);
    // A pixel size rather than a point size, so that text keeps in step with the fixed pixel
    // geometry below.
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QLabel *label(QWidget *parent, int left, int top, const QFont &font, const QColor &colour)
{
    auto *l = new QLabel(parent);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    l->move(left, top);
    return l;
}

void setText(QLabel *l, const QString &text)
{
    l->setText(text);
    // The label grows to fit its text; the placement helpers read this width afterwards.
    l->adjustSize();
}

// A label of fixed width whose text is centred in it.
QLabel *centredLabel(QWidget *parent, int left, int top, int width, const QFont &font)
{
    QLabel *l = label(parent, left, top, font, Qt::black);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setFixedWidth(width);
    // One line high in its own font, since the width alone is fixed.
    l->setFixedHeight(QFontMetrics(font).height());
    return l;
}

void fill(QWidget *w, const QColor &colour, QPalette::ColorRole role = QPalette::Window)
{
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
    // Without auto fill, the window colour of the palette would not be painted behind the widget.
    w->setAutoFillBackground(true);
}

} // namespace

QString CreditLeadWord()
{
    return QStringLiteral(KESTROVA_CREDIT_LEAD);
}

QString CreditLine(int currentYear)
{
    const int first = KESTROVA_CREDIT_FIRST_YEAR;
    // A range only when the current year is past the first year; otherwise the current year stands
    // alone, even when the clock reads earlier than the first year.
    const QString years = first < currentYear ? QStringLiteral("%1-%2").arg(first).arg(currentYear)
                                              : QString::number(currentYear);
    // The lead word comes first so that placeSymbol can measure it; the gap after it holds the
    // sign.
    return CreditLeadWord() + kGap + years + QLatin1Char(' ') + QStringLiteral(KESTROVA_CREDIT_TEXT);
}

QString UserGuideAddress()
{
    return QStringLiteral("https://" KESTROVA_USER_GUIDE_HOST "/wiki/Kestrova_Mirandel_Import");
}

TfmAbout::TfmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAbout"));
    // The unique_ptr in ShowAbout owns the window, so closing it must not delete it as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    CreateParams();
    setFixedSize(kClientWidth + 2 * kFrame, kClientHeight + 2 * kFrame);
    setFont(pixelFont(QStringLiteral("Tahoma"), 11));

    m_client = new QWidget(this);
    // Inset by kFrame on each side, which leaves the border free for the frame that paintEvent
    // draws.
    m_client->setGeometry(kFrame, kFrame, kClientWidth, kClientHeight);
    fill(m_client, kBackground);

    Panel1 = new QFrame(m_client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(9, 5, 392, 230);
    fill(Panel1, kPanel);

    const QFont sansSerif = pixelFont(QStringLiteral("MS Sans Serif"), 11);

    AppImg = new QLabel(Panel1);
    AppImg->setObjectName(QStringLiteral("AppImg"));
    AppImg->setGeometry(10, 11, 100, 100);
    AppImg->setAlignment(Qt::AlignCenter);
    AppImg->setAttribute(Qt::WA_TranslucentBackground);

    // The name takes the palette's link colour, and fitToPanel may shrink its font later.
    lbAppName = label(Panel1, 121, 5, pixelFont(QStringLiteral("Comic Sans MS"), 13, true),
                      QApplication::palette().color(QPalette::Link));
    lbAppName->setObjectName(QStringLiteral("lbAppName"));

    lbCopyright = label(Panel1, 121, 26, sansSerif, Qt::black);
    lbCopyright->setObjectName(QStringLiteral("lbCopyright"));

    // The sign itself, in a text font: a font of symbol encoding would draw
    // this character as another sign.
    lbSymbol = label(Panel1, 168, 21, pixelFont(QStringLiteral("Tahoma"), 12), Qt::black);
    lbSymbol->setObjectName(QStringLiteral("lbSymbol"));
    // The sign gets its size here, before placeSymbol reads its width.
    setText(lbSymbol, QString(QChar(0x00A9)));

    edHistory = new QTextEdit(Panel1);
    edHistory->setObjectName(QStringLiteral("edHistory"));
    edHistory->setGeometry(120, 42, 259, 112);
    edHistory->setReadOnly(true);
    edHistory->setFont(pixelFont(QStringLiteral("Tahoma"), 11));
    {
        QPalette p = edHistory->palette();
        p.setColor(QPalette::Base, kPanel);
        edHistory->setPalette(p);
    }

    // This caption, the one below it and the address field share the panel's left 121 pixels,
    // beneath the image.
    lbAbout = centredLabel(Panel1, 0, 175, 121, sansSerif);
    lbAbout->setObjectName(QStringLiteral("lbAbout"));

    Label1 = centredLabel(Panel1, 0, 191, 121, font());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("Your IP Address"));

    edIPAdd = new QLineEdit(Panel1);
    edIPAdd->setObjectName(QStringLiteral("edIPAdd"));
    edIPAdd->setGeometry(0, 205, 121, 21);
    edIPAdd->setReadOnly(true);
    edIPAdd->setAlignment(Qt::AlignCenter);
    edIPAdd->setFrame(false);
    {
        QPalette p = edIPAdd->palette();
        p.setColor(QPalette::Base, kPanel);
        edIPAdd->setPalette(p);
    }

    OS = label(m_client, 18, 242, sansSerif, Qt::white);
    OS->setObjectName(QStringLiteral("OS"));

    lbMemAvailable = label(m_client, 18, 259, font(), Qt::white);
    lbMemAvailable->setObjectName(QStringLiteral("lbMemAvailable"));
    setText(lbMemAvailable, QStringLiteral("Memory Available to Windows:"));

    PhysMem = label(m_client, 267, 259, font(), Qt::white);
    PhysMem->setObjectName(QStringLiteral("PhysMem"));
    // Its position is settled by placePhysMem once its text is known.
    PhysMem->setAlignment(Qt::AlignRight | Qt::AlignTop);

    BtnOk = new QPushButton(QStringLiteral("&Ok"), m_client);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setGeometry(325, 245, 75, 25);
    BtnOk->setCursor(Qt::PointingHandCursor);
    BtnOk->setDefault(true);
    // Ok accepts the dialog, and that ends RunModal.
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);

    // Called last, because FormCreate writes into every child made above.
    FormCreate();
}

// A dialog frame without a title bar: the window manager draws no caption,
// no system menu and no close box; the frame is drawn here.
void TfmAbout::CreateParams()
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

void TfmAbout::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    const QRect r = rect();
    const QColor light = palette().color(QPalette::Light);
    const QColor midlight = palette().color(QPalette::Midlight);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor shadow = palette().color(QPalette::Shadow);
    // The whole window takes the button colour; only the kFrame border stays visible outside the
    // client widget.
    painter.fillRect(r, palette().color(QPalette::Button));
    // Outer and inner edges of a raised frame, light from the top left.
    const QColor topLeft[] = {midlight, light};
    const QColor bottomRight[] = {shadow, dark};
    for (int i = 0; i < 2; ++i) {
        // Two rings, the outer one at i 0 and the inner one at i 1, each with a light top-left
        // pair and a dark bottom-right pair.
        const QRect e = r.adjusted(i, i, -i - 1, -i - 1);
        painter.setPen(topLeft[i]);
        painter.drawLine(e.topLeft(), e.topRight());
        painter.drawLine(e.topLeft(), e.bottomLeft());
        painter.setPen(bottomRight[i]);
        painter.drawLine(e.bottomLeft(), e.bottomRight());
        painter.drawLine(e.topRight(), e.bottomRight());
    }
}

void TfmAbout::FormCreate()
{
    const QString title = plat::Application::instance().title();
    // Titles longer than 38 characters lose their middle, while the tooltip keeps the whole title.
    setText(lbAppName, ShortenMiddle(title, 38));
    // Fitting must come after setText, since it measures the shortened text.
    fitToPanel(lbAppName);
    lbAppName->setToolTip(title);
    edIPAdd->setText(GetLocalIPAddress());
    edHistory->setToolTip(title + QStringLiteral(" History"));
    setText(lbCopyright, CreditLine(QDate::currentDate().year()));
    // Placed after the credit line is set, because the gap is measured in the credit label's font
    // and from its position.
    placeSymbol();
    InitializeCaptions();
}

void TfmAbout::InitializeCaptions()
{
    ShowOSVersion(*OS);
    OS->adjustSize();
    ShowPhysicalMemory(*PhysMem);
    // Placed only once the memory text is set, since its width decides where it goes.
    placePhysMem();
    lbAbout->setText(GetVersionLabel(QCoreApplication::applicationFilePath()));
    GetAppImage();
}

void TfmAbout::GetAppImage()
{
    const QIcon icon = QApplication::windowIcon();
    // A 48 by 48 pixmap centred in the 100 by 100 label; without a window icon the label stays
    // blank.
    AppImg->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(48, 48));
}

// The sign sits in the middle of the credit line's gap, whatever the fonts
// the system substitutes for the ones named here.
void TfmAbout::placeSymbol()
{
    const QFontMetrics fm(lbCopyright->font());
    const int gapLeft = lbCopyright->x() + fm.horizontalAdvance(CreditLeadWord());
    const int gapWidth = fm.horizontalAdvance(kGap);
    // With the label at x 121, a lead word 60 pixels wide, a gap of 20 and a sign 10 wide, the
    // sign goes to 121 + 60 + (20 - 10) / 2 = 186.
    lbSymbol->move(gapLeft + (gapWidth - lbSymbol->width()) / 2, lbSymbol->y());
}

void TfmAbout::placePhysMem()
{
    constexpr int rightEdge = 267;
    PhysMem->adjustSize();
    const int afterLabel = lbMemAvailable->x() + lbMemAvailable->width() + QFontMetrics(PhysMem->font()).horizontalAdvance(QLatin1Char(' '));
    // Right edge at x 267 unless the value would then overlap the caption: a caption ending at
    // 170, a space 3 wide and a value 120 wide give 267 - 120 = 147, so 173 is used instead.
    PhysMem->move(std::max(rightEdge - PhysMem->width(), afterLabel), PhysMem->y());
}

// Where the named font is missing, a wider one may take its place; the
// title then gets smaller rather than run past the panel's edge.
void TfmAbout::fitToPanel(QLabel *label)
{
    // Room up to four pixels short of the panel's right edge.
    const int room = Panel1->width() - label->x() - 4;
    QFont f = label->font();
    // The font shrinks one pixel at a time but never below 9, so a title still too wide at 9
    // pixels runs past the room.
    while (label->sizeHint().width() > room && f.pixelSize() > 9) {
        f.setPixelSize(f.pixelSize() - 1);
        label->setFont(f);
    }
    label->adjustSize();
}

void TfmAbout::LoadHistory(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw plat::EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                                    .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    const QByteArray rtf = file.readAll();
    // Errors during readAll are reported like a failed open, with the system's reason.
    if (file.error() != QFileDevice::NoError)
        throw plat::EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                                    .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    // The bytes are read as the ANSI code page and rendered into the history box's document.
    plat::RtfToDocument(plat::DecodeAnsi(rtf), *edHistory->document());
    // The history is shown from its start.
    edHistory->moveCursor(QTextCursor::Start);
}

void ShowAbout(const QString &relPath)
{
    QString rel = relPath;
    // Backslashes in the relative path become the platform's separator, so a path written as
    // "a\b.rtf" works beside the program on any system.
    rel.replace(QLatin1Char('\\'), QDir::separator());
    const QString fileName = QCoreApplication::applicationDirPath() + QDir::separator() + rel;
    auto window = std::make_unique<TfmAbout>(ModalParent());
    // A failed load throws before the window is shown, and the unique_ptr then destroys the
    // window.
    window->LoadHistory(fileName);
    RunModal(*window);
}

} // namespace fw
