#pragma once
// The main window both games share, in Qt: logo, start and promotion buttons,
// the board image, the instructions panel and the start menu. It shows what
// the play layer decides; a game's window derives from it, attaches its play
// object and runs its FormCreate at the end of its constructor.
#include "qt/BoardImage.h"
#include "shell/ShellPlay.h"
#include "shell/ShellView.h"
#include "shell/WindowDescription.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace tivaro {

// The Windows font where it is installed, else a close sans, then one with
// the Chinese glyphs.
QStringList ShellFontFamilies();

inline QString Text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// The player's messages: modal, one OK button, no icon, captioned with the
// application title.
void ShowMessage(QWidget* parent, const QString& text);

// Asks the desktop to open an address in its browser, without waiting;
// a failure shows nothing.
void OpenAddress(QWidget* owner, const QString& address);
using AddressOpener = std::function<void(QWidget* owner, const QString& address)>;

class TMainFrm : public QWidget, public virtual ShellView {
    Q_OBJECT
public:
    explicit TMainFrm(const WindowDescription& description, QWidget* parent = nullptr);
    // QWidget's destructor hides the window and so moves the focus, after
    // this part is gone: the focus watch must not see that.
    ~TMainFrm() override { disconnect(BoardFocusWatch); }

    const WindowDescription Description;
    AddressOpener Opener = tivaro::OpenAddress; // tests replace it: no browser

    BoardImage* MainImage;
    ClickImage* LogoImage;
    QToolButton* KestrovaSB;
    QToolButton* StarSB;
    QPlainTextEdit* Memo1;
    QMenu* StartPopupMenu;
    QAction* EasyItem;
    QMenu* SpliteXItem;                    // its menuAction()'s data holds the chosen colour count
    std::array<QAction*, 8> ColourItems{}; // X2..X9, each with its count as data

    int32_t ChosenColourCount() const { return Play->ChosenColourCount(); }

public slots:
    void StarSBClick() { Play->StarSBClick(); }
    void X3Click(QAction* sender) { Play->X3Click(sender->data().toInt()); }
    void EasyItemClick() { Play->EasyItemClick(); }
    void LogoImageClick() { Play->LogoImageClick(); }
    void KestrovaSBClick() { Play->KestrovaSBClick(); }

protected:
    // The game's play object; set before it runs FormCreate.
    void Attach(ShellPlay& play)
    {
        Play = &play;
        MainImage->SetCellNames(&play);
    }

    // ShellView
    void SetTooltipHidePause(int32_t ms) override;
    void SetKestrovaHint(std::string_view text) override { KestrovaSB->setToolTip(Text(text)); }
    void SetKestrovaVisible(bool visible) override { KestrovaSB->setVisible(visible); }
    void PopupStartMenu() override;
    void CheckColourItem(int32_t count) override;
    void HideInstructions() override;
    void OpenAddress(std::string_view address) override { Opener(this, Text(address)); }
    PixelBuffer BoardSurface() override;
    PixelSize BoardBitmapSize() const override;
    void PresentBoard() override { MainImage->Present(); }
    void PresentBoard(std::span<const PixelRect> changed) override;
    void SetBoardCursor(BoardCursor cursor) override;
    void DescribeBoard(std::string_view description) override;
    void ShowMessage(std::string_view text) override { tivaro::ShowMessage(this, Text(text)); }
    void PopupStartMenuAtStartButton() override;
    void FocusBoard() override;
    void FocusBoardCell(std::optional<CellPos> cell) override { MainImage->SetFocusedCell(cell); }
    void SetStartHint(std::string_view hint) override { setAccessibleDescription(Text(hint)); }
    void Announce(std::string_view words) override;
    bool ScreenReaderListening() const override;

    // Keys that the focused control leaves alone come here, then to the play.
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QToolButton* MakeSpeedButton(const QIcon& glyph, PixelPoint position);
    void BuildStartPopupMenu();
    // The play learns whether the window can be seen (shown, not minimised).
    void TellPlayWhetherSeen();

    ShellPlay* Play = nullptr;
    QMetaObject::Connection BoardFocusWatch;
    bool DescriptionAnnounced = false;
};

} // namespace tivaro
