// What a player on a desktop relies on beyond the game: every text renders
// with the fonts the program asks for, and assistive technology can name
// every control and read the board.
#include "shell/Texts.h"
#include "qt/BoxesMainFrm.h"
#include "programs/Descriptions.h"
#include "qt/SnakeMainFrm.h"

#include "PublisherSettings.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QRawFont>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tivaro;

namespace {

// Gathers the texts of a window and its controls for the font test. An action list covers one menu
// level only, which is why the SpliteXItem entries have their own loop; findChildren goes down to
// nested widgets by itself. A text shown by some other means has to be added by the caller.
QStringList TextsOf(TMainFrm& frm)
{
    QStringList texts{frm.windowTitle(), frm.Memo1->toPlainText(), frm.StarSB->toolTip(),
                      frm.KestrovaSB->toolTip(), frm.LogoImage->toolTip()};
    for (QAction* action : frm.StartPopupMenu->actions())
        texts << action->text();
    for (QAction* action : frm.SpliteXItem->actions())
        texts << action->text();
    for (QWidget* control : frm.findChildren<QWidget*>())
        texts << control->accessibleName() << control->accessibleDescription();
    return texts;
}

} // namespace

TEST(Fonts, EveryCharacterShownHasAGlyphInTheProgramsFonts)
{
    BoxesMainFrm boxes(BoxesWindow());
    SnakeMainFrm snake(SnakeWindow());
    QStringList texts = TextsOf(boxes) + TextsOf(snake);
    // These texts appear only during play or in a message box, so TextsOf does not bring them. The
    // ten digits stand for every number such a text can hold.
    texts << Text(texts::Won) << Text(texts::Lost) << Text(texts::GameOver) << "TivaroSnake 1.0 - [0123456789]"
          << "OK"; // the message box's button
    boxes.NewBlockGame();
    texts << boxes.MainImage->accessibleDescription();

    std::vector<QRawFont> fonts;
    for (const QString& family : ShellFontFamilies()) {
        // A family that is not installed is left out, since QFont would quietly put another font
        // in its place and the check would measure that one.
        if (!QFontDatabase::hasFamily(family))
            continue;
        QFont font(family);
        font.setPixelSize(16);
        fonts.push_back(QRawFont::fromFont(font));
    }
    ASSERT_TRUE(QFontDatabase::hasFamily("WenQuanYi Micro Hei")) << "the CJK font is not installed";
    for (const QString& text : texts)
        for (const QChar ch : text) {
            if (ch.isSpace())
                continue;
            // One font with the glyph is enough, as text drawing falls back from family to family
            // for each character.
            const bool covered =
                std::any_of(fonts.begin(), fonts.end(), [&](const QRawFont& f) { return f.supportsCharacter(ch); });
            EXPECT_TRUE(covered) << "no glyph for U+" << std::hex << int{ch.unicode()} << " in \""
                                 << text.toStdString() << "\"";
        }
}

TEST(Accessibility, EveryControlHasANameAndADescription)
{
    for (bool snakeGame : {false, true}) {
        std::unique_ptr<TMainFrm> frm;
        if (snakeGame)
            frm = std::make_unique<SnakeMainFrm>(SnakeWindow());
        else
            frm = std::make_unique<BoxesMainFrm>(BoxesWindow());
        for (QWidget* control : {static_cast<QWidget*>(frm->StarSB), static_cast<QWidget*>(frm->KestrovaSB),
                                 static_cast<QWidget*>(frm->LogoImage), static_cast<QWidget*>(frm->MainImage),
                                 static_cast<QWidget*>(frm->Memo1)}) {
            // Asks the way assistive technology does, instead of reading the widget's own
            // properties. Qt keeps ownership of the interface, so it is not deleted here.
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(face, nullptr);
            EXPECT_FALSE(face->text(QAccessible::Name).isEmpty()) << control->metaObject()->className();
            EXPECT_FALSE(face->text(QAccessible::Description).isEmpty()) << control->metaObject()->className();
        }
        EXPECT_EQ(QAccessible::queryAccessibleInterface(frm->StarSB)->role(), QAccessible::Button);
    }
}

TEST(Accessibility, TheBoardTellsTheGameState)
{
    BoxesMainFrm boxes(BoxesWindow());
    auto describe = [&] {
        return QAccessible::queryAccessibleInterface(boxes.MainImage)->text(QAccessible::Description);
    };
    EXPECT_EQ(describe(), "尚未开始游戏");
    boxes.EasyItemClick();
    EXPECT_EQ(describe(), "10 × 16，剩余 160 个方块");
    // The block is taken away behind the window's back, so the board has to be drawn again before
    // the description counts 159.
    boxes.Game().BlockBoard[1][16] = 0;
    boxes.DrawBlockBoard();
    EXPECT_EQ(describe(), "10 × 16，剩余 159 个方块");

    SnakeMainFrm snake(SnakeWindow());
    snake.EasyItemClick();
    // Without this a tick could move the snake between the start and the reading.
    snake.Timer1.stop();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(snake.MainImage)->text(QAccessible::Description),
              "16 × 16，蛇长 3，得分 0");
}
