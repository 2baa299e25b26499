#pragma once
// What screen readers see of the window's own widgets: the board as a table
// of cells named by the play layer, and the logo as a link; the factory also
// gives the window its status bar (Announcement.h) and the colour submenu's
// item its description (SubmenuAccessible.h).
#include "common/Board.h"

#include <QAccessibleWidget>

#include <optional>
#include <vector>

namespace tivaro {

class BoardImage;
class ClickImage;

// Once per process; later calls do nothing.
void InstallAccessibleFactory();

// The board: a table of rows x columns cells, table cell (row, column) being
// CellPos{column + 1, row + 1}; children are the cells row by row. A board
// with no cells to tell keeps a plain widget's role.
class BoardAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit BoardAccessible(BoardImage* board);

    BoardSize Size() const;
    // The child index of a cell, -1 when the board has no such cell.
    int IndexOf(CellPos cell) const;

    QAccessible::Role role() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return Size().Cols; }
    int rowCount() const override { return Size().Rows; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

protected:
    ~BoardAccessible() override;

private:
    BoardImage* Board() const;

    // Made on first request and registered, so the bridge can name them by
    // id; they die with this interface.
    mutable std::vector<QAccessible::Id> CellIds;
};

// Screen readers hear that the cursor's cell (or, without one, the board)
// has the focus. Only while one is listening and the board has the focus.
void AnnounceBoardFocus(BoardImage* board);
// ... and that the focused cell's name changed, when it did.
void AnnounceFocusedCellName(BoardImage* board);

} // namespace tivaro
