#pragma once
// The main window both games share: logo, start and promotion buttons, the
// board image, the instructions panel and the start menu. A game derives
// from it, supplies its set-up and new-game steps, and calls FormCreate()
// at the end of its constructor.
#include "BoardImage.h"
#include "common/Random.h"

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

// What tells one program's window from the other's.
struct WindowDescription {
    QString Caption;
    QString ApplicationTitle;
    QSize ClientSize;
    QSize BoardSize;       // MainImage
    QPoint MemoPosition;   // Memo1
    bool MemoVisible = true;
    bool StartButtonOpensMenu = true; // else it starts a game at once
};

inline constexpr int32_t TooltipHidePauseMs = 30000;

// The Windows font where it exists, else a close sans, then one with the
// Chinese glyphs.
QStringList ShellFontFamilies();

// The player's messages: modal, one OK button, no icon, captioned with the
// application title.
void ShowMessage(QWidget* parent, const QString& text);

// Asks the desktop to open an address in its browser, without waiting;
// a failure shows nothing.
void OpenAddress(QWidget* owner, const QString& address);
using AddressOpener = std::function<void(QWidget* owner, const QString& address)>;

class TMainFrm : public QWidget {
    Q_OBJECT
public:
    // random: the program's one random source; a clock-seeded one when null.
    TMainFrm(const WindowDescription& description, std::unique_ptr<RandomSource> random,
             QWidget* parent = nullptr);

    const WindowDescription Description;
    AddressOpener Opener = OpenAddress; // tests replace it: no browser

    BoardImage* MainImage;
    ClickImage* LogoImage;
    QToolButton* KestrovaSB;
    QToolButton* StarSB;
    QPlainTextEdit* Memo1;
    QMenu* StartPopupMenu;
    QAction* EasyItem;
    QMenu* SpliteXItem; // its menuAction()'s data holds the chosen colour count
    std::array<QAction*, 8> ColourItems{}; // X2..X9

    int32_t ChosenColourCount() const;

public slots:
    void StarSBClick();
    void X3Click(QAction* sender);
    void EasyItemClick();
    void LogoImageClick();
    void KestrovaSBClick();

protected:
    // Runs once, before the window first shows.
    void FormCreate();
    // The game's own part of FormCreate.
    virtual void GameSetup() = 0;
    // The game's new-game steps; colourCount is the menu's choice.
    virtual void NewGame(int32_t colourCount) = 0;

    const std::unique_ptr<RandomSource> Random;

private:
    QToolButton* MakeSpeedButton(const QIcon& glyph, QPoint position, const QString& tooltip);
    void BuildStartPopupMenu();
};

} // namespace tivaro
