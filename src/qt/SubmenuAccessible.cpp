/*
 * Answers queries about a menu item from the live action and the menu showing it, keeping no copy
 * of their state. For makes the object, which holds both through QPointers that turn null once Qt
 * destroys them, hence the null tests. The submenu is the single child, at index 0, and hit
 * testing goes through that child.
 */
#include "qt/SubmenuAccessible.h"

#include "shell/Texts.h"

#include <QWindow>

namespace tivaro {

QAccessibleInterface* SubmenuItemAccessible::For(QObject* object)
{
    auto* action = qobject_cast<QAction*>(object);
    if (!action || !action->menu())
        return nullptr;
    // An action can sit in several widgets; the first menu other than its own submenu becomes the
    // owner.
    for (QObject* shown : action->associatedObjects())
        if (auto* owner = qobject_cast<QMenu*>(shown); owner && owner != action->menu())
            return new SubmenuItemAccessible(action, owner);
    return nullptr;
}

QWindow* SubmenuItemAccessible::window() const { return Owner ? Owner->window()->windowHandle() : nullptr; }

QAccessibleInterface* SubmenuItemAccessible::child(int index) const
{
    return index == 0 && Action ? QAccessible::queryAccessibleInterface(Action->menu()) : nullptr;
}

int SubmenuItemAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return child && Action && child->object() == Action->menu() ? 0 : -1;
}

QAccessibleInterface* SubmenuItemAccessible::childAt(int x, int y) const
{
    QAccessibleInterface* submenu = child(0);
    return submenu && submenu->rect().contains(x, y) ? submenu : nullptr;
}

QString SubmenuItemAccessible::text(QAccessible::Text t) const
{
    if (!Action)
        return {};
    if (t == QAccessible::Description)
        return QString::fromUtf8(texts::Submenu.data(), qsizetype(texts::Submenu.size()));
    if (t != QAccessible::Name)
        return {};
    // As Qt's item: the caption without its accelerator marks ("&&" is "&").
    const QString caption = Action->text();
    QString name;
    // An ampersand is skipped and the character after it kept, so "&Open" gives "Open" and "A&&B"
    // gives "A&B"; a lone one at the end is dropped.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && ++i == caption.size())
            break;
        name += caption[i];
    }
    return name;
}

QRect SubmenuItemAccessible::rect() const
{
    if (!Action || !Owner)
        return {};
    // actionGeometry is relative to the menu, while accessibility rectangles are in screen
    // coordinates.
    return Owner->actionGeometry(Action).translated(Owner->mapToGlobal(QPoint(0, 0)));
}

QAccessible::State SubmenuItemAccessible::state() const
{
    QAccessible::State state;
    if (!Action || !Owner) {
        state.invalid = true;
        return state;
    }
    state.invisible = !Owner->isVisible() || !Action->isVisible();
    state.focused = Owner->activeAction() == Action;
    state.disabled = !Action->isEnabled();
    state.hasPopup = true;
    return state;
}

void* SubmenuItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast selects the action base's subobject before the type is lost in void*; a plain this
    // would point at the wrong base.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

void SubmenuItemAccessible::doAction(const QString& actionName)
{
    if (actionName != showMenuAction() || !Action || !Owner || !Action->isEnabled())
        return;
    // The same action toggles: an open submenu is hidden, otherwise making the item active opens
    // it.
    if (Action->menu()->isVisible())
        Action->menu()->hide();
    else
        Owner->setActiveAction(Action);
}

} // namespace tivaro
