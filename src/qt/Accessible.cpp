/*
 * Presents the board to screen readers as a table of cells, through Qt's accessibility interfaces.
 * Qt calls the factory with an object and gets the interface for a board, logo or main window;
 * other objects are passed on to SubmenuItemAccessible. The board's interface makes a cell's
 * interface when it is first asked for and keeps its id, while the cell stores just its board and
 * place and looks up size, name and position on each call. The two announcing functions at the end
 * report focus and name changes, and share the record of the name last told.
 */
#include "qt/Accessible.h"

#include "qt/Announcement.h"
#include "qt/BoardImage.h"
#include "qt/MainFrm.h"
#include "qt/SubmenuAccessible.h"
#include "shell/BoardCellNames.h"
#include "shell/Texts.h"
#include "shell/ToldWords.h"

#include <QPointer>
#include <QWindow>

#include <string>

namespace tivaro {

namespace {

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A header's number between its two words.
QString Counted(const std::string_view (&words)[2], int number)
{
    return FromUtf8(words[0]) + QString::number(number) + FromUtf8(words[1]);
}

// The logo opens the home page: a link, pressed as a click would.
class LogoAccessible : public QAccessibleWidget {
public:
    explicit LogoAccessible(ClickImage* logo) : QAccessibleWidget(logo, QAccessible::Link) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // Invoked by name at run time: if the widget had no invokable "clicked", this would still
        // compile but do nothing.
        if (action == pressAction())
            QMetaObject::invokeMethod(widget(), "clicked");
    }
};

// One cell of the board. Its name is asked of the play each time: the
// cells change under it with every removal. It has no table cell interface:
// without a cell's row, Orca reads the one cell a vertical move reaches, not
// the whole row (its default in a table of a program's window). The name
// tells the place.
class CellAccessible : public QAccessibleInterface {
public:
    CellAccessible(BoardImage* board, CellPos cell) : Board(board), Cell(cell) {}

    CellPos Where() const { return Cell; }

    // Board turns null when the widget is destroyed, and a cell can fall off the table when the
    // board's size changes, so both are checked on each call.
    bool isValid() const override { return Board && Table() && Table()->Size().Contains(Cell); }
    // No QObject stands behind a cell. It is found by its registered id, and events name it by its
    // index in the board.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return Board ? Board->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return Board ? QAccessible::queryAccessibleInterface(Board) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !Board || !Board->CellNames())
            return {};
        return FromUtf8(Board->CellNames()->CellName(Cell));
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!Board)
            return {};
        // Cell edges are computed in device pixels, on the bitmap when there is one, then divided
        // by the ratio to get widget units: at ratio 1.5, pixels 30 to 60 become 20 to 40.
        // Rounding outwards keeps the whole cell inside its rectangle, though neighbours may then
        // overlap by a unit.
        const qreal ratio = Board->devicePixelRatioF();
        const QImage& bitmap = Board->Bitmap();
        const QSize pixels = bitmap.isNull() ? Board->size() * ratio : bitmap.size();
        const PixelRect r = CellRect(Table()->Size(), Cell, pixels.width(), pixels.height());
        const QRect local = QRectF(r.Left / ratio, r.Top / ratio, (r.Right - r.Left) / ratio,
                                   (r.Bottom - r.Top) / ratio)
                                .toAlignedRect();
        return local.translated(Board->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override { return QAccessible::Cell; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!Board) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        // With no focused cell the comparison is false for every cell.
        state.focused = Board->hasFocus() && Board->FocusedCell() == Cell;
        if (!Board->isVisible())
            state.invisible = true;
        return state;
    }

private:
    BoardAccessible* Table() const
    {
        // The downcast relies on Factory giving a BoardAccessible for every BoardImage. Should
        // Factory return another type for boards, this and BoardInterface must change with it.
        return static_cast<BoardAccessible*>(QAccessible::queryAccessibleInterface(Board));
    }

    QPointer<BoardImage> Board;
    const CellPos Cell;
};

// Matches by cast rather than by the class name Qt passes, so subclasses of these widgets are
// recognised too.
QAccessibleInterface* Factory(const QString&, QObject* object)
{
    if (auto* board = qobject_cast<BoardImage*>(object))
        return new BoardAccessible(board);
    if (auto* logo = qobject_cast<ClickImage*>(object))
        return new LogoAccessible(logo);
    if (auto* window = qobject_cast<TMainFrm*>(object))
        return AnnouncingWindowInterface(window);
    return SubmenuItemAccessible::For(object);
}

// The board's interface as this factory made it; none while no screen
// reader listens.
BoardAccessible* BoardInterface(BoardImage* board)
{
    if (!QAccessible::isActive())
        return nullptr;
    return static_cast<BoardAccessible*>(QAccessible::queryAccessibleInterface(board));
}

// The focused cell's name as a screen reader last heard it; announcements
// are made on the GUI thread only.
ToldWords ToldCellName;

} // namespace

