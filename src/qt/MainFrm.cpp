#include "qt/MainFrm.h"

#include "qt/QtPixels.h"

#include "qt/Accessible.h"
#include "qt/Announcement.h"
#include "qt/Resources.h"
#include "shell/ShellControls.h"
#include "shell/Texts.h"

#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QShowEvent>
#include <QUrl>
#include <QtGlobal>

#include <utility>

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

QPoint At(PixelPoint p) { return {p.X, p.Y}; }

// The instructions panel's keys: Tab and Shift+Tab move the focus along the
// tab order and never reach it, even where no other control takes the focus;
// where the menu key opens the start menu, it opens no context menu of the
// panel's (X sends one for that key whatever the key press did).
class MemoKeys : public QObject {
public:
    MemoKeys(QObject* parent, bool menuKeyTaken) : QObject(parent), MenuKeyTaken(menuKeyTaken) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ContextMenu)
            return MenuKeyTaken && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        const bool back = key->key() == Qt::Key_Backtab ||
                          (key->key() == Qt::Key_Tab && key->modifiers() & Qt::ShiftModifier);
        if (!back && key->key() != Qt::Key_Tab)
            return false;
        auto* control = static_cast<QWidget*>(watched);
        auto step = [back](QWidget* w) { return back ? w->previousInFocusChain() : w->nextInFocusChain(); };
        for (QWidget* w = step(control); w && w != control; w = step(w))
            if (w->window() == control->window() && w->isVisible() && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                break;
            }
        return true;
    }

private:
    bool MenuKeyTaken;
};

// Windows' virtual-key code of a Qt key; 0 for keys the play never uses.
uint32_t VirtualKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_PageUp: return vk::PageUp;
    case Qt::Key_PageDown: return vk::PageDown;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_H: return vk::H;
    case Qt::Key_N: return vk::N;
    case Qt::Key_P: return vk::P;
    case Qt::Key_Pause: return vk::Pause;
    case Qt::Key_S: return vk::S;
    case Qt::Key_Y: return vk::Y;
    case Qt::Key_Z: return vk::Z;
    case Qt::Key_Menu: return vk::Apps;
    case Qt::Key_F2: return vk::F2;
    case Qt::Key_F10: return vk::F10;
    default: return 0;
    }
}
QSize Sized(PixelSize s) { return {s.Width, s.Height}; }

} // namespace

QStringList ShellFontFamilies()
{
    // Only faces that are installed: each missing one named costs a search
    // through the fallbacks at every font load.
    static const QStringList families = [] {
        const QStringList installed = QFontDatabase::families();
        QStringList chosen;
        for (const char* face : {"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans"})
            if (installed.contains(QLatin1String(face))) {
                chosen << face;
                break;
            }
        return chosen << "WenQuanYi Micro Hei";
    }();
    return families;
}

void ShowMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Orca 48 reads no label of fewer than three words in a message box (a
    // Chinese sentence is one), but its description. Orca 43, the reader of
    // systems with an older Qt, reads the label, and the description again.
    box.setAccessibleDescription(text);
#endif
    box.exec();
}

void OpenAddress(QWidget*, const QString& address) { QDesktopServices::openUrl(QUrl(address)); }

TMainFrm::TMainFrm(const WindowDescription& description, QWidget* parent) : QWidget(parent), Description(description)
{
    InstallAccessibleFactory();
    setWindowTitle(Text(Description.Caption));
    setWindowIcon(WindowIcon());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, SkyBlue);
    setPalette(palette);
    setAutoFillBackground(true);
    resize(Sized(Description.ClientSize));
    move(At(layout::WindowPosition));

    // Created bottom to top: later controls lie above earlier ones.
    MainImage = new BoardImage(this);
    // It takes the keyboard only once a game is dealt.
    MainImage->setFocusPolicy(Qt::NoFocus);
    MainImage->setGeometry(QRect(At(layout::BoardPosition), Sized(Description.BoardSize)));

    LogoImage = new ClickImage(LogoBitmap(), this);
    LogoImage->move(At(layout::LogoPosition));
    LogoImage->setCursor(Qt::PointingHandCursor);

    KestrovaSB = MakeSpeedButton(PadlockGlyph(), layout::KestrovaPosition);
    StarSB = MakeSpeedButton(StartGlyph(), layout::StartPosition);

    // Memo1 lays out its empty document as it is made, in the font it
    // inherits: let that be its own, so no font is loaded for nothing.
    const QFont memoFont = ShellFont(layout::MemoFontPixels);
    setFont(memoFont);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setFont(memoFont);
    setFont(ShellFont(layout::FontPixels));
    Memo1->setGeometry(QRect(At(Description.MemoPosition), Sized(layout::MemoSize)));
    Memo1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Memo1->setLineWidth(1);
    // Tab moves on along the tab order; it types nothing.
    Memo1->setTabChangesFocus(true);
    Memo1->installEventFilter(new MemoKeys(Memo1, MenuKeyOpensStartMenu(Description)));
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, SkyBlue);
    Memo1->setPalette(memoPalette);
    // Laid out only where it is ever seen: the text pulls in the CJK font.
    if (Description.MemoVisible)
        Memo1->setPlainText(Text(texts::Instructions));
    Memo1->setVisible(Description.MemoVisible);

    // For screen readers and tooltips; the board's description follows the game.
    const std::pair<QWidget*, ShellControl> controls[] = {{MainImage, ShellControl::Board},
                                                          {LogoImage, ShellControl::Logo},
                                                          {StarSB, ShellControl::Start},
                                                          {KestrovaSB, ShellControl::Kestrova},
                                                          {Memo1, ShellControl::Instructions}};
    for (const auto& [control, which] : controls) {
        const ControlLabels labels = LabelsOf(which, Description);
        control->setAccessibleName(Text(labels.Name));
        // Orca reads no tooltips.
        control->setAccessibleDescription(Text(labels.Description.empty() ? labels.Tooltip : labels.Description));
        if (!labels.Tooltip.empty())
            control->setToolTip(Text(labels.Tooltip));
    }

    BuildStartPopupMenu();
    connect(StarSB, &QToolButton::clicked, this, &TMainFrm::StarSBClick);
    connect(LogoImage, &ClickImage::clicked, this, &TMainFrm::LogoImageClick);
    connect(KestrovaSB, &QToolButton::clicked, this, &TMainFrm::KestrovaSBClick);
    // The board gets the keyboard back (after a menu or a message box): Qt
    // tells a screen reader of the board, then this of the cursor's cell.
    BoardFocusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != MainImage)
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (MainImage->FocusedCell())
                    AnnounceBoardFocus(MainImage);
            },
            Qt::QueuedConnection);
    });
}

