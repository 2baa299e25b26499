#include "MainFrm.h"

#include "PublisherSettings.h"
#include "Resources.h"
#include "shell/companion/Companion.h"

#include <QApplication>
#include <QActionGroup>
#include <QCursor>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace tivaro {

namespace {

constexpr QColor SkyBlue(166, 202, 240);

QFont ShellFont(int pixelSize)
{
    QFont font;
    font.setFamilies(ShellFontFamilies());
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

QStringList ShellFontFamilies()
{
    return {"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans", "WenQuanYi Micro Hei"};
}

void ShowMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

void OpenAddress(QWidget*, const QString& address)
{
    QDesktopServices::openUrl(QUrl(address));
}

TMainFrm::TMainFrm(const WindowDescription& description, std::unique_ptr<RandomSource> random, QWidget* parent)
    : QWidget(parent),
      Description(description),
      Random(random ? std::move(random) : std::make_unique<ClockRandom>())
{
    setWindowTitle(Description.Caption);
    setWindowIcon(WindowIcon());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, SkyBlue);
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(ShellFont(11));
    resize(Description.ClientSize);
    move(277, 82);

    // Created bottom to top: later controls lie above earlier ones.
    MainImage = new BoardImage(this);
    MainImage->setGeometry(QRect(QPoint(16, 72), Description.BoardSize));

    LogoImage = new ClickImage(LogoBitmap(), this);
    LogoImage->move(0, 0);
    LogoImage->setCursor(Qt::PointingHandCursor);
    LogoImage->setToolTip(QString::fromUtf8(HomePageAddress));

    KestrovaSB = MakeSpeedButton(PadlockGlyph(), {192, 16}, QString());
    StarSB = MakeSpeedButton(StartGlyph(), {168, 16}, QStringLiteral("开始游戏"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(QRect(Description.MemoPosition, QSize(210, 336)));
    Memo1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Memo1->setLineWidth(1);
    Memo1->setFont(ShellFont(16));
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, SkyBlue);
    Memo1->setPalette(memoPalette);
    // Laid out only where it is ever seen: the text pulls in the CJK font.
    if (Description.MemoVisible)
        Memo1->setPlainText(QStringLiteral("游戏说明：消除所有的方块\n才算挑战成功，快快努力吧\n。"));
    Memo1->setVisible(Description.MemoVisible);

    // For screen readers; the board's description follows the game.
    MainImage->setAccessibleName(QStringLiteral("棋盘"));
    MainImage->setAccessibleDescription(QStringLiteral("尚未开始游戏"));
    LogoImage->setAccessibleName(QStringLiteral("Tivaro 主页"));
    LogoImage->setAccessibleDescription(LogoImage->toolTip());
    StarSB->setAccessibleName(QStringLiteral("开始游戏"));
    StarSB->setAccessibleDescription(Description.StartButtonOpensMenu ? QStringLiteral("打开开始菜单")
                                                                      : QStringLiteral("开始新游戏"));
    KestrovaSB->setAccessibleName(QStringLiteral("下载 Kestrova"));
    KestrovaSB->setAccessibleDescription(QStringLiteral("打开 Kestrova 的下载页面"));
    Memo1->setAccessibleName(QStringLiteral("游戏说明"));
    Memo1->setAccessibleDescription(QStringLiteral("消除所有的方块才算挑战成功"));

    BuildStartPopupMenu();
    if (Description.StartButtonOpensMenu)
        connect(StarSB, &QToolButton::clicked, this, &TMainFrm::StarSBClick);
    else
        connect(StarSB, &QToolButton::clicked, this, &TMainFrm::EasyItemClick);
    connect(LogoImage, &ClickImage::clicked, this, &TMainFrm::LogoImageClick);
    connect(KestrovaSB, &QToolButton::clicked, this, &TMainFrm::KestrovaSBClick);
}

QToolButton* TMainFrm::MakeSpeedButton(const QIcon& glyph, QPoint position, const QString& tooltip)
{
    auto* button = new QToolButton(this);
    button->setIcon(glyph);
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(QRect(position, QSize(23, 22)));
    button->setToolTip(tooltip);
    return button;
}

void TMainFrm::BuildStartPopupMenu()
{
    StartPopupMenu = new QMenu(this);
    EasyItem = StartPopupMenu->addAction(QStringLiteral("开始游戏"));
    connect(EasyItem, &QAction::triggered, this, &TMainFrm::EasyItemClick);
    StartPopupMenu->addSeparator();
    SpliteXItem = StartPopupMenu->addMenu(QStringLiteral("设定颜色数"));
    SpliteXItem->menuAction()->setData(5);

    auto* group = new QActionGroup(SpliteXItem);
    group->setExclusive(true);
    for (int32_t count = 2; count <= 9; ++count) {
        QAction* item = SpliteXItem->addAction(QString::number(count));
        item->setCheckable(true);
        item->setChecked(count == 5);
        group->addAction(item);
        ColourItems[count - 2] = item;
    }
    connect(group, &QActionGroup::triggered, this, &TMainFrm::X3Click);
}

int32_t TMainFrm::ChosenColourCount() const { return SpliteXItem->menuAction()->data().toInt(); }

void TMainFrm::FormCreate()
{
    // Only the three controls with tooltips of their own show them.
    for (QWidget* control : {static_cast<QWidget*>(LogoImage), static_cast<QWidget*>(KestrovaSB),
                             static_cast<QWidget*>(StarSB)})
        control->setToolTipDuration(TooltipHidePauseMs);
    GameSetup();
    KestrovaSB->setToolTip(QString::fromUtf8(PromotionHint));
    // Decided once: installing or removing the companion later changes nothing.
    KestrovaSB->setVisible(!companion::KestrovaPresent());
    // Qt widgets paint through the window's backing store: double-buffered.
}

void TMainFrm::LogoImageClick()
{
    Opener(this, LogoImage->toolTip());
}

void TMainFrm::KestrovaSBClick()
{
    Random->Reseed();
    Opener(this, QString::fromUtf8(Random->Uniform(10) <= 4 ? DownloadPageA : DownloadPageB));
}

void TMainFrm::StarSBClick()
{
    // At the cursor, not against the button. Dismissed: nothing happens.
    StartPopupMenu->popup(QCursor::pos());
}

void TMainFrm::X3Click(QAction* sender)
{
    sender->setChecked(true);
    SpliteXItem->menuAction()->setData(sender->text().toInt());
    EasyItemClick();
}

void TMainFrm::EasyItemClick()
{
    // Without the focus its caret stops blinking: no timer wakes an idle game.
    Memo1->clearFocus();
    Memo1->hide();
    NewGame(ChosenColourCount());
}

} // namespace tivaro