void InstallAccessibleFactory()
{
    // A static's initialiser runs once, so repeated calls install the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

BoardAccessible::BoardAccessible(BoardImage* board) : QAccessibleWidget(board, QAccessible::Table) {}

// The cells are registered with Qt separately from this object, so they must be deleted by id
// here. An id of 0 marks a cell nobody has asked for.
BoardAccessible::~BoardAccessible()
{
    for (QAccessible::Id id : CellIds)
        if (id)
            QAccessible::deleteAccessibleInterface(id);
}

BoardImage* BoardAccessible::Board() const { return static_cast<BoardImage*>(widget()); }

BoardSize BoardAccessible::Size() const
{
    const BoardCellNames* names = Board()->CellNames();
    // A board without names counts as 0 by 0: it has no children, its role is Client and it offers
    // no table interface.
    return names ? names->AccessibleCells() : BoardSize{};
}

int BoardAccessible::IndexOf(CellPos cell) const { return ReadingIndex(Size(), cell); }

QAccessible::Role BoardAccessible::role() const { return childCount() > 0 ? QAccessible::Table : QAccessible::Client; }

int BoardAccessible::childCount() const
{
    const BoardSize size = Size();
    return size.Cols * size.Rows;
}

QAccessibleInterface* BoardAccessible::child(int index) const
{
    const BoardSize size = Size();
    const std::optional<CellPos> cell = CellAtReadingIndex(size, index);
    if (!cell)
        return nullptr;
    // Ids are stored by reading index, so a different number of cells discards them all. Pointers
    // that child returned earlier dangle after this. CellAtReadingIndex has checked the index
    // against the same size, so it fits the new vector.
    if (CellIds.size() != size_t(size.Cols * size.Rows)) {
        for (QAccessible::Id id : CellIds)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
        CellIds.assign(size_t(size.Cols * size.Rows), 0);
    }
    QAccessible::Id& id = CellIds[size_t(index)];
    // Registering hands the interface to Qt. Later calls for this index find the same object
    // through its id.
    if (!id)
        id = QAccessible::registerAccessibleInterface(new CellAccessible(Board(), *cell));
    return QAccessible::accessibleInterface(id);
}

int BoardAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* cell = dynamic_cast<const CellAccessible*>(child);
    // A cell of another board has an index in that board, not in this one, so it is left to the
    // base class, as is anything that is not a cell.
    if (!cell || child->parent() != this)
        return QAccessibleWidget::indexOfChild(child);
    return IndexOf(cell->Where());
}

QAccessibleInterface* BoardAccessible::childAt(int x, int y) const
{
    const qreal ratio = Board()->devicePixelRatioF();
    const QPoint local = Board()->mapFromGlobal(QPoint(x, y));
    const QImage& bitmap = Board()->Bitmap();
    const QSize pixels = bitmap.isNull() ? Board()->size() * ratio : bitmap.size();
    // Must come before the cell is used: CellAt truncates toward zero, so a point just left of the
    // board would otherwise land in column 1.
    if (!QRect(QPoint(0, 0), Board()->size()).contains(local))
        return nullptr;
    // Goes from widget units to bitmap pixels, the opposite way to the cell's rect: at ratio 2,
    // local (15, 10) is pixel (30, 20).
    const auto cell = CellAt(Size(), pixels.width(), pixels.height(), int32_t(local.x() * ratio),
                             int32_t(local.y() * ratio));
    return cell ? child(IndexOf(*cell)) : nullptr;
}

QAccessibleInterface* BoardAccessible::focusChild() const
{
    const auto cell = Board()->FocusedCell();
    // A focused cell outside the current size has index -1 and is left to the base class.
    if (Board()->hasFocus() && cell && IndexOf(*cell) >= 0)
        return child(IndexOf(*cell));
    return QAccessibleWidget::focusChild();
}

void* BoardAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface && childCount() > 0)
        return static_cast<QAccessibleTableInterface*>(this);
    // The table case above needs its cast: the result is a void pointer, so it must already point
    // at the table base, which can lie at another address than the object itself.
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* BoardAccessible::cellAt(int row, int column) const
{
    // Qt counts rows and columns from 0 and names the row first: row 2, column 0 is CellPos{1, 3}.
    // Off the board, IndexOf gives -1 and child returns null.
    return child(IndexOf(CellPos{column + 1, row + 1}));
}

// Headers count from 1, as cells do: column 0 is announced as number 1.
QString BoardAccessible::columnDescription(int column) const { return Counted(texts::ColumnHeader, column + 1); }

QString BoardAccessible::rowDescription(int row) const { return Counted(texts::RowHeader, row + 1); }

void AnnounceBoardFocus(BoardImage* board)
{
    BoardAccessible* table = BoardInterface(board);
    if (!table || !board->hasFocus())
        return;
    QAccessibleEvent event(board, QAccessible::Focus);
    const auto cell = board->FocusedCell();
    const int index = cell ? table->IndexOf(*cell) : -1;
    // The event is addressed to the board and names the cell by index. Without a valid cell no
    // child is set, and the focus is reported on the board itself.
    if (index >= 0) {
        event.setChild(index);
        // Recorded here so that AnnounceFocusedCellName can compare the cell's later names with
        // the one told along with the focus.
        ToldCellName.Told(table->child(index)->text(QAccessible::Name).toStdString());
    } else {
        ToldCellName.Forget();
    }
    QAccessible::updateAccessibility(&event);
}

void AnnounceFocusedCellName(BoardImage* board)
{
    BoardAccessible* table = BoardInterface(board);
    const auto cell = board->FocusedCell();
    if (!table || !board->hasFocus() || !cell || table->IndexOf(*cell) < 0)
        return;
    QAccessibleInterface* focused = table->child(table->IndexOf(*cell));
    // Tested last, once focus and cell are known to be valid, so calls that return earlier leave
    // the record of told names untouched.
    if (!ToldCellName.AreNew(focused->text(QAccessible::Name).toStdString()))
        return;
    QAccessibleEvent event(board, QAccessible::NameChanged);
    event.setChild(table->IndexOf(*cell));
    QAccessible::updateAccessibility(&event);
}

} // namespace tivaro