QToolButton* TMainFrm::MakeSpeedButton(const QIcon& glyph, PixelPoint position)
{
    auto* button = new QToolButton(this);
    button->setIcon(glyph);
    button->setIconSize(Sized(layout::GlyphSize));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(QRect(At(position), Sized(layout::SpeedButtonSize)));
    return button;
}

void TMainFrm::BuildStartPopupMenu()
{
    StartPopupMenu = new QMenu(this);
    EasyItem = StartPopupMenu->addAction(Text(texts::StartGame));
    connect(EasyItem, &QAction::triggered, this, &TMainFrm::EasyItemClick);
    StartPopupMenu->addSeparator();
    SpliteXItem = StartPopupMenu->addMenu(Text(texts::SetColourCount));
    SpliteXItem->menuAction()->setData(FirstColourCount);

    auto* group = new QActionGroup(SpliteXItem);
    group->setExclusive(true);
    for (size_t i = 0; i < ColourCounts.size(); ++i) {
        const int32_t count = ColourCounts[i];
        QAction* item = SpliteXItem->addAction(QString::number(count));
        // Desktops may add accelerator marks to the caption: the count lives here.
        item->setData(count);
        item->setCheckable(true);
        item->setChecked(count == FirstColourCount);
        group->addAction(item);
        ColourItems[i] = item;
    }
    connect(group, &QActionGroup::triggered, this, &TMainFrm::X3Click);
}

void TMainFrm::SetTooltipHidePause(int32_t ms)
{
    // Only the three controls with tooltips of their own show them.
    for (QWidget* control :
         {static_cast<QWidget*>(LogoImage), static_cast<QWidget*>(KestrovaSB), static_cast<QWidget*>(StarSB)})
        control->setToolTipDuration(ms);
}

void TMainFrm::PopupStartMenu() { StartPopupMenu->popup(QCursor::pos()); }

void TMainFrm::PopupStartMenuAtStartButton()
{
    StartPopupMenu->popup(StarSB->mapToGlobal(QPoint(0, StarSB->height())));
    // A menu opened by a key selects nothing, and a screen reader would say
    // nothing of it: for one, its first item is selected, and said.
    if (QAccessible::isActive())
        StartPopupMenu->setActiveAction(EasyItem);
}

void TMainFrm::FocusBoard()
{
    MainImage->setFocusPolicy(Qt::StrongFocus);
    MainImage->setFocus(Qt::OtherFocusReason);
}

void TMainFrm::keyPressEvent(QKeyEvent* event)
{
    const uint32_t key = VirtualKey(event->key());
    const Qt::KeyboardModifiers held = event->modifiers();
    if (key && Play &&
        Play->KeyDown({key, held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::ControlModifier),
                       held.testFlag(Qt::AltModifier), event->isAutoRepeat(), held.testFlag(Qt::KeypadModifier)}))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TMainFrm::CheckColourItem(int32_t count)
{
    for (QAction* item : ColourItems)
        if (item->data().toInt() == count)
            item->setChecked(true);
    SpliteXItem->menuAction()->setData(count);
}

void TMainFrm::HideInstructions()
{
    // Without the focus its caret stops blinking: no timer wakes an idle game.
    Memo1->clearFocus();
    Memo1->hide();
}

PixelBuffer TMainFrm::BoardSurface()
{
    QImage& image = MainImage->Surface();
    return PixelsOf(image);
}

PixelSize TMainFrm::BoardBitmapSize() const
{
    const QImage& image = MainImage->Bitmap();
    return {image.width(), image.height()};
}

void TMainFrm::PresentBoard(std::span<const PixelRect> changed)
{
    QRegion region;
    for (const PixelRect& r : changed)
        region += QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    MainImage->Present(region);
}

void TMainFrm::SetBoardCursor(BoardCursor cursor)
{
    MainImage->setCursor(cursor == BoardCursor::Hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TMainFrm::DescribeBoard(std::string_view description)
{
    MainImage->setAccessibleDescription(Text(description));
    AnnounceFocusedCellName(MainImage);
}

void TMainFrm::TellPlayWhetherSeen()
{
    if (Play)
        Play->WindowSeen(isVisible() && !isMinimized());
}

void TMainFrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    TellPlayWhetherSeen();
}

void TMainFrm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    TellPlayWhetherSeen();
}

void TMainFrm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        TellPlayWhetherSeen();
    // The start hint, for a screen reader that reads only the new window's title.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && QAccessible::isActive() &&
        !DescriptionAnnounced) {
        DescriptionAnnounced = true;
        AnnounceNewWindowDescription(this);
    }
}

void TMainFrm::Announce(std::string_view words) { tivaro::Announce(this, Text(words)); }

bool TMainFrm::ScreenReaderListening() const { return QAccessible::isActive(); }

} // namespace tivaro
