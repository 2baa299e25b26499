#pragma once
// The programs' own texts, in UTF-8, for both front ends.
#include <array>
#include <string_view>

namespace tivaro::texts {

inline constexpr std::string_view StartGame = "开始游戏";        // StarSB's tooltip, EasyItem
inline constexpr std::string_view SetColourCount = "设定颜色数"; // SpliteXItem
inline constexpr std::string_view Instructions = "游戏说明：消除所有的方块\n才算挑战成功，快快努力吧\n。";

inline constexpr std::string_view Won = "挑战成功，好棒！";
inline constexpr std::string_view Lost = "挑战失败，游戏结束！";
inline constexpr std::string_view GameOver = "游戏结束。game over!";

// The snake: its board for screen readers ("16 × 16，蛇长 3，得分 0"), and
// its pause, said and put after the score in the caption.
inline constexpr std::string_view SnakeLengthIs = "，蛇长 ";
inline constexpr std::string_view SnakeScoreIs = "，得分 ";
inline constexpr std::string_view Paused = "暂停";
inline constexpr std::string_view Resumed = "继续";
// The snake by ear: its sound switched, and the food's place from the head,
// put together by the play layer ("新游戏，食物在右方 5 格、上方 2 格").
inline constexpr std::string_view SoundOn = "声音提示：开";
inline constexpr std::string_view SoundOff = "声音提示：关";
inline constexpr std::string_view NewSnakeGame = "新游戏，";
inline constexpr std::string_view FoodAt = "食物在";
inline constexpr std::string_view ToTheLeft = "左方 ";
inline constexpr std::string_view ToTheRight = "右方 ";
inline constexpr std::string_view Above = "上方 ";
inline constexpr std::string_view Below = "下方 ";
inline constexpr std::string_view Cells = " 格";
inline constexpr std::string_view AndThen = "、";
inline constexpr std::string_view ScoreIs = "得分 ";
inline constexpr std::string_view Then = "，";
inline constexpr std::string_view SnakeEnded = "游戏结束，得分 ";

// The hint key's answers: where a clearing sequence starts (said after the
// cell's name), no sequence at all, or not known yet.
inline constexpr std::string_view Hint = "提示";
inline constexpr std::string_view HintDead = "这一局已无法全部消除";
inline constexpr std::string_view HintSearching = "还在寻找消除全部方块的走法，请稍后再按 H";
// What the game's history tells when the board shown is not known to be
// clearable: the move after which it no longer was (its number between the
// first pair), how many undos reach a clearable board (between the second).
inline constexpr std::string_view LostAfterMove[2] = {"第 ", " 步之后已无法全部消除"};
inline constexpr std::string_view StepsBackToClearable[2] = {"撤销 ", " 步即可回到还能全部消除的局面"};

// For screen readers.
inline constexpr std::string_view BoardName = "棋盘";
inline constexpr std::string_view BoardNotStarted = "尚未开始游戏";
inline constexpr std::string_view LogoName = "Tivaro 主页";
inline constexpr std::string_view StartName = "开始游戏";
inline constexpr std::string_view StartOpensMenu = "打开开始菜单";
inline constexpr std::string_view StartStartsGame = "开始新游戏";
inline constexpr std::string_view KestrovaName = "下载 Kestrova";
inline constexpr std::string_view KestrovaDescription = "打开 Kestrova 的下载页面";
inline constexpr std::string_view InstructionsName = "游戏说明";
inline constexpr std::string_view InstructionsDescription = "消除所有的方块才算挑战成功";
// The block colours by index 1..9, as a player names them; an empty cell.
// Laid out by hand: clang-format aligns wide characters as if they were narrow.
// clang-format off
inline constexpr std::array<std::string_view, 10> ColourNames = {
    "", "黄色", "红色", "蓝色", "亮绿色", "褐红色", "深绿色", "青色", "天蓝色", "灰绿色"};
// clang-format on
inline constexpr std::string_view EmptyCell = "空";
// A cell's place and group, the counts between the words: "，第 3 列，第 16 行", "，2 个相连".
inline constexpr std::string_view CellColumn[2] = {"，第 ", " 列"};
inline constexpr std::string_view CellRow[2] = {"，第 ", " 行"};
inline constexpr std::string_view CellGroup[2] = {"，", " 个相连"};
// The board's column and row headers: "第 3 列", "第 16 行".
inline constexpr std::string_view ColumnHeader[2] = {"第 ", " 列"};
inline constexpr std::string_view RowHeader[2] = {"第 ", " 行"};

// What a screen reader says as the block game is played by keys. The counts
// are put between these words by the play layer.
inline constexpr std::string_view StartHint = "按 F2 开始游戏，按 Shift+F10 打开开始菜单；方向键选择方块，空格键消除";
inline constexpr std::string_view NothingRemoved = "不能消除";
inline constexpr std::string_view GameEnded = "游戏已结束，按 F2 开始新游戏";
inline constexpr std::string_view AtLeftEdge = "已到最左列";
inline constexpr std::string_view AtRightEdge = "已到最右列";
inline constexpr std::string_view AtTopEdge = "已到最上行";
inline constexpr std::string_view AtBottomEdge = "已到最下行";
inline constexpr std::string_view NewGameWords[2] = {"新游戏，", " 种颜色，"};
inline constexpr std::string_view BlocksLeft[2] = {"剩余 ", " 个方块"};
inline constexpr std::string_view Removed[2] = {"消除 ", " 个，"};
// Ctrl+Z and Ctrl+Y: said before the blocks left and the cursor's cell.
inline constexpr std::string_view Undone = "撤销，";
inline constexpr std::string_view Redone = "重做，";
inline constexpr std::string_view NothingToUndo = "没有可以撤销的步骤";
inline constexpr std::string_view NothingToRedo = "没有可以重做的步骤";
// N and Shift+N at the end of the groups' order.
inline constexpr std::string_view LastGroup = "已是最后一组";
inline constexpr std::string_view FirstGroup = "已是第一组";
inline constexpr std::string_view Submenu = "子菜单"; // a menu item's description when it opens one

} // namespace tivaro::texts
